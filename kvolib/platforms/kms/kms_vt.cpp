// The show's virtual console (see kms_vt.h).
#include "kms_vt.h"

#include <errno.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <string.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <xf86drm.h>

#include "kvolib_message.h"

volatile sig_atomic_t kms_vt_releases = 0, kms_vt_acquires = 0;

namespace {

// The signals the kernel sends for a switch away and back.
const int kReleaseSignal = SIGUSR1, kAcquireSignal = SIGUSR2;

int tty = -1, drm = -1;
void (*away_hook)(void) = nullptr;
pid_t main_thread = 0;  // the thread that opened the DRM device

// The kernel lets a process that is not root give up and take back DRM
// master only on the thread that opened the device: a switch signal that
// lands on another thread (the sound's) is passed on to that one.
bool on_main_thread(int sig) {
  if ((pid_t)syscall(SYS_gettid) == main_thread) return true;
  syscall(SYS_tgkill, getpid(), main_thread, sig);
  return false;
}
struct vt_mode saved_mode;
int saved_kd = KD_TEXT;
volatile sig_atomic_t taken = 0;

void on_release(int sig) {
  int e = errno;
  if (!on_main_thread(sig)) {
    errno = e;
    return;
  }
  if (away_hook) away_hook();
  drmDropMaster(drm);
  ioctl(tty, VT_RELDISP, 1);
  kms_vt_releases = kms_vt_releases + 1;
  errno = e;
}

void on_acquire(int sig) {
  int e = errno;
  if (!on_main_thread(sig)) {
    errno = e;
    return;
  }
  ioctl(tty, VT_RELDISP, VT_ACKACQ);
  kms_vt_acquires = kms_vt_acquires + 1;
  errno = e;
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;  // other threads' reads and writes go on
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, kReleaseSignal);
  sigaddset(&sa.sa_mask, kAcquireSignal);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

kms_vt_result_t kms_vt_take(int tty_fd, int drm_fd, void (*before_away)(void), bool *in_front,
                            std::string *error) {
  *in_front = true;
  int kd;
  if (ioctl(tty_fd, KDGETMODE, &kd) != 0) return KMS_VT_NONE;
  struct vt_mode mode;
  if (ioctl(tty_fd, VT_GETMODE, &mode) != 0) return KMS_VT_NONE;
  tty = tty_fd;
  drm = drm_fd;
  main_thread = (pid_t)syscall(SYS_gettid);
  away_hook = before_away;
  saved_mode = mode;
  saved_kd = kd;
  handle(kReleaseSignal, on_release);
  handle(kAcquireSignal, on_acquire);
  struct vt_mode process = mode;
  process.mode = VT_PROCESS;
  process.relsig = (short)kReleaseSignal;
  process.acqsig = (short)kAcquireSignal;
  process.frsig = 0;
  // Both need the VT to be the process's controlling terminal (a login on
  // it, or a unit's TTYPath=).
  if (ioctl(tty_fd, VT_SETMODE, &process) != 0) {
    *error = std::string("cannot follow switches of the console (VT_SETMODE: ") + kvo_error_text(errno) +
             "); switch VTs only after the show";
    signal(kReleaseSignal, SIG_DFL);
    signal(kAcquireSignal, SIG_DFL);
    return KMS_VT_REFUSED;
  }
  taken = 1;
  // Started on a VT that is not in front (a unit's tty1 while the user is
  // on tty2): the screen is not the show's until the VT comes forward.
  struct stat st;
  struct vt_stat state;
  if (fstat(tty_fd, &st) == 0 && major(st.st_rdev) == TTY_MAJOR &&
      ioctl(tty_fd, VT_GETSTATE, &state) == 0)
    *in_front = state.v_active == minor(st.st_rdev);
  if (!*in_front) {  // as a switch away would have left it
    drmDropMaster(drm_fd);
    kms_vt_releases = kms_vt_releases + 1;
  }
  if (ioctl(tty_fd, KDSETMODE, KD_GRAPHICS) != 0)
    *error = std::string("the console stays in text mode (KDSETMODE: ") + kvo_error_text(errno) + ")";
  return KMS_VT_TAKEN;
}

void kms_vt_restore(void) {
  if (!taken) return;
  taken = 0;
  ioctl(tty, KDSETMODE, saved_kd);
  ioctl(tty, VT_SETMODE, &saved_mode);
}

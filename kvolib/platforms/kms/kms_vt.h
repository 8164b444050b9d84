// The show's virtual console (VT): switched to graphics while the show
// runs, so that the kernel's console does not draw on the screen, and
// switched away from and back to under the show's control (VT_PROCESS):
// on the way out the show gives up DRM master at once and lets the switch
// go on, on the way back it takes master again and sets its mode (see
// kms_screen.h). At the end the VT's text mode and automatic switching
// come back.
#ifndef KVOLIB_PLATFORM_KMS_VT_H
#define KVOLIB_PLATFORM_KMS_VT_H

#include <signal.h>

#include <string>

// Counts of the switches away (master already dropped, the switch
// acknowledged) and back (acknowledged; master still to take), both done in
// the signal handler so that a show busy drawing never holds a switch up.
extern volatile sig_atomic_t kms_vt_releases, kms_vt_acquires;

enum kms_vt_result_t {
  KMS_VT_TAKEN,    // switching is the show's; the VT is in graphics mode
  KMS_VT_NONE,     // tty_fd is not a virtual console (ssh, a pipe): nothing to do
  KMS_VT_REFUSED,  // a VT that would not let the show take it; *error says why
};

// On the console of tty_fd (standard input), with the DRM device drm_fd
// whose master is given up on a switch away. *in_front: whether that VT is
// the one shown now; when it is not, master is given up and a switch away
// counted, and the show waits for the VT to come forward.
// before_away runs in the signal handler of a switch away, before master is
// given up (system calls only): it puts the console's own framebuffer back
// on the CRTC, so that the VT switched to shows its text whether or not
// the kernel's console draws again.
kms_vt_result_t kms_vt_take(int tty_fd, int drm_fd, void (*before_away)(void), bool *in_front,
                            std::string *error);

// Text mode and automatic switching back. System calls only: runs in
// signal handlers and at exit, more than once.
void kms_vt_restore(void);

#endif

// The ffmpeg driver: the encoder fed through a pipe, then the mux.
#include "capture_video.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_failure.h"
#include "capture_yuv.h"
#include "kvolib_message.h"

static std::string ffmpeg;
static std::string dir;
static uint32_t fps = 40;
static pid_t encoder = -1;
static int encoder_fd = -1;
static volatile pid_t muxer = -1;  // while the mux runs: a second stop ends it

// Runs a program with arguments (no shell), its standard input from a new
// pipe whose writing end is returned through *to_child (or /dev/null).
// Everything the child needs is made before the fork: other threads may
// hold the allocator's lock at that moment.
static pid_t spawn(const std::vector<std::string> &args, int *to_child) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (to_child && pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own: a terminal's Ctrl+C (sent to the whole foreground
    // group) stops the show, which then finishes the video; ffmpeg must not
    // stop half way through on its own.
    setpgid(0, 0);
    if (to_child) {
      dup2(fds[0], 0);  // the copy is not closed on exec
    } else {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, 0);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (to_child) {
    close(fds[0]);
    if (pid < 0) {
      close(fds[1]);
      return -1;
    }
    // A frame is megabytes: a bigger pipe (where the system allows) lets
    // ffmpeg and the writer take turns less often.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    *to_child = fds[1];
  }
  return pid;
}

// The raw wait status of the child.
static int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

static bool succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

static std::string video_only_path(void) { return dir + "/.video-only.mp4"; }

// A path as ffmpeg is to take it: always a file, whatever it looks like.
// Relative paths starting with "-" would be options, and "name:rest" a
// protocol; ffmpeg's "file:" form with an absolute path is neither. No shell
// is involved, so blanks, quotes and newlines need nothing.
static std::string for_ffmpeg(const std::string &path) {
  if (!path.empty() && path[0] == '/') return "file:" + path;
  char *cwd = getcwd(nullptr, 0);
  std::string absolute = cwd ? std::string(cwd) + "/" + path : path;
  free(cwd);
  return "file:" + absolute;
}

// What an ffmpeg run ended with, for the message: "status N" or "signal N".
static std::string ended(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "no status";
}

// Flat sprites on flat colour: x264's fastest preset with its tuning for
// animation (more reference frames, stronger deblocking) at CRF 21 matches
// the SSIM of preset veryfast at CRF 18 in about half the encoder's time,
// in a file about twice the size (bench/capture). x264's output depends on
// its thread count, never on the machine: a fixed count keeps a recording
// the same bytes everywhere.
static const char kPreset[] = "ultrafast", kTune[] = "animation", kCrf[] = "21",
                  kThreads[] = "4";

static void start_encoder(int width, int height) {
  char size[32], rate[16];
  snprintf(size, sizeof size, "%dx%d", width, height);
  snprintf(rate, sizeof rate, "%u", fps);
  encoder = spawn({ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                   "-pix_fmt", "yuv420p", "-s", size, "-framerate", rate, "-i", "pipe:0",
                   "-c:v", "libx264", "-preset", kPreset, "-tune", kTune, "-crf", kCrf,
                   "-threads", kThreads,
                   "-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc",
                   "smpte170m", "-color_range", "tv", "-fflags", "+bitexact", "-flags",
                   "+bitexact", "-map_metadata", "-1", for_ffmpeg(video_only_path())},
                  &encoder_fd);
  if (encoder < 0) {
    kvo_say("capture: cannot start %s; writing PNG frames instead", ffmpeg.c_str());
    ffmpeg.clear();
  }
}

static bool write_all(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

void capture_video_setup(const std::string &program, const std::string &folder, uint32_t rate) {
  ffmpeg = program;
  dir = folder;
  fps = rate;
}

bool capture_video_start(int width, int height) {
  if (!ffmpeg.empty() && encoder < 0) start_encoder(width, height);
  return encoder >= 0;
}

std::string capture_video_write(CaptureFrame &frame) {
  frame.scratch.resize(capture_yuv420p_size(frame.width, frame.height));
  capture_bottom_up_to_yuv420p(frame.pixels.data(), frame.width, frame.height, frame.bgra,
                               frame.scratch.data());
  if (write_all(encoder_fd, frame.scratch.data(), frame.scratch.size())) return "";
  return "ffmpeg stopped taking frames";
}

void capture_video_failed(uint64_t frame) {
  // ffmpeg stopped reading: it has said why (a full disk, ...) above.
  close(encoder_fd);
  const int status = wait_for(encoder);
  encoder = -1;
  unlink(video_only_path().c_str());
  capture_failed("ffmpeg stopped taking frames at frame " + std::to_string(frame) + " (" +
                 ended(status) + ")");
}

void capture_video_kill(void) {
  if (encoder >= 0) kill(encoder, SIGKILL);
  const pid_t mux = muxer;
  if (mux > 0) kill(mux, SIGKILL);
}

void capture_video_abandon(void) {
  if (encoder < 0) return;
  close(encoder_fd);
  kill(encoder, SIGKILL);
  wait_for(encoder);
  encoder = -1;
  unlink(video_only_path().c_str());
}

bool capture_video_finish(std::string *written) {
  if (encoder < 0) return false;
  written->clear();
  close(encoder_fd);
  const int status = wait_for(encoder);
  encoder = -1;
  const std::string out = dir + "/demo.mp4";
  if (!succeeded(status)) {
    unlink(video_only_path().c_str());
    capture_failed("ffmpeg could not encode " + video_only_path() + " (" + ended(status) + "); " +
                   out + " not written");
  }
  pid_t mux = spawn({ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i",
                     for_ffmpeg(video_only_path()), "-i", for_ffmpeg(dir + "/music.wav"), "-c:v",
                     "copy", "-c:a", "aac", "-b:a", "192k", "-fflags", "+bitexact", "-flags",
                     "+bitexact", "-map_metadata", "-1", for_ffmpeg(out)},
                    nullptr);
  muxer = mux;
  const int mux_status = mux < 0 ? -1 : wait_for(mux);
  muxer = -1;
  unlink(video_only_path().c_str());
  if (!succeeded(mux_status)) {
    unlink(out.c_str());  // what there is of it is not a whole film
    capture_failed("ffmpeg could not write " + out + " (" +
                   (mux < 0 ? std::string("not started") : ended(mux_status)) + ")");
  }
  *written = out;
  return true;
}

bool capture_video_running(void) { return encoder >= 0; }

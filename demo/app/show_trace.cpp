// The per-frame trace of a real-time run.
#include "show_trace.h"

#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "demo.h"
#include "playxm.h"
#include "song_orders.h"
#include "song_played.h"
#include "sound_position.h"

namespace {

// Writes one tab-separated line per presented frame, pairing the position the show used with the
// one the mixer had reached. show_trace_setup opens the file and writes the header row before
// installing on_frame_end, which relies on that open file.
FILE *trace;

int on_frame_end(void) {
  // The row the mixer has reached, numbered as the one shown.
  const int mixed_track = module ? songfileposition(songplayedposition()) : xmtrack;
  const int mixed_row = module ? songplayedrow() : xmrow;
  if (fprintf(trace, "%llu\t%d\t%d\t%d\t%d\t%s\t%u\n", (unsigned long long)sound_now_us(), xmtrack,
              xmrow, mixed_track, mixed_row, currentscene >= 0 ? scenes[currentscene].name : "-",
              kvo_render_quads()) < 0 ||
      fflush(trace) != 0)
    kvo_die(1, "KVO_TRACE_FILE: cannot write the trace: %s", kvo_error_text(errno));
  return 0;
}

// The input of the show that the open file fd is, or "".
std::string input_it_is(int fd, const char *const *inputs) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "";
  std::vector<std::string> paths;
  for (const char *const *p = inputs; p && *p; p++) paths.push_back(*p);
  glob_t scenes;
  if (glob("data/*.dat", 0, nullptr, &scenes) == 0)
    for (size_t i = 0; i < scenes.gl_pathc; i++) paths.push_back(scenes.gl_pathv[i]);
  globfree(&scenes);
  for (const std::string &path : paths) {
    struct stat is;
    if (stat(path.c_str(), &is) == 0 && is.st_dev == st.st_dev && is.st_ino == st.st_ino) return path;
  }
  return "";
}

}  // namespace

void show_trace_setup(const char *const *inputs) {
  const char *path = getenv("KVO_TRACE_FILE");
  if (!path || !*path || capture_active()) return;
  // Opened without emptying it, and without waiting on a FIFO that has no
  // reader: what is there is looked at first.
  const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) kvo_die(1, "KVO_TRACE_FILE: cannot write %s: %s", path, kvo_error_text(errno));
  const std::string input = input_it_is(fd, inputs);
  if (!input.empty()) {
    close(fd);
    kvo_die(2, "KVO_TRACE_FILE \"%s\" is the show's own %s; a trace never replaces an input of the show",
            path, input.c_str());
  }
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const int flags = fcntl(fd, F_GETFL);
  if ((regular && ftruncate(fd, 0) != 0) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (trace = fdopen(fd, "w")) == nullptr)
    kvo_die(1, "KVO_TRACE_FILE: cannot write %s: %s", path, kvo_error_text(errno));
  if (fputs("us\ttrack\trow\tmixed_track\tmixed_row\tscene\tsprites\n", trace) < 0)
    kvo_die(1, "KVO_TRACE_FILE: cannot write %s: %s", path, kvo_error_text(errno));
  kvo_runtime_set_frame_hook(on_frame_end);
}

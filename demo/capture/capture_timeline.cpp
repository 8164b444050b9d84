// The timeline, the progress line and the summary.
#include "capture_timeline.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "capture_failure.h"

// Writes the tab-separated timeline and reports progress on standard error. The timeline functions
// share one stream: open it first, then write the header and the frames' lines, and end with close
// or discard. The progress functions share what is known of the line now on the terminal, so a
// message can blank it first and the next frame draws it again.
static FILE *timeline;
static std::string timeline_path;
static bool progress_shown;
static std::string progress_scene;
static size_t progress_width;
static double wall_start = -1;

bool capture_timeline_open(const std::string &path) {
  timeline_path = path;
  timeline = fopen(path.c_str(), "w");
  return timeline != nullptr;
}

void capture_timeline_discard(void) {
  if (!timeline) return;
  fclose(timeline);
  timeline = nullptr;
  unlink(timeline_path.c_str());
}

// A line that did not go out (the disk is full) ends the recording. The
// stream is buffered, so the failure shows at the write that flushes.
static void check(int result) {
  if (result < 0 || ferror(timeline)) capture_write_failed(timeline_path, errno);
}

void capture_timeline_begin(void) {
  check(fputs("frame\tms\ttics\ttrack\trow\tscene\tsprites\tbg\n", timeline));
}

void capture_timeline_line(uint64_t frame, uint64_t ms, int tics, const capture_frame_t &f,
                           unsigned sprites) {
  check(fprintf(timeline, "%llu\t%llu\t%d\t%d\t%d\t%s\t%u\t%u\n", (unsigned long long)frame,
                (unsigned long long)ms, tics, f.track, f.row, f.scene, sprites, (unsigned)f.bg));
}

void capture_timeline_close(void) {
  if (!timeline) return;
  FILE *f = timeline;
  // Cleared before anything can fail, so a later close or discard returns at once instead of
  // closing the stream twice.
  timeline = nullptr;
  errno = 0;
  const bool ok = fflush(f) == 0 && !ferror(f);
  // Kept because fclose, which runs even after a failed flush, may change errno; the earlier
  // failure is the one reported.
  const int e = errno;
  if (fclose(f) != 0 || !ok) capture_write_failed(timeline_path, ok ? errno : e);
}

static double wall_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// m:ss.d, or m:ss without tenths.
static std::string clock_text(double seconds, bool tenths) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (tenths) {
    // Rounded to whole tenths before the split, so a carry reaches the minutes: 59.96 s becomes
    // 600 tenths, "1:00.0", never "0:60.0".
    const long ds = (long)(seconds * 10 + 0.5);
    snprintf(text, sizeof text, "%ld:%02ld.%ld", ds / 600, ds / 10 % 60, ds % 10);
  } else {
    const long s = (long)(seconds + 0.5);
    snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

std::string capture_progress_text(const capture_frame_t &f, uint64_t done_ms, uint64_t total_ms,
                                  double wall) {
  char head[64];
  snprintf(head, sizeof head, "capture: position %d row %d  ", f.track, f.row);
  std::string line = head + clock_text((double)done_ms / 1000, true);
  if (total_ms) line += " of " + clock_text((double)total_ms / 1000, true);
  // Without elapsed wall time, as on the first call, there is no speed to divide by and both
  // figures are left out. With 30 s of 240 s done after 10 s, the speed is 3.0x and 210 / 3 gives
  // "1:10 left". Once done_ms passes total_ms the rest counts as 0, since the unsigned difference
  // would wrap.
  if (wall > 0) {
    const double speed = (double)done_ms / 1000 / wall;
    char s[32];
    snprintf(s, sizeof s, "  %.1fx real time", speed);
    line += s;
    if (total_ms && speed > 0)
      line += "  " + clock_text((double)(total_ms > done_ms ? total_ms - done_ms : 0) / 1000 / speed,
                                false) + " left";
  }
  return line + "  " + f.scene;
}

// On a terminal the line is rewritten in place; in a file, a pipe or the
// journal it is a line of its own, at most one every 10 s.
static bool on_terminal(void) {
  static const int terminal = isatty(STDERR_FILENO);
  return terminal == 1;
}

static const double kPlainEvery = 10;
static double plain_last = -1;

// Blanks over the line in place (and puts the cursor at its start).
static void blank_line(void) {
  // The empty string padded to progress_width gives just enough blanks to cover the last line
  // drawn.
  if (progress_shown && on_terminal()) fprintf(stderr, "\r%*s\r", (int)progress_width, "");
  progress_shown = false;
}

void capture_progress_end_line(void) {
  if (progress_shown && on_terminal()) fputc('\n', stderr);
  progress_shown = false;
}

void capture_progress_say(const std::string &line) {
  blank_line();
  fprintf(stderr, "%s\n", line.c_str());
}

void capture_progress(uint64_t frame, uint64_t done_ms, uint64_t total_ms,
                      const capture_frame_t &f) {
  const double now = wall_seconds();
  // The wall clock starts at the first frame reported, not when the file is opened.
  if (wall_start < 0) wall_start = now, plain_last = now;
  if (!on_terminal()) {
    if (now - plain_last < kPlainEvery) return;
    plain_last = now;
    fprintf(stderr, "%s\n", capture_progress_text(f, done_ms, total_ms, now - wall_start).c_str());
    return;
  }
  // After a message has cleared progress_shown, the line comes back with the next frame instead of
  // waiting for the 15th.
  if (frame % 15 == 0 || !progress_shown || progress_scene != f.scene) {
    std::string line = capture_progress_text(f, done_ms, total_ms, now - wall_start);
    const size_t width = line.size();
    // Blanks over what is left of a longer line before.
    if (width < progress_width) line.append(progress_width - width, ' ');
    // The width without the padding: a 64-character line after one of 70 gets 6 blanks but stores
    // 64, so the next is padded only against visible text.
    progress_width = width;
    fprintf(stderr, "\r%s", line.c_str());
    progress_shown = true;
    progress_scene = f.scene;
  }
}

void capture_summary(uint64_t frames, uint32_t fps, const std::string &outputs,
                     const std::string &dir, int stop_signal) {
  std::string how = std::to_string(frames) + " frames";
  if (stop_signal) {
    const char *name = sigabbrev_np(stop_signal);
    how = std::string("stopped by SIG") + (name ? name : "?") + " after " + how;
  }
  char line[64];
  snprintf(line, sizeof line, " (%.2f s at %u fps) written: ", (double)frames / fps, fps);
  capture_progress_say("capture: " + how + line + outputs + dir + "/music.wav, " + dir +
                       "/timeline.tsv");
}

// The timeline, the progress line and the summary.
#include "capture_timeline.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "capture_failure.h"

static FILE *timeline;
static std::string timeline_path;
static bool progress_shown;
static std::string progress_scene;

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
  timeline = nullptr;
  errno = 0;
  const bool ok = fflush(f) == 0 && !ferror(f);
  const int e = errno;
  if (fclose(f) != 0 || !ok) capture_write_failed(timeline_path, ok ? errno : e);
}

void capture_progress(uint64_t frame, const capture_frame_t &f) {
  if (frame % 15 == 0 || !progress_shown || progress_scene != f.scene) {
    fprintf(stderr, "\rcapture: frame %llu  %02d:%02d  %-6s", (unsigned long long)frame, f.track,
            f.row, f.scene);
    progress_shown = true;
    progress_scene = f.scene;
  }
}

void capture_summary(uint64_t frames, uint32_t fps, const std::string &outputs,
                     const std::string &dir) {
  fprintf(stderr, "\rcapture: %llu frames (%.2f s at %u fps) written: %s%s/music.wav, %s/timeline.tsv\n",
          (unsigned long long)frames, (double)frames / fps, fps, outputs.c_str(), dir.c_str(),
          dir.c_str());
}

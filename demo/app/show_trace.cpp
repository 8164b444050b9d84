// The per-frame trace of a real-time run.
#include "show_trace.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture.h"
#include "demo.h"
#include "playxm.h"
#include "sound_position.h"

namespace {

// Writes one tab-separated line per presented frame, pairing the position the show used with the
// one the mixer had reached. show_trace_setup opens the file and writes the header row before
// installing on_frame_end, which relies on that open file.
FILE *trace;

int on_frame_end(void) {
  // Without a module there is no mixer position, so both pairs of columns carry the show's own.
  const int mixed_track = module ? module->sngpos : xmtrack;
  const int mixed_row = module ? module->patpos : xmrow;
  // The flush hands each line over at once, so a run that is killed keeps its earlier lines.
  if (fprintf(trace, "%llu\t%d\t%d\t%d\t%d\t%s\t%u\n", (unsigned long long)sound_now_us(), xmtrack,
              xmrow, mixed_track, mixed_row, currentscene >= 0 ? scenes[currentscene].name : "-",
              kvo_render_quads()) < 0 ||
      fflush(trace) != 0)
    kvo_die(1, "KVO_TRACE_FILE: cannot write the trace: %s", strerror(errno));
  return 0;
}

}  // namespace

void show_trace_setup(void) {
  const char *path = getenv("KVO_TRACE_FILE");
  // A capture installs a frame hook of its own, so the trace stays off then.
  if (!path || !*path || capture_active()) return;
  trace = fopen(path, "w");
  if (!trace) kvo_die(1, "KVO_TRACE_FILE: cannot write %s: %s", path, strerror(errno));
  if (fputs("us\ttrack\trow\tmixed_track\tmixed_row\tscene\tsprites\n", trace) < 0)
    kvo_die(1, "KVO_TRACE_FILE: cannot write %s: %s", path, strerror(errno));
  kvo_runtime_set_frame_hook(on_frame_end);
}

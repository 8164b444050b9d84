// Ending a recording that cannot be written.
#include "capture_failure.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "capture_frames.h"
#include "capture_set.h"
#include "capture_stop.h"
#include "capture_timeline.h"
#include "kvolib_message.h"

static bool failed;
static bool finishing;

bool capture_has_failed(void) { return failed; }

void capture_set_finishing(bool on) { finishing = on; }

void capture_failed(const std::string &what) {
  failed = true;
  capture_progress_end_line();
  capture_frames_abandon();  // no writer outlives the recording
  capture_set_discard();     // DIR keeps what it had
  // ffmpeg ended by a second stop fails what it did: the stop is the news.
  if (capture_stopped_again()) capture_stop_end();
  kvo_say("capture: %s; %s", what.c_str(), capture_set_left_as_it_was().c_str());
  if (!finishing) exit(1);
  // exit() is already running the recording's end: leave from here.
  fflush(stdout);
  fflush(stderr);
  _exit(1);
}

void capture_write_failed(const std::string &path, int error) {
  capture_failed("cannot write " + path + ": " + kvo_error_text(error ? error : EIO));
}

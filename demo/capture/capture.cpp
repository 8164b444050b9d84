// Recording the show to files, frame-exact and repeatable: the virtual
// clock, the frame hooks and the music's slices, tying the parts together.
#include "capture.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture_failure.h"
#include "capture_folder.h"
#include "capture_frames.h"
#include "capture_path.h"
#include "capture_set.h"
#include "capture_settings.h"
#include "capture_stop.h"
#include "capture_timeline.h"
#include "capture_video.h"
#include "capture_wav.h"
#include "kvolib.h"
#include "kvolib_message.h"
#include "music_capture.h"
#include "playxm.h"

// The tic clock treats 0 as "never started"; virtual time is counted from
// an offset so that the restart before the first frame is a real start.
static const uint64_t kClockBase = 1000000;

static bool active;
static capture_describe_fn describe;
static CaptureSettings settings;
static std::string ffmpeg;  // "" when there is none: PNG frames
static uint64_t frame = 1;  // the frame being made, from 1
static bool begun;          // the set's files are open

int capture_active(void) { return active; }

uint32_t capture_samples_in_frame(uint64_t n, uint32_t f) {
  const uint64_t rate = MUSIC_RATE;
  return (uint32_t)(n * rate / f - (n - 1) * rate / f);
}

static uint64_t frame_ms(uint64_t n) { return (n - 1) * 1000 / settings.fps; }

static uint64_t virtual_now(void) { return kClockBase + frame_ms(frame); }

// The application's word on the frame being made.
static capture_frame_t current(void) {
  capture_frame_t f = {"-", 0, 0, 0, 0, 0, 0, 0};
  if (describe) describe(&f);
  return f;
}

// The set's files, opened with the first frame: until then the show can
// still be stopped without a trace, and the stop signals are the show's
// by now (a stop then ends the run through its exit handlers).
static void begin_files(void) {
  if (begun) return;
  begun = true;
  const std::string &aside = capture_set_begin();
  const std::string tl = aside + "/timeline.tsv", w = aside + "/music.wav";
  if (!capture_timeline_open(tl)) capture_write_failed(tl, errno);
  if (!capture_wav_open(w)) capture_write_failed(w, errno);
  capture_timeline_begin();
  capture_wav_begin();
  capture_video_setup(ffmpeg, aside, settings.fps);
  capture_frames_setup(aside, settings.threads);
}

// After the frame is drawn, before it is presented: keep the picture and
// its line of the timeline.
static void on_present(void) {
  begin_files();
  capture_frames_add(frame);
  capture_timeline_line(frame, frame_ms(frame), kvo_tics, current(),
                        kvo_render_quads());
}

// The show's length on virtual time, as far as it is known.
static uint64_t show_length_ms(const capture_frame_t &f) {
  uint64_t ms = f.length_ms ? f.length_ms : f.length_frames * 1000 / settings.fps;
  if (settings.frames && (ms == 0 || settings.frames * 1000 / settings.fps < ms))
    ms = settings.frames * 1000 / settings.fps;
  return ms;
}

static int on_frame_end(void) {
  const capture_frame_t f = current();
  capture_progress(frame, frame * 1000 / settings.fps, show_length_ms(f), f);
  frame++;
  return f.over ? 1 : 0;
}

// Removes every file of a recording that never made its first frame (the
// window could not be opened, a setting was refused, a stop came first).
static void discard(void) {
  capture_frames_abandon();
  capture_timeline_discard();
  capture_wav_discard();
  capture_set_discard();
}

// The programs a second stop ends at once (from its signal handler).
static void kill_ffmpeg(void) { capture_video_kill(); }

// At the program's exit: every file closed and checked, the film made,
// and only then the summary. A recording that failed has said so and ends
// without one.
static void finish(void) {
  if (!active) return;
  active = false;
  if (capture_has_failed()) return;
  capture_set_finishing(true);
  const uint64_t frames = frame - 1;
  if (frames == 0) {  // the show never started: nothing was recorded
    discard();
    return;
  }
  const int stop_signal = kvo_runtime_stop_signal();
  const std::string &dir = settings.dir, film = dir + "/demo.mp4";
  if (stop_signal) {
    const bool video = capture_video_running();
    capture_stop_watch(kill_ffmpeg, video ? film : dir);
    // Said at once: ffmpeg takes a moment to finish and mux the video.
    if (video)
      capture_progress_say("capture: stopped by SIG" + std::string(sigabbrev_np(stop_signal)) +
                           " after " + std::to_string(frames) + " frames; finishing " + film);
  }
  capture_frames_finish();  // every frame handed over is written first
  capture_timeline_close();
  capture_wav_finish();
  std::string outputs, video;
  if (capture_video_finish(&video)) {
    outputs = film + ", ";
  } else {
    outputs = dir + "/frame-000001.png .. frame-" + std::to_string(1000000 + frames).substr(1) +
              ".png, ";
  }
  if (capture_stopped_again()) {
    capture_frames_abandon();
    capture_set_discard();
    capture_stop_end();
  }
  std::string why;
  if (!capture_set_put_in_place(&why)) {
    capture_progress_end_line();
    kvo_say("capture: %s; %s, and this recording is in %s", why.c_str(),
            capture_set_left_as_it_was().c_str(), capture_set_folder().c_str());
    fflush(stdout);
    fflush(stderr);
    _exit(1);
  }
  capture_summary(frames, settings.fps, outputs, dir, stop_signal);
}

void capture_setup(capture_describe_fn describe_frame) {
  if (!capture_read_settings(&settings)) return;
  describe = describe_frame;
  // Only checked here; the files are made with the first frame.
  capture_set_prepare(settings.dir);
  ffmpeg = capture_find_program("ffmpeg");
  active = true;
  signal(SIGPIPE, SIG_IGN);
  kvo_platform_set_clock(virtual_now);
  kvo_platform_set_present_hook(on_present);
  kvo_runtime_set_frame_hook(on_frame_end);
  kvo_runtime_unpaced();  // virtual time: as fast as the frames are made
  xmcapture_begin();
  atexit(finish);
}

void capture_audio_before(void) {
  if (active && current().music) xmcapture_request(capture_samples_in_frame(frame, settings.fps));
}

void capture_audio_after(void) {
  if (!active) return;
  begin_files();
  uint32_t n = capture_samples_in_frame(frame, settings.fps);
  const int16_t *samples = nullptr;
  uint32_t got = 0;
  if (current().music) samples = xmcapture_samples(&got);
  std::vector<int16_t> silence;
  if (!samples || got != n) {
    silence.assign((size_t)n * 2, 0);
    samples = silence.data();
  }
  capture_wav_append(samples, n);
}

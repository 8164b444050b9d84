// Recording the show: with KVO_CAPTURE=DIR the demo runs on virtual time
// (frame n at (n-1) x 1000 / KVO_FPS ms) and writes every frame, the music
// and a per-frame timeline into DIR.
//
// Part of kvodemo_capture, one job to a file: the virtual clock and the
// frame hooks (capture.cpp), the settings (capture_settings), the output
// folder (capture_folder), the search of PATH for ffmpeg (capture_path),
// the WAV writer (capture_wav), the frames' read-back and writers
// (capture_frames) with the frame queue and its threads (capture_queue),
// PNG frames (capture_png), the YUV conversion (capture_yuv), the ffmpeg
// driver (capture_video), the timeline with the progress line
// (capture_timeline) and the end of a recording that cannot be written
// (capture_failure). It knows nothing of the show: the application
// describes each frame through the callback it hands to capture_setup. It
// needs the kvolib platform's clock and hooks, the music's capture driver
// (kvodemo_music) and LodePNG.
#ifndef DEMO_CAPTURE_H
#define DEMO_CAPTURE_H

#include <stdint.h>

// What the application tells a recording about the frame being made.
typedef struct capture_frame_t {
  const char *scene;  // the running scene's name; "-" before the first
  int track, row;     // song position
  unsigned char bg;   // grey level of the frame's clear
  int music;          // 1: the music mixes this frame's samples; 0: silence
  int over;           // nonzero: the show has run its course with this frame
  // How long the show lasts, for the progress line: in ms of virtual time,
  // or else in frames (a clock that steps once a frame); both 0: not known.
  uint64_t length_ms;
  uint64_t length_frames;
} capture_frame_t;

// Fills in the frame; called from the hooks and the audio calls below.
typedef void (*capture_describe_fn)(capture_frame_t *frame);

// Reads KVO_CAPTURE and KVO_FPS; when capturing, prepares DIR (a one-line
// error and exit status 1 when it cannot be written) and installs the
// virtual clock and the frame hooks. Call first thing in the start-up.
void capture_setup(capture_describe_fn describe);
int capture_active(void);
// Around the music's service in the draw callback: asks for exactly this
// frame's slice of samples, then appends what was mixed to music.wav.
void capture_audio_before(void);
void capture_audio_after(void);

// Samples (per channel, at MUSIC_RATE) in the slice of frame n (1-based).
uint32_t capture_samples_in_frame(uint64_t n, uint32_t fps);

#endif

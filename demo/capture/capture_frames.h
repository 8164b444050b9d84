// The pictures of a recording: each frame read back from the window once,
// into a buffer of the frame queue (capture_queue.h), and written by the
// queue's writers while the show goes on: converted and piped to ffmpeg
// (one writer, in order) when it runs, else as PNG files (a pool of
// writers, each file the same bytes whatever the pool's size).
#ifndef DEMO_CAPTURE_FRAMES_H
#define DEMO_CAPTURE_FRAMES_H

#include <stdint.h>

#include <string>

// The folder and the PNG writers' thread count; the video through
// capture_video_setup.
void capture_frames_setup(const std::string &dir, int png_threads);
// Frame n, drawn and not yet presented: read back and handed over, waiting
// only while every buffer is in flight. A frame that cannot be read back,
// or one that a writer could not write, fails the recording.
void capture_frames_add(uint64_t n);
// After the last frame: waits until every frame handed over is written and
// ends the writers. A frame that could not be written fails the recording.
void capture_frames_finish(void);
// The recording failed: drops what is not written yet, ends the writers
// and the encoder (its file removed).
void capture_frames_abandon(void);

#endif

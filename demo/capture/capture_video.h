// The video of a recording through ffmpeg: the frames, turned into YUV
// 4:2:0 here (capture_yuv.h), piped into an H.264 encoder
// (DIR/.video-only.mp4), muxed at the end with the music into
// DIR/demo.mp4. The encoder runs on a fixed number of threads with
// bit-exact flags, so a recording repeats on any machine.
#ifndef DEMO_CAPTURE_VIDEO_H
#define DEMO_CAPTURE_VIDEO_H

#include <stdint.h>

#include <string>
#include <vector>

#include "capture_queue.h"

// The ffmpeg to use ("" none: PNG frames), the folder and the frame rate.
void capture_video_setup(const std::string &ffmpeg, const std::string &dir, uint32_t fps);

// Starts the encoder for frames of width x height. False when there is no
// encoder: no ffmpeg, or it could not be started (said once; then PNG
// frames instead).
bool capture_video_start(int width, int height);

// Converts one frame (CaptureFrame: RGBA bottom row first, into its
// scratch) and writes it to the encoder. "" or, when ffmpeg has stopped
// taking frames, what happened. Runs on the queue's writer thread.
std::string capture_video_write(CaptureFrame &frame);
// The encoder stopped taking frames at `frame`: waits for it, removes its
// file and fails the recording. Only once no writer is left.
[[noreturn]] void capture_video_failed(uint64_t frame);

// After the last frame: false when no encoder ran. Otherwise ends the
// encoding and muxes in DIR/music.wav (which must be complete by now) into
// *written, DIR/demo.mp4. When ffmpeg fails at either step the recording
// has failed (capture_failure.h): nothing of the film is left.
bool capture_video_finish(std::string *written);
// Kills the encoder at once: a writer blocked on its pipe then returns.
void capture_video_kill(void);
// Stops an encoder at once and removes its file: the recording failed.
// Only once no writer is left.
void capture_video_abandon(void);

// Every path handed to ffmpeg is in its "file:" form and absolute, so that
// no name of a folder (a leading "-", a ':') is read as an option or a
// protocol.

// True while an encoder is being fed: finishing will take ffmpeg's time.
bool capture_video_running(void);

#endif

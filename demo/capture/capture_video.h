// The video of a recording through ffmpeg: the raw RGBA frames piped into
// an H.264 encoder (DIR/.video-only.mp4), muxed at the end with the music
// into DIR/demo.mp4. Both runs are bit-exact, so a recording repeats.
#ifndef DEMO_CAPTURE_VIDEO_H
#define DEMO_CAPTURE_VIDEO_H

#include <stdint.h>

#include <string>
#include <vector>

// The ffmpeg to use ("" none: PNG frames), the folder and the frame rate.
void capture_video_setup(const std::string &ffmpeg, const std::string &dir, uint32_t fps);

// Hands one frame (width x height RGBA, top row first) to the encoder,
// started at the first frame. False when there is no encoder: no ffmpeg,
// or it could not be started (said once; then PNG frames instead). An
// encoder that stops taking frames fails the recording.
bool capture_video_frame(const std::vector<unsigned char> &rgba, int width, int height,
                         uint64_t frame);

// After the last frame: false when no encoder ran. Otherwise ends the
// encoding and muxes in DIR/music.wav (which must be complete by now) into
// *written, DIR/demo.mp4. When ffmpeg fails at either step the recording
// has failed (capture_failure.h): nothing of the film is left.
bool capture_video_finish(std::string *written);
// Stops an encoder at once and removes its file: the recording failed.
void capture_video_abandon(void);

// Every path handed to ffmpeg is in its "file:" form and absolute, so that
// no name of a folder (a leading "-", a ':') is read as an option or a
// protocol.

// True while an encoder is being fed: finishing will take ffmpeg's time.
bool capture_video_running(void);

#endif

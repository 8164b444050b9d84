// The music of a recording as a WAV file: 16-bit stereo PCM at MUSIC_RATE,
// little-endian whatever the machine. The header goes first with no
// samples and is written again with the real count at the end.
#ifndef DEMO_CAPTURE_WAV_H
#define DEMO_CAPTURE_WAV_H

#include <stdint.h>

#include <string>

// Creates (or empties) the file; false, with errno set, when it cannot.
bool capture_wav_open(const std::string &path);
// The header of a file without samples.
void capture_wav_begin(void);
// Appends sample frames: interleaved left and right, two per frame.
void capture_wav_append(const int16_t *samples, uint32_t frames);
// The header with the count of all samples appended; closes the file. A
// write that failed fails the recording (capture_failure.h).
void capture_wav_finish(void);
// Closes and removes the file (a recording that made no frame).
void capture_wav_discard(void);

#endif

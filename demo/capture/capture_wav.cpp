// The WAV writer. Every write is checked: a file that cannot take the music
// ends the recording (capture_failure.h).
#include "capture_wav.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "capture_failure.h"
#include "playxm.h"

// Streams samples into one file that stays open between calls, held with its path and running
// count in these statics. Opening comes first, then the empty header, then the appends. Finishing
// seeks back and writes the header over the first one, so its length of 44 bytes must not depend
// on the count.
static FILE *wav;
static std::string wav_path;
static uint64_t wav_samples;

static void put_le(std::vector<unsigned char> *out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back((unsigned char)((v >> (8 * i)) & 0xff));
}

static void put(std::vector<unsigned char> *out, const char *text) {
  out->insert(out->end(), text, text + 4);
}

static void write_bytes(const std::vector<unsigned char> &bytes) {
  if (fwrite(bytes.data(), 1, bytes.size(), wav) != bytes.size())
    capture_write_failed(wav_path, errno);
}

static void write_header(uint64_t samples) {
  const uint32_t rate = MUSIC_RATE;
  // One sample here is a left and right pair, 4 bytes. For 100 of them data is 400 and the RIFF
  // size 436: header and data together, less the first 8 bytes, which that size leaves out.
  const uint32_t data = (uint32_t)(samples * 4);
  std::vector<unsigned char> h;
  put(&h, "RIFF");
  put_le(&h, 36 + data, 4);
  put(&h, "WAVE");
  put(&h, "fmt ");
  put_le(&h, 16, 4);
  put_le(&h, 1, 2);  // PCM
  put_le(&h, 2, 2);  // stereo
  put_le(&h, rate, 4);
  put_le(&h, rate * 4, 4);
  put_le(&h, 4, 2);
  put_le(&h, 16, 2);
  put(&h, "data");
  put_le(&h, data, 4);
  write_bytes(h);
}

bool capture_wav_open(const std::string &path) {
  wav_path = path;
  wav = fopen(path.c_str(), "wb");
  return wav != nullptr;
}

void capture_wav_begin(void) { write_header(0); }

void capture_wav_append(const int16_t *samples, uint32_t frames) {
  std::vector<unsigned char> bytes((size_t)frames * 4);
  for (size_t i = 0; i < (size_t)frames * 2; i++) {
    uint16_t v = (uint16_t)samples[i];
    bytes[2 * i] = (unsigned char)(v & 0xff);
    bytes[2 * i + 1] = (unsigned char)(v >> 8);
  }
  write_bytes(bytes);
  wav_samples += frames;
}

void capture_wav_finish(void) {
  if (!wav) return;
  // The samples first, so that a full disk is found before the header
  // claims them.
  if (fflush(wav) != 0) capture_write_failed(wav_path, errno);
  if (fseek(wav, 0, SEEK_SET) != 0) capture_write_failed(wav_path, errno);
  write_header(wav_samples);
  // Cleared before the close, so that a later finish or discard returns at its null check instead
  // of using a closed file.
  FILE *f = wav;
  wav = nullptr;
  const bool flushed = fflush(f) == 0;
  // Kept now, since fclose can change errno before a failed flush is reported.
  const int e = errno;
  if (fclose(f) != 0 || !flushed) capture_write_failed(wav_path, flushed ? errno : e);
}

void capture_wav_discard(void) {
  if (!wav) return;
  fclose(wav);
  wav = nullptr;
  unlink(wav_path.c_str());
}

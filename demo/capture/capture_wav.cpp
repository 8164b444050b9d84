// The WAV writer.
#include "capture_wav.h"

#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "playxm.h"

static FILE *wav;
static std::string wav_path;
static uint64_t wav_samples;
static bool wav_failed;

static void put_le(FILE *f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) fputc((int)((v >> (8 * i)) & 0xff), f);
}

static void write_header(FILE *f, uint64_t samples) {
  const uint32_t rate = MUSIC_RATE;
  const uint32_t data = (uint32_t)(samples * 4);
  fwrite("RIFF", 1, 4, f);
  put_le(f, 36 + data, 4);
  fwrite("WAVEfmt ", 1, 8, f);
  put_le(f, 16, 4);
  put_le(f, 1, 2);  // PCM
  put_le(f, 2, 2);  // stereo
  put_le(f, rate, 4);
  put_le(f, rate * 4, 4);
  put_le(f, 4, 2);
  put_le(f, 16, 2);
  fwrite("data", 1, 4, f);
  put_le(f, data, 4);
}

bool capture_wav_open(const std::string &path) {
  wav_path = path;
  wav = fopen(path.c_str(), "wb");
  return wav != nullptr;
}

void capture_wav_begin(void) { write_header(wav, 0); }

void capture_wav_append(const int16_t *samples, uint32_t frames) {
  std::vector<unsigned char> bytes((size_t)frames * 4);
  for (size_t i = 0; i < (size_t)frames * 2; i++) {
    uint16_t v = (uint16_t)samples[i];
    bytes[2 * i] = (unsigned char)(v & 0xff);
    bytes[2 * i + 1] = (unsigned char)(v >> 8);
  }
  if (fwrite(bytes.data(), 1, bytes.size(), wav) != bytes.size()) wav_failed = true;
  wav_samples += frames;
}

bool capture_wav_finish(void) {
  if (!wav) return true;
  bool ok = !wav_failed && fseek(wav, 0, SEEK_SET) == 0;
  if (ok) write_header(wav, wav_samples);
  ok = !ferror(wav) && ok;
  ok = fclose(wav) == 0 && ok;
  wav = nullptr;
  return ok;
}

void capture_wav_discard(void) {
  if (!wav) return;
  fclose(wav);
  wav = nullptr;
  unlink(wav_path.c_str());
}

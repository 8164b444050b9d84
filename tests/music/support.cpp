#include "support.h"

#include "kvolib_message.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int xmtrack = 0, xmrow = 0;
int kvo_ticsize = 25;  // the platform's tic length, which the music reads
int silentclock_calls = 0;

void silentclock(void) {
  silentclock_calls++;
  if (xmrow <= 127) {
    xmrow++;
  } else {
    xmrow = 0;
    xmtrack++;
  }
}

void StderrCapture::begin() {
  fflush(stderr);
  char name[] = "/tmp/kvo-music-stderr-XXXXXX";
  file_ = mkstemp(name);
  unlink(name);
  saved_ = dup(2);
  dup2(file_, 2);
}

std::string StderrCapture::end() {
  fflush(stderr);
  dup2(saved_, 2);
  close(saved_);
  std::string text;
  lseek(file_, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(file_, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
  close(file_);
  return text;
}

std::string driver_message() {
  return std::string("Failed to load mikmod drivers.\n") + kvo_program_name() +
         ": sound: no sound output could be opened; the show goes on silently, in time\n";
}

std::string sound_line_prefix() { return std::string(kvo_program_name()) + ": sound: "; }

std::string song_path() { return std::string(KVO_RUN_DIR) + "/aac.xm"; }

std::vector<uint8_t> read_file(const std::string &path) {
  std::vector<uint8_t> bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

static std::vector<std::string> scratch;

static void remove_scratch(void) {
  for (const std::string &dir : scratch) {
    unlink((dir + "/aac.xm").c_str());
    rmdir(dir.c_str());
  }
}

std::string enter_scratch_dir(bool with_song) {
  char name[] = "/tmp/kvo-music-XXXXXX";
  if (!mkdtemp(name)) return "";
  std::string dir = name;
  if (scratch.empty()) atexit(remove_scratch);
  scratch.push_back(dir);
  if (chdir(dir.c_str()) != 0) return "";
  if (with_song) {
    std::vector<uint8_t> song = read_file(song_path());
    FILE *f = fopen("aac.xm", "wb");
    if (!f) return "";
    fwrite(song.data(), 1, song.size(), f);
    fclose(f);
  }
  return dir;
}

bool machine_has_sound_device() {
  if (getenv("PULSE_SERVER")) return true;
  FILE *f = fopen("/proc/asound/cards", "r");
  if (!f) return false;
  char line[256];
  bool card = false;
  while (fgets(line, sizeof line, f))
    if (line[0] == ' ' && line[1] >= '0' && line[1] <= '9') card = true;
  fclose(f);
  return card;
}

double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

/*
 * Supplies the position and silent clock that the player links against, and prepares a test's
 * surroundings: a scratch working directory, the text expected on standard error and the song's
 * timing. The timing comes from the song in KVO_RUN_DIR, while playxm looks in the working
 * directory, so enter_scratch_dir() has to run before it. The position and the working directory
 * belong to the process and carry over from test to test.
 */
#include "support.h"

#include "kvolib_message.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "support/files.h"

int xmtrack = 0, xmrow = 0;
int silentclock_calls = 0;

void silentclock(void) {
  silentclock_calls++;
  // Rows run from 0 to 128: counted from row 0, the 129th call moves to row 0 of the next track.
  if (xmrow <= 127) {
    xmrow++;
  } else {
    xmrow = 0;
    xmtrack++;
  }
}

std::string driver_message() {
  return std::string("Failed to load mikmod drivers.\n") + kvo_program_name() +
         ": sound: no sound output could be opened; the show goes on silently, in time\n";
}

std::string sound_line_prefix() { return std::string(kvo_program_name()) + ": sound: "; }

std::string song_path() { return std::string(KVO_RUN_DIR) + "/aac.xm"; }

const kvo_test::SongTiming &song_timing() {
  static kvo_test::SongTiming timing;
  static bool read = false;
  // A failed read leaves the flag false, so the next caller tries again and its test fails too.
  if (!read) {
    std::string error;
    read = kvo_test::ReadSongTiming(song_path(), &timing, &error);
    if (!read) ADD_FAILURE() << error;
  }
  return timing;
}
uint32_t song_frames_per_row() { return song_timing().FramesPerRow(); }
double song_seconds_per_row() { return song_timing().RowMs() / 1000; }

std::vector<uint8_t> read_file(const std::string &path) {
  std::string bytes;
  if (!kvo_test::ReadFile(path, &bytes)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string enter_scratch_dir(bool with_song) {
  // Removed with all they hold when the program ends.
  static std::vector<std::unique_ptr<kvo_test::TempDir>> scratch;
  // The static list keeps the directory after the return; a local TempDir would remove it while it
  // is still the working directory.
  scratch.emplace_back(new kvo_test::TempDir("kvo-music"));
  const std::string dir = scratch.back()->path();
  if (dir.empty() || chdir(dir.c_str()) != 0) return "";
  std::string song;
  if (with_song && !(kvo_test::ReadFile(song_path(), &song) && !song.empty() &&
                     kvo_test::WriteFile("aac.xm", song)))
    return "";
  return dir;
}

bool machine_has_sound_device() {
  if (getenv("PULSE_SERVER")) return true;
  FILE *f = fopen("/proc/asound/cards", "r");
  if (!f) return false;
  char line[256];
  bool card = false;
  // A card's line starts with a space and its number, as " 0 ["; the line of details below it is
  // indented further and does not count.
  while (fgets(line, sizeof line, f))
    if (line[0] == ' ' && line[1] >= '0' && line[1] <= '9') card = true;
  fclose(f);
  return card;
}

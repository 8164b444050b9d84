// Shared pieces of the module tests: the fixtures, their bytes, and
// scratch working folders that last until the process ends.
#ifndef TESTS_MODULE_SUPPORT_H
#define TESTS_MODULE_SUPPORT_H

#include <string>
#include <vector>

// The show's song and the made fixtures (make_fixtures.cpp), by file name.
std::string song_path();
std::string fixture_path(const std::string &name);
std::vector<char> read_bytes(const std::string &path);
bool write_bytes(const std::string &path, const std::vector<char> &bytes);

// A fresh empty directory under /tmp, removed with what is in it at exit.
std::string scratch_dir();

// Sample frames of one row of a standard song (speed 6, 125 BPM, 44100 Hz).
const unsigned long long kFramesPerRow = 5292;

#endif

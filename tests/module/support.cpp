#include "support.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

std::string song_path() { return std::string(KVO_RUN_DIR) + "/aac.xm"; }
std::string fixture_path(const std::string &name) { return std::string(MODULE_FIXTURES_DIR) + "/" + name; }

std::vector<char> read_bytes(const std::string &path) {
  std::vector<char> bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

bool write_bytes(const std::string &path, const std::vector<char> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

static std::vector<std::string> scratch;
static pid_t scratch_owner;

static void remove_scratch(void) {
  if (getpid() != scratch_owner) return;
  for (const std::string &dir : scratch) {
    const std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
}

std::string scratch_dir() {
  char name[] = "/tmp/kvo-module-XXXXXX";
  if (!mkdtemp(name)) return "";
  if (scratch.empty()) {
    scratch_owner = getpid();
    atexit(remove_scratch);
  }
  scratch.push_back(name);
  return name;
}

void StderrCapture::begin() {
  fflush(stderr);
  char name[] = "/tmp/kvo-module-stderr-XXXXXX";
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

double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

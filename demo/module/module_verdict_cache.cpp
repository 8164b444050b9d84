#include "module_verdict_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <mikmod.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint64_t rotate_left(uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

// Two unrelated 64-bit sums: a module edited in place, or another one,
// changes the key. Not a defence against a module made to collide; the
// folder is the user's own. The first runs four multiply-rotate lanes over
// 32-byte stripes, the second one chain over 8-byte words: together some
// 0.1 ms for a 465 KB song, taken before the window starts (a byte-at-a-
// time sum in their place took 0.4 ms).
std::string sum_text(const std::vector<char> &bytes) {
  const unsigned char *p = (const unsigned char *)bytes.data();
  const size_t n = bytes.size();
  const uint64_t k1 = 0x9e3779b185ebca87ull, k2 = 0xc2b2ae3d27d4eb4full;
  uint64_t lane[4] = {k1 + k2, k2, 0, 0 - k1};
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int l = 0; l < 4; l++) {
      uint64_t w;
      memcpy(&w, p + i + 8 * l, 8);
      lane[l] = rotate_left(lane[l] + w * k2, 31) * k1;
    }
  }
  uint64_t a = rotate_left(lane[0], 1) + rotate_left(lane[1], 7) + rotate_left(lane[2], 12) +
               rotate_left(lane[3], 18) + (uint64_t)n;
  for (; i < n; i++) a = rotate_left(a ^ (p[i] * k1), 11) * k2;
  a ^= a >> 29;
  a *= k1;
  a ^= a >> 32;
  uint64_t b = 0x9e3779b97f4a7c15ull ^ (uint64_t)n;
  i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    b = (b ^ (w * 0xff51afd7ed558ccdull)) * 0xc4ceb9fe1a85ec53ull;
    b = rotate_left(b, 31);
  }
  for (; i < n; i++) b = ((b ^ p[i]) * 0x9e3779b97f4a7c15ull) + 0x632be59bd9b4e019ull;
  b ^= b >> 33;
  b *= 0xff51afd7ed558ccdull;
  b ^= b >> 33;
  char text[33];
  snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)a, (unsigned long long)b);
  return text;
}

std::string record_name(const std::string &sum, long version, int start) {
  return "module-" + sum + "-" + std::to_string(version) + "-" + std::to_string(start);
}

// Everything a record says before the song's length.
std::string record_head(const std::vector<char> &bytes, const std::string &sum, long version,
                        int start) {
  return "kvodemo module trial\nlibmikmod " + std::to_string(version) + "\nbytes " +
         std::to_string(bytes.size()) + "\nsum " + sum + "\nstart " + std::to_string(start) +
         "\nframes ";
}

const char kTail[] = "\npassed\n";
const size_t kLongestLength = 20;  // digits of the largest 64-bit number

bool absolute(const char *path) { return path && path[0] == '/'; }

// mkdir of each missing folder on the way, private to the user.
bool make_folders(const std::string &dir) {
  for (size_t at = 1; at <= dir.size(); at++) {
    if (at < dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

}  // namespace

std::string verdictcachedir(void) {
  // A relative XDG_CACHE_HOME is to be ignored, as if it were unset.
  const char *xdg = getenv("XDG_CACHE_HOME");
  if (absolute(xdg)) return std::string(xdg) + "/kvodemo";
  const char *home = getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.cache/kvodemo";
  return "";
}

bool verdictcachedin(const std::string &dir, const std::vector<char> &bytes, long mikmod_version,
                     int start, unsigned long long *song_frames) {
  if (dir.empty()) return false;
  const std::string sum = sum_text(bytes);
  const std::string path = dir + "/" + record_name(sum, mikmod_version, start);
  const std::string head = record_head(bytes, sum, mikmod_version, start);
  const size_t longest = head.size() + kLongestLength + strlen(kTail);
  // Without blocking and only a plain file: a FIFO put there must not hold
  // the start up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  std::string got;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size <= longest) {
    got.assign(longest + 1, '\0');
    size_t n = 0;
    while (n < got.size()) {
      const ssize_t r = read(fd, &got[n], got.size() - n);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      n += (size_t)r;
    }
    got.resize(n);
  }
  close(fd);
  // The head, a length in plain digits, the tail, and nothing else.
  if (got.size() <= head.size() || got.compare(0, head.size(), head) != 0) return false;
  size_t digits = head.size();
  unsigned long long frames = 0;
  while (digits < got.size() && got[digits] >= '0' && got[digits] <= '9') {
    const unsigned d = (unsigned)(got[digits] - '0');
    if (frames > (~0ull - d) / 10) return false;
    frames = frames * 10 + d;
    digits++;
  }
  if (digits == head.size() || got.compare(digits, std::string::npos, kTail) != 0) return false;
  if (song_frames) *song_frames = frames;
  return true;
}

int verdictstorein(const std::string &dir, const std::vector<char> &bytes, long mikmod_version,
                   int start, unsigned long long song_frames) {
  if (dir.empty() || !make_folders(dir)) return -1;
  const std::string sum = sum_text(bytes);
  const std::string name = record_name(sum, mikmod_version, start);
  const std::string path = dir + "/" + name;
  const std::string temp = dir + "/." + name + "." + std::to_string((long)getpid()) + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  const bool written = write_all(fd, record_head(bytes, sum, mikmod_version, start) +
                                           std::to_string(song_frames) + kTail);
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return -1;
  }
  return 0;
}

bool verdictcached(const std::vector<char> &bytes, int start, unsigned long long *song_frames) {
  return verdictcachedin(verdictcachedir(), bytes, MikMod_GetVersion(), start, song_frames);
}

void verdictremember(const std::vector<char> &bytes, int start, unsigned long long song_frames) {
  // Without a record the next start tries the module again; nothing more.
  (void)verdictstorein(verdictcachedir(), bytes, MikMod_GetVersion(), start, song_frames);
}

#include "support.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <lodepng.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "demotileset.h"

extern char **environ;

namespace show {

static double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static bool Dropped(const std::string &entry) {
  const std::string name = entry.substr(0, entry.find('='));
  return name.rfind("KVO_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY";
}

RunResult Run(const std::vector<std::string> &argv, const Env &env, const std::string &cwd,
              int timeout_s) {
  RunResult r;
  std::vector<std::string> envs;
  for (char **e = environ; *e; e++) {
    std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto &kv : env) replaced = replaced || kv.first == name;
    if (!Dropped(entry) && !replaced) envs.push_back(entry);
  }
  for (const auto &kv : env) envs.push_back(kv.first + "=" + kv.second);

  char err_path[] = "/tmp/kvo-show-stderr-XXXXXX";
  int err_fd = mkstemp(err_path);
  if (err_fd < 0) return r;
  unlink(err_path);

  std::vector<char *> cargv, cenv;
  for (const auto &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto &e : envs) cenv.push_back(const_cast<char *>(e.c_str()));
  cenv.push_back(nullptr);

  const double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    dup2(err_fd, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  if (pid < 0) {
    close(err_fd);
    return r;
  }
  int status = 0;
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) break;
    if (Now() - start > timeout_s) {
      r.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(20000);
  }
  r.seconds = Now() - start;
  if (!r.timed_out && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  lseek(err_fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(err_fd, buf, sizeof buf)) > 0) r.err.append(buf, (size_t)n);
  close(err_fd);
  return r;
}

std::string FindOnPath(const std::string &program) {
  const char *path = getenv("PATH");
  if (!path) return "";
  std::stringstream all(path);
  std::string dir;
  while (std::getline(all, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

std::string EmptyPathDir() {
  const std::string dir = std::string(SHOW_WORK_DIR) + "/no-programs";
  mkdir(SHOW_WORK_DIR, 0777);
  mkdir(dir.c_str(), 0777);
  return dir;
}

Env CaptureEnv(const std::string &dir, long frames, bool ffmpeg_on_path) {
  Env env = {{"KVO_VIDEO", "headless"},
             {"KVO_DISPLAYSIZE", "320x180"},
             {"KVO_FPS", "10"},
             {"KVO_CAPTURE", dir}};
  if (frames > 0) env.push_back({"KVO_FRAMES", std::to_string(frames)});
  if (!ffmpeg_on_path) {
    env.push_back({"PATH", EmptyPathDir()});
    // Sanitizer reports still get their symbols without PATH.
    if (!getenv("ASAN_SYMBOLIZER_PATH")) {
      std::string symbolizer = FindOnPath("llvm-symbolizer");
      if (!symbolizer.empty()) env.push_back({"ASAN_SYMBOLIZER_PATH", symbolizer});
    }
  }
  return env;
}

RunResult RunDemo(const Env &env, int timeout_s) {
  return Run({KVO_DEMO}, env, KVO_RUN_DIR, timeout_s);
}

bool ReadFile(const std::string &path, std::string *bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void RemoveTree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const std::string &name : ListDir(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) out.push_back(line);
  return out;
}

std::vector<std::string> ListDir(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (struct dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string FramePath(const std::string &dir, long n) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06ld.png", n);
  return dir + name;
}

const char kTimelineHeader[] = "frame\tms\ttics\ttrack\trow\tscene\tsprites\tbg";

static bool ParseLong(const std::string &s, long *v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  *v = strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ReadTimeline(const std::string &dir, std::vector<TimelineLine> *lines, std::string *why) {
  std::string text;
  if (!ReadFile(dir + "/timeline.tsv", &text)) {
    *why = "no timeline.tsv";
    return false;
  }
  if (text.empty() || text.back() != '\n') {
    *why = "timeline.tsv does not end with a newline";
    return false;
  }
  std::vector<std::string> all = Lines(text);
  if (all.empty() || all[0] != kTimelineHeader) {
    *why = "header is not \"" + std::string(kTimelineHeader) + "\"";
    return false;
  }
  lines->clear();
  for (size_t i = 1; i < all.size(); i++) {
    std::vector<std::string> f;
    std::stringstream s(all[i]);
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(field);
    long v[7];
    if (f.size() != 8 || !ParseLong(f[0], &v[0]) || !ParseLong(f[1], &v[1]) ||
        !ParseLong(f[2], &v[2]) || !ParseLong(f[3], &v[3]) || !ParseLong(f[4], &v[4]) ||
        f[5].empty() || !ParseLong(f[6], &v[5]) || !ParseLong(f[7], &v[6])) {
      *why = "line " + std::to_string(i + 1) + " is not 8 fields of the header's kinds: " + all[i];
      return false;
    }
    TimelineLine l;
    l.frame = v[0];
    l.ms = v[1];
    l.tics = v[2];
    l.track = (int)v[3];
    l.row = (int)v[4];
    l.scene = f[5];
    l.sprites = (int)v[5];
    l.bg = (int)v[6];
    lines->push_back(l);
  }
  return true;
}

std::vector<SceneRun> SceneRuns(const std::vector<TimelineLine> &lines) {
  std::vector<SceneRun> runs;
  for (const TimelineLine &l : lines) {
    if (runs.empty() || runs.back().scene != l.scene) runs.push_back({l.scene, l.frame, l.frame});
    runs.back().last = l.frame;
  }
  return runs;
}

static uint32_t U32(const std::string &b, size_t at) {
  return (uint32_t)(unsigned char)b[at] | (uint32_t)(unsigned char)b[at + 1] << 8 |
         (uint32_t)(unsigned char)b[at + 2] << 16 | (uint32_t)(unsigned char)b[at + 3] << 24;
}
static uint16_t U16(const std::string &b, size_t at) {
  return (uint16_t)((unsigned char)b[at] | (unsigned char)b[at + 1] << 8);
}

bool ReadWav(const std::string &path, Wav *wav, std::string *why) {
  std::string b;
  if (!ReadFile(path, &b)) {
    *why = "cannot read " + path;
    return false;
  }
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      U32(b, 16) != 16 || b.compare(36, 4, "data") != 0) {
    *why = "not a 44-byte-header PCM WAV";
    return false;
  }
  wav->file_size = b.size();
  wav->riff_size = U32(b, 4);
  wav->format = U16(b, 20);
  wav->channels = U16(b, 22);
  wav->rate = U32(b, 24);
  wav->byte_rate = U32(b, 28);
  wav->block_align = U16(b, 32);
  wav->bits = U16(b, 34);
  wav->data_size = U32(b, 40);
  const size_t n = (b.size() - 44) / 2;
  wav->samples.resize(n);
  for (size_t i = 0; i < n; i++) wav->samples[i] = (int16_t)U16(b, 44 + 2 * i);
  return true;
}

bool ReadPng(const std::string &path, Image *image) {
  unsigned char *data = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode32_file(&data, &w, &h, path.c_str()) != 0) return false;
  image->width = w;
  image->height = h;
  image->rgba.assign(data, data + (size_t)w * h * 4);
  free(data);
  return true;
}

static int AtlasRow(const char *name) {
  for (int i = 0; i < DEMO_TILESET_ROWS; i++)
    if (strncmp(name, demotileset[i].source_name, KVO_NAME_LEN) == 0) return i;
  return -1;
}

bool ReadSceneFile(const std::string &path, std::vector<FileSprite> *sprites) {
  std::string b;
  if (!ReadFile(path, &b)) return false;
  sprites->clear();
  int frame = 0;  // before any frame name: the atlas's first row
  size_t at = 0;
  while (b.size() - at > 32) {
    const unsigned char kind = (unsigned char)b[at];
    if (kind == 1) {
      char name[33] = {0};
      memcpy(name, b.data() + at + 1, 32);
      name[31] = 0;
      frame = AtlasRow(name);
      at += 33;
      continue;
    }
    if (kind == 2) {
      if (b.size() - at < 49) break;
      FileSprite s;
      auto f32 = [&](size_t off) {
        uint32_t bits = U32(b, at + off);
        float v;
        memcpy(&v, &bits, sizeof v);
        return v;
      };
      s.frame = frame;
      s.x = (int32_t)U32(b, at + 1);
      s.y = (int32_t)U32(b, at + 5);
      s.scale = f32(9);
      s.rotation = f32(13);
      s.delta_rot = (int32_t)U32(b, at + 17);
      s.mode = (int32_t)U32(b, at + 21);
      s.homex = (int32_t)U32(b, at + 33);
      s.homey = (int32_t)U32(b, at + 37);
      s.scale1 = f32(41);
      s.timing = (int32_t)U32(b, at + 45);
      sprites->push_back(s);
    }
    at += 49;
  }
  return true;
}

int SongLength(const std::string &xm_path) {
  std::string b;
  if (!ReadFile(xm_path, &b) || b.size() < 80 || b.compare(0, 17, "Extended Module: ") != 0)
    return -1;
  return U16(b, 64);
}

}  // namespace show

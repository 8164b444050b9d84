// Pieces of the sound tests: a private sound server with a null sink, a
// recorder of its monitor that knows when each sample was heard, and the
// demo run as a child that can be signalled.
#ifndef TESTS_SOUND_SUPPORT_H
#define TESTS_SOUND_SUPPORT_H

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sound {

using Env = std::vector<std::pair<std::string, std::string>>;

uint64_t NowUs();  // CLOCK_MONOTONIC

// A sound server run as ordinary processes in a temporary runtime folder
// (XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH, HOME all inside it), speaking the
// PulseAudio protocol on a socket there, with one null sink, "null", as the
// default: PulseAudio itself, or PipeWire (pipewire, pipewire-pulse and
// wireplumber on a private D-Bus). Stopped and its folder removed by the
// destructor.
enum class ServerKind { PulseAudio, PipeWire };

class PulseServer {
 public:
  explicit PulseServer(ServerKind kind = ServerKind::PulseAudio);
  ~PulseServer();
  PulseServer(const PulseServer &) = delete;
  PulseServer &operator=(const PulseServer &) = delete;
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  const std::string &server() const { return server_; }  // "unix:/.../native"
  // What a client of this server needs in its environment.
  Env ClientEnv() const;

 private:
  pid_t Start(const std::vector<std::string> &argv, const char *log);
  bool WaitForServer(int timeout_s);
  std::vector<pid_t> groups_;  // each process started leads a group of its own
  std::string dir_, server_, error_;
};

// Records the server's "null.monitor" (44100 Hz, stereo, 16-bit, kept as
// mono) on a thread of its own, with the time each sample was heard: the
// read's time less the stream's reported latency, fitted over the whole
// recording.
class Recorder {
 public:
  explicit Recorder(const std::string &server);
  ~Recorder();
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  void Stop();
  const std::vector<float> &samples() const { return samples_; }
  // CLOCK_MONOTONIC microseconds at which samples()[0] was heard.
  double first_sample_us() const { return first_us_; }

 private:
  void Run();
  void *stream_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<float> samples_;
  std::vector<std::pair<uint64_t, double>> marks_;  // samples so far, heard time of the last
  double first_us_ = 0;
  std::string error_;
};

// The built demo run in its run folder (or in `dir`) as a child, standard
// error kept.
class Demo {
 public:
  Demo(const Env &env, const std::string &dir = KVO_RUN_DIR);
  ~Demo();
  pid_t pid() const { return pid_; }
  // Waits up to timeout_ms for the child to end; true when it did.
  bool Wait(int timeout_ms);
  // Waits up to timeout_ms for the child to be ended: gone, or being torn
  // down by the kernel (its PF_EXITING flag, which a busy machine may keep
  // it in for a while after it stopped running); true when it was.
  bool WaitEnding(int timeout_ms);
  bool exited() const { return done_; }
  int status() const { return status_; }  // raw wait status
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = 0;
  std::string err_path_;
};

// The environment of a headless run (KVO_* and DISPLAY cleared by Demo).
Env HeadlessEnv();

// One line of the demo's KVO_TRACE_FILE file.
struct TraceLine {
  uint64_t us = 0;
  int track = 0, row = 0, mixed_track = 0, mixed_row = 0;
  std::string scene;
  int sprites = 0;
};
std::vector<TraceLine> ReadTrace(const std::string &path);

// One line of a capture's timeline.tsv.
struct TimelineLine {
  long frame = 0, ms = 0;
  int track = 0, row = 0;
  std::string scene;
  int sprites = 0;
};
std::vector<TimelineLine> ReadTimeline(const std::string &path);

// A capture's music.wav as mono floats; empty when it cannot be read.
std::vector<float> ReadWavMono(const std::string &path);

std::string MakeTempDir(const char *prefix);
void RemoveTree(const std::string &path);

}  // namespace sound

#endif

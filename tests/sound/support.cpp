/*
 * Runs a private sound server, records what it plays and starts the demo as a child, with readers
 * for the files of a run. PulseServer's constructor returns once null.monitor can be recorded or
 * error_ is set; a Recorder then opens that monitor by server(), and a Demo given ClientEnv()
 * reaches the same server. Recorder::Run fills samples_ and marks_ on its own thread without a
 * lock, so read them after Stop has joined it. Times come from NowUs, so first_sample_us()
 * compares with other CLOCK_MONOTONIC times.
 */
#include "support.h"

#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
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

#include "support/time_bound.h"

extern char **environ;

namespace sound {

uint64_t NowUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

std::string MakeTempDir(const char *prefix) {
  std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it gets a writable copy with its ending NUL.
  // An empty result means the folder could not be made.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

void RemoveTree(const std::string &path) {
  // "/tmp/" alone is five characters, so this turns away the empty path of a failed MakeTempDir as
  // well as "/" and "/tmp" before rm -rf. The path goes to a shell in single quotes and must hold
  // none itself.
  if (path.size() < 6) return;
  const std::string command = "rm -rf '" + path + "'";
  if (system(command.c_str()) != 0) {
  }
}

// ---- the server ----

pid_t PulseServer::Start(const std::vector<std::string> &argv, const char *log) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, so it exists whichever runs first after the fork; the
    // destructor's kill(-pid) needs it.
    setpgid(0, 0);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (dir_ + "/pulse").c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("PULSE_SERVER");
    const std::string path = dir_ + "/" + log;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);
    groups_.push_back(pid);
  }
  return pid;
}

// Until a recording of null.monitor can be opened.
bool PulseServer::WaitForServer(int timeout_s) {
  const uint64_t deadline = NowUs() + (uint64_t)(kvo_test::HangSeconds(timeout_s) * 1e6);
  for (;;) {
    pa_sample_spec sample_format = {PA_SAMPLE_S16LE, 44100, 2};
    int err = 0;
    // A recording that opens shows the socket, the protocol and the null sink working together,
    // which the socket file alone would not.
    pa_simple *probe = pa_simple_new(server_.c_str(), "kvo-test", PA_STREAM_RECORD, "null.monitor",
                                     "probe", &sample_format, nullptr, nullptr, &err);
    if (probe) {
      pa_simple_free(probe);
      return true;
    }
    for (pid_t pid : groups_) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        error_ = "a server process ended at its start (is it installed?):";
        const std::string command = "tail -n 5 " + dir_ + "/*.log";
        FILE *logs = popen(command.c_str(), "r");
        char line[512];
        while (logs && fgets(line, sizeof line, logs)) error_ += std::string("\n  ") + line;
        if (logs) pclose(logs);
        return false;
      }
    }
    if (NowUs() > deadline) {
      error_ = "the server did not answer within " + std::to_string(timeout_s) + " s";
      return false;
    }
    usleep(50000);
  }
}

PulseServer::PulseServer(ServerKind kind) {
  dir_ = MakeTempDir("kvo-sound-server");
  if (dir_.empty()) {
    error_ = "cannot make a temporary folder";
    return;
  }
  const std::string runtime = dir_ + "/pulse";
  mkdir(runtime.c_str(), 0700);
  server_ = "unix:" + runtime + "/native";
  if (kind == ServerKind::PulseAudio) {
    // Staying in the foreground keeps the server the direct child that waitpid and the group
    // signals act on. With -n the default script is not loaded, so the modules come from these
    // arguments.
    Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
           "--use-pid-file=no", "--load=module-native-protocol-unix auth-anonymous=1",
           "--load=module-null-sink sink_name=null"},
          "pulseaudio.log");
    WaitForServer(15);
    return;
  }
  Start({"pipewire"}, "pipewire.log");
  // Its clients need its socket to be there when they start.
  {
    const uint64_t deadline = NowUs() + (uint64_t)(kvo_test::HangSeconds(15) * 1e6);
    struct stat st;
    while (stat((dir_ + "/pipewire-0").c_str(), &st) != 0 && NowUs() < deadline) usleep(20000);
  }
  Start({"pipewire-pulse"}, "pipewire-pulse.log");
  Start({"dbus-run-session", "--", "wireplumber"}, "wireplumber.log");
  // The null sink, through the pulse server once it answers.
  const uint64_t deadline = NowUs() + (uint64_t)(kvo_test::HangSeconds(15) * 1e6);
  struct stat st;
  while (stat((runtime + "/native").c_str(), &st) != 0 && NowUs() < deadline) usleep(50000);
  const std::string load = "PULSE_SERVER='" + server_ +
                           "' pactl load-module module-null-sink sink_name=null >/dev/null 2>&1";
  // The socket file can be there before the server can load a module, so pactl is tried again
  // after 100 ms until it succeeds or the deadline passes.
  while (system(load.c_str()) != 0) {
    if (NowUs() > deadline) {
      error_ = "pactl could not load a null sink into PipeWire";
      return;
    }
    usleep(100000);
  }
  const std::string set_default =
      "PULSE_SERVER='" + server_ + "' pactl set-default-sink null >/dev/null 2>&1";
  if (system(set_default.c_str()) != 0) {
  }
  WaitForServer(15);
}

PulseServer::~PulseServer() {
  // Signalling the groups before the first wait lets them shut down side by side.
  for (pid_t pid : groups_) kill(-pid, SIGTERM);
  for (pid_t pid : groups_) {
    const uint64_t deadline = NowUs() + (uint64_t)(kvo_test::HangSeconds(5) * 1e6);
    // waitpid gives 0 while the child runs; its pid, or -1 for one that WaitForServer has already
    // reaped, ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (NowUs() > deadline) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        break;
      }
      usleep(5000);
    }
    kill(-pid, SIGKILL);  // whatever the group still holds (dbus-daemon)
  }
  RemoveTree(dir_);
}

Env PulseServer::ClientEnv() const {
  return {{"PULSE_SERVER", server_},
          {"XDG_RUNTIME_DIR", dir_},
          {"PULSE_RUNTIME_PATH", dir_ + "/pulse"},
          {"PULSE_COOKIE", dir_ + "/cookie"}};
}

// ---- the recorder ----

Recorder::Recorder(const std::string &server) {
  pa_sample_spec sample_format = {PA_SAMPLE_S16LE, 44100, 2};
  pa_buffer_attr attr;
  // -1 leaves a value to the server. For a recording, fragsize sets how much arrives at a time:
  // 441 frames of 4 bytes, 1764 bytes, the same amount that Run asks for in a read.
  attr.maxlength = (uint32_t)-1;
  attr.tlength = (uint32_t)-1;
  attr.prebuf = (uint32_t)-1;
  attr.minreq = (uint32_t)-1;
  attr.fragsize = 441 * 4;  // 10 ms
  int err = 0;
  stream_ = pa_simple_new(server.c_str(), "kvo-test", PA_STREAM_RECORD, "null.monitor", "monitor",
                          &sample_format, nullptr, &attr, &err);
  if (!stream_) {
    error_ = std::string("cannot record null.monitor: ") + pa_strerror(err);
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

void Recorder::Run() {
  pa_simple *s = (pa_simple *)stream_;
  std::vector<int16_t> buf(441 * 2);
  while (!stop_) {
    int err = 0;
    if (pa_simple_read(s, buf.data(), buf.size() * 2, &err) < 0) {
      error_ = std::string("recording failed: ") + pa_strerror(err);
      return;
    }
    const uint64_t now = NowUs();
    const pa_usec_t latency = pa_simple_get_latency(s, &err);
    // Half the sum of left and right over 32768 is the sum over 65536: 16384 and 16384 give 0.5.
    for (size_t i = 0; i < buf.size(); i += 2)
      samples_.push_back((buf[i] + buf[i + 1]) / 65536.0f);
    if (latency != (pa_usec_t)-1) marks_.emplace_back(samples_.size(), (double)now - latency);
  }
}

void Recorder::Stop() {
  // The thread can be joined once, so the destructor may call this again after a test did. stop_
  // is looked at between reads, so the join waits for the read under way.
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  // The heard time of sample 0 from every read: the median, which a read
  // held up on this busy machine cannot move.
  std::vector<double> starts;
  // A mark of 44100 samples heard at 5000000 us puts sample 0 at 4000000 us.
  for (const auto &m : marks_) starts.push_back(m.second - m.first * 1e6 / 44100.0);
  if (starts.empty()) {
    if (error_.empty()) error_ = "no timing from the recording";
    return;
  }
  std::sort(starts.begin(), starts.end());
  first_us_ = starts[starts.size() / 2];
}

Recorder::~Recorder() {
  // The thread reads from stream_, so it must be joined before the stream is freed.
  Stop();
  if (stream_) pa_simple_free((pa_simple *)stream_);
}

// ---- the demo ----

static bool IsClearedVariable(const std::string &name) {
  return name.rfind("KVO_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
         name.rfind("PULSE_", 0) == 0 || name == "XDG_RUNTIME_DIR";
}

Demo::Demo(const Env &env, const std::string &dir) {
  static int counter;
  err_path_ = "/tmp/kvo-sound-demo-" + std::to_string(getpid()) + "-" +
              std::to_string(counter++) + ".err";
  std::vector<std::string> vars;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    if (!IsClearedVariable(entry.substr(0, entry.find('=')))) vars.push_back(entry);
  }
  // Two drawing threads in Mesa's llvmpipe rather than one for every core:
  // a demo that starts and ends quickly on a machine busy with other tests.
  vars.push_back("LP_NUM_THREADS=2");
  for (const auto &kv : env) vars.push_back(kv.first + "=" + kv.second);
  std::vector<char *> envp;
  // envp points into the strings of vars, so vars must not change from here to execve. Building
  // both before the fork leaves the child little more than system calls to make.
  for (std::string &v : vars) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Default signal handling, as from a terminal.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
    // A signal mask is kept through execve, so a signal blocked in the test process would
    // otherwise stay blocked in the demo.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    char *argv[] = {(char *)KVO_DEMO, nullptr};
    execve(KVO_DEMO, argv, envp.data());
    _exit(127);
  }
}

Demo::~Demo() {
  // Once Wait has reaped the child, its pid may belong to another process, so it is not signalled
  // then.
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(err_path_.c_str());
}

bool Demo::Wait(int timeout_ms) {
  if (done_) return true;
  const uint64_t deadline = NowUs() + (uint64_t)timeout_ms * 1000;
  for (;;) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      done_ = true;
      return true;
    }
    if (NowUs() >= deadline) return false;
    usleep(1000);
  }
}

bool Demo::WaitEnding(int timeout_ms) {
  const uint64_t deadline = NowUs() + (uint64_t)timeout_ms * 1000;
  for (;;) {
    if (Wait(0)) return true;
    // /proc/PID/stat: "pid (comm) state ppid ... flags" with flags the 9th field.
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces or a ")" itself, so the fields are counted from the
    // last one; close + 2 is the state.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
      std::istringstream in(stat.substr(close + 2));
      std::string field;
      unsigned long flags = 0;
      // After "(demo) ", the text "S 1 12 12 0 -1 4194304" gives S as field 3 and 4194304 as field
      // 9; bit 0x4 is clear there, so the child still runs.
      for (int i = 3; i <= 9 && in >> field; i++)
        if (i == 9) flags = std::stoul(field);
      const unsigned long kExiting = 0x4;  // PF_EXITING
      if ((flags & kExiting) || field == "Z") return true;
      if (stat.compare(close + 2, 1, "Z") == 0) return true;
    }
    if (NowUs() >= deadline) return false;
    usleep(1000);
  }
}

std::string Demo::Stderr() const {
  std::ifstream f(err_path_);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Env HeadlessEnv() { return {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}}; }

// ---- files ----

std::vector<TraceLine> ReadTrace(const std::string &path) {
  std::vector<TraceLine> lines;
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);  // header
  while (std::getline(f, line)) {
    std::istringstream in(line);
    TraceLine t;
    if (in >> t.us >> t.track >> t.row >> t.mixed_track >> t.mixed_row >> t.scene >> t.sprites)
      lines.push_back(t);
  }
  return lines;
}

std::vector<TimelineLine> ReadTimeline(const std::string &path) {
  std::vector<TimelineLine> lines;
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::istringstream in(line);
    TimelineLine t;
    // tics and bg are read to keep the columns in step, then dropped.
    long tics;
    int bg;
    if (in >> t.frame >> t.ms >> tics >> t.track >> t.row >> t.scene >> t.sprites >> bg)
      lines.push_back(t);
  }
  return lines;
}

std::vector<float> ReadWavMono(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  // The file must have a 44-byte header followed by 16-bit stereo, 4 bytes a frame. Bytes short of
  // a whole frame are dropped: a file of 54 bytes gives 2 frames.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return out;
  const int16_t *s = (const int16_t *)(bytes.data() + 44);
  const size_t n = (bytes.size() - 44) / 4;
  out.reserve(n);
  for (size_t i = 0; i < n; i++) out.push_back((s[2 * i] + s[2 * i + 1]) / 65536.0f);
  return out;
}

}  // namespace sound

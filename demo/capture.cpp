// Recording the show to files, frame-exact and repeatable.
#include "capture.h"

#include <errno.h>
#include <fcntl.h>
#include <lodepng.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "demo.h"
#include "music_capture.h"
#include "playxm.h"

// Turns a run into files by replacing real time with a frame counter: the clock, the audio slice
// and the timestamps are all worked out from frame, which moves on only in on_frame_end. Within a
// frame the audio calls append its samples, on_present stores the picture and the timeline row,
// and on_frame_end then advances the counter and says whether the show is over. capture_setup
// opens the outputs and installs the hooks; finish, run at exit, completes the WAV header and
// joins video and music.
static const uint32_t kRate = 44100;
// The tic clock treats 0 as "never started"; virtual time is counted from
// an offset so that the restart before the first frame is a real start.
static const uint64_t kClockBase = 1000000;

static bool active;
static std::string dir;
static uint32_t fps = 60;
static uint64_t frame = 1;  // the frame being made, from 1
static FILE *timeline;
static FILE *wav;
// Counted per channel: one unit is a left and right pair, four bytes in the file.
static uint64_t wav_samples;
static std::vector<unsigned char> pixels;
static pid_t encoder = -1;
static int encoder_fd = -1;
// Empty means that pictures go to PNG files: ffmpeg was not found, or could not be started.
static std::string ffmpeg;
// -2 differs even from currentscene's initial -1, so the first frame prints a progress line.
static int last_scene = -2;

int capture_active(void) { return active; }

// Subtracts two rounded-down running totals, so the slices add up to n * kRate / f without drift.
// At 24 fps a frame is 1837.5 samples: frame 1 gets 1837, frame 2 gets 3675 - 1837 = 1838. n must
// be at least 1.
uint32_t capture_samples_in_frame(uint64_t n, uint32_t f) {
  return (uint32_t)(n * kRate / f - (n - 1) * kRate / f);
}

// Worked out from the frame number rather than summed, so rounding never builds up: at 60 fps
// frames 1 to 4 fall at 0, 16, 33 and 50 ms.
static uint64_t frame_ms(uint64_t n) { return (n - 1) * 1000 / fps; }

static uint64_t virtual_now(void) { return kClockBase + frame_ms(frame); }

static void die(const char *what, const std::string &path) {
  fprintf(stderr, "kvodemo: capture: cannot %s %s: %s\n", what, path.c_str(), strerror(errno));
  exit(1);
}

// Creates each prefix that ends at a slash, then the whole path: "a/b" makes "a" and then "a/b".
// Starting at 1 keeps a leading slash from giving an empty prefix.
static void make_dirs(const std::string &path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) die("create folder", part);
  }
  struct stat st;
  // mkdir also reports EEXIST for a plain file, so the final path still has to prove itself a
  // folder.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    die("use folder", path);
  }
}

// Returns the first regular executable file in PATH order, or an empty string. Empty PATH entries
// are skipped.
static std::string find_on_path(const char *program) {
  const char *path = getenv("PATH");
  if (!path) return "";
  std::string all(path);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start);
    if (!candidate.empty()) {
      candidate += "/";
      candidate += program;
      struct stat st;
      // Folders can pass the X_OK test too, hence the check for a regular file.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return "";
}

static void put_le(FILE *f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) fputc((int)((v >> (8 * i)) & 0xff), f);
}

// Always 44 bytes, so finish can write it again over the placeholder without touching the samples.
// The RIFF size leaves out its own first 8 bytes, which gives 36 plus the data.
static void write_wav_header(FILE *f, uint64_t samples) {
  const uint32_t data = (uint32_t)(samples * 4);
  fwrite("RIFF", 1, 4, f);
  put_le(f, 36 + data, 4);
  fwrite("WAVEfmt ", 1, 8, f);
  put_le(f, 16, 4);
  put_le(f, 1, 2);  // PCM
  put_le(f, 2, 2);  // stereo
  put_le(f, kRate, 4);
  put_le(f, kRate * 4, 4);
  put_le(f, 4, 2);
  put_le(f, 16, 2);
  fwrite("data", 1, 4, f);
  put_le(f, data, 4);
}

// Runs a program with arguments (no shell), its standard input from a new
// pipe whose writing end is returned through *to_child (or /dev/null).
static pid_t spawn(const std::vector<std::string> &args, int *to_child) {
  int fds[2] = {-1, -1};
  if (to_child && pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (to_child) {
      dup2(fds[0], 0);
      close(fds[0]);
      // If the child kept the writing end, it would hold its own input open and never see it end.
      close(fds[1]);
    } else {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, 0);
    }
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent; exit would run
    // finish in the child. A failed execv therefore shows up only as status 127 in wait_for, not
    // in spawn's result.
    _exit(127);
  }
  if (to_child) {
    close(fds[0]);
    if (pid < 0) {
      close(fds[1]);
      return -1;
    }
    // Keeps programs started later from inheriting the writing end, which would hold the encoder's
    // input open after the parent closes it.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    *to_child = fds[1];
  }
  return pid;
}

// Gives the exit status, or -1 for a child ended by a signal, so that only a normal exit with 0
// counts as success.
static int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::string video_only_path(void) { return dir + "/.video-only.mp4"; }

// Raw video carries no header, so the size and pixel format given here must match the buffer
// on_present sends. One thread and the bitexact flags serve repeatable output.
static void start_encoder(void) {
  char size[32], rate[16];
  snprintf(size, sizeof size, "%dx%d", kvo_screen_width, kvo_screen_height);
  snprintf(rate, sizeof rate, "%u", fps);
  encoder = spawn({ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                   "-pix_fmt", "rgba", "-s", size, "-framerate", rate, "-i", "pipe:0",
                   "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-threads", "1",
                   "-pix_fmt", "yuv420p", "-fflags", "+bitexact", "-flags", "+bitexact",
                   "-map_metadata", "-1", video_only_path()},
                  &encoder_fd);
  if (encoder < 0) {
    fprintf(stderr, "kvodemo: capture: cannot start %s; writing PNG frames instead\n",
            ffmpeg.c_str());
    // Clearing the path sends this frame and the later ones down the PNG branch instead of trying
    // the encoder again.
    ffmpeg.clear();
  }
}

// A pipe may take only part of a picture at a time, so this goes on until all of it is written; an
// interrupted write is retried.
static bool write_all(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

static const char *scene_name(void) {
  return currentscene >= 0 ? scenes[currentscene].name : "-";
}

// After the frame is drawn, before it is presented: keep the picture and
// its line of the timeline.
static void on_present(void) {
  pixels.resize((size_t)kvo_screen_width * (size_t)kvo_screen_height * 4);
  if (kvo_platform_read_pixels(pixels.data()) != 0) {
    fprintf(stderr, "\nkvodemo: capture: cannot read frame %llu back from the window\n",
            (unsigned long long)frame);
    exit(1);
  }
  // Started at the first picture rather than in capture_setup, since the command line needs the
  // screen's size.
  if (!ffmpeg.empty() && encoder < 0) start_encoder();
  if (encoder >= 0) {
    if (!write_all(encoder_fd, pixels.data(), pixels.size())) {
      fprintf(stderr, "\nkvodemo: capture: the video encoder stopped at frame %llu\n",
              (unsigned long long)frame);
      exit(1);
    }
  } else {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06llu.png", (unsigned long long)frame);
    std::string path = dir + name;
    unsigned err = lodepng_encode32_file(path.c_str(), pixels.data(), (unsigned)kvo_screen_width,
                                         (unsigned)kvo_screen_height);
    if (err) {
      fprintf(stderr, "\nkvodemo: capture: cannot write %s: %s\n", path.c_str(),
              lodepng_error_text(err));
      exit(1);
    }
  }
  fprintf(timeline, "%llu\t%llu\t%d\t%d\t%d\t%s\t%u\t%u\n", (unsigned long long)frame,
          (unsigned long long)frame_ms(frame), kvo_tics, xmtrack, xmrow, scene_name(),
          kvo_render_quads(), (unsigned)bg);
}

// The show is over when the song has played out; without a song, once the
// silent clock has given the last scene one whole position.
static bool show_over(void) {
  if (sound && module) return xmfinished() != 0;
  return xmtrack >= 21;
}

static int on_frame_end(void) {
  if (frame % 15 == 0 || currentscene != last_scene) {
    fprintf(stderr, "\rcapture: frame %llu  %02d:%02d  %-6s", (unsigned long long)frame, xmtrack,
            xmrow, scene_name());
    last_scene = currentscene;
  }
  // Asked before the counter moves, but the current frame is already stored, so the frame that
  // ends the show is part of the recording.
  const bool over = show_over();
  frame++;
  return over ? 1 : 0;
}

static void finish(void) {
  if (!active) return;
  active = false;
  // frame names the one still being made, so the completed ones are one fewer.
  const uint64_t frames = frame - 1;
  if (timeline) fclose(timeline);
  if (wav) {
    // The sample count is known only now; the header from the start said 0. Closing the file here
    // also flushes it before ffmpeg reads it below.
    fseek(wav, 0, SEEK_SET);
    write_wav_header(wav, wav_samples);
    fclose(wav);
  }
  std::string outputs;
  if (encoder >= 0) {
    // Closing the pipe is what tells ffmpeg the video is complete; waiting first would block
    // forever.
    close(encoder_fd);
    int rc = wait_for(encoder);
    std::string out = dir + "/demo.mp4";
    if (rc == 0) {
      // The picture stream is copied as it is and only the music is encoded, with music.wav as the
      // second input.
      pid_t mux = spawn({ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i",
                         video_only_path(), "-i", dir + "/music.wav", "-c:v", "copy", "-c:a",
                         "aac", "-b:a", "192k", "-fflags", "+bitexact", "-flags", "+bitexact",
                         "-map_metadata", "-1", out},
                        nullptr);
      rc = mux < 0 ? -1 : wait_for(mux);
    }
    unlink(video_only_path().c_str());
    if (rc != 0) fprintf(stderr, "\nkvodemo: capture: ffmpeg failed; %s not written\n", out.c_str());
    else outputs = out + ", ";
  } else if (frames > 0) {
    // Adding 1000000 and dropping the first digit pads to six places, as in the frame names: 42
    // becomes 1000042, then "000042".
    outputs = dir + "/frame-000001.png .. frame-" + std::to_string(1000000 + frames).substr(1) +
              ".png, ";
  }
  fprintf(stderr, "\rcapture: %llu frames (%.2f s at %u fps) written: %s%s/music.wav, %s/timeline.tsv\n",
          (unsigned long long)frames, (double)frames / fps, fps, outputs.c_str(), dir.c_str(),
          dir.c_str());
}

void capture_setup(void) {
  const char *d = getenv("KVO_CAPTURE");
  if (!d || !*d) return;
  if (const char *f = getenv("KVO_FPS")) {
    char *end = nullptr;
    long v = strtol(f, &end, 10);
    // An empty value or trailing text such as "60x" is refused. The lower bound keeps fps usable
    // as a divisor; the upper one lets the millisecond clock advance with every frame.
    if (end == f || *end != '\0' || v <= 0 || v > 1000) {
      fprintf(stderr, "kvodemo: KVO_FPS \"%s\" is not a frame rate from 1 to 1000\n", f);
      exit(2);
    }
    fps = (uint32_t)v;
  }
  dir = d;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  make_dirs(dir);
  // Both files are opened before anything is written, so that a folder
  // that fails half way is left without a stray file of ours.
  std::string tl = dir + "/timeline.tsv";
  timeline = fopen(tl.c_str(), "w");
  if (!timeline) die("write", tl);
  std::string w = dir + "/music.wav";
  wav = fopen(w.c_str(), "wb");
  if (!wav) {
    // fclose and unlink may change errno, and die reports the reason the music file failed to
    // open.
    const int saved = errno;
    fclose(timeline);
    unlink(tl.c_str());
    errno = saved;
    die("write", w);
  }
  fputs("frame\tms\ttics\ttrack\trow\tscene\tsprites\tbg\n", timeline);
  write_wav_header(wav, 0);
  ffmpeg = find_on_path("ffmpeg");
  active = true;
  // With the signal ignored, a dead encoder makes write fail, and on_present can report the frame
  // instead of the program being killed.
  signal(SIGPIPE, SIG_IGN);
  kvo_platform_set_clock(virtual_now);
  kvo_platform_set_present_hook(on_present);
  kvo_runtime_set_frame_hook(on_frame_end);
  xmcapture_begin();
  // Registered once everything is open, so the exits in on_present also close the files and
  // complete the WAV header.
  atexit(finish);
}

void capture_audio_before(void) {
  // The request has to precede the music's service, and uses the same frame number as
  // capture_audio_after, so both work with the same slice length.
  if (active && sound) xmcapture_request(capture_samples_in_frame(frame, fps));
}

void capture_audio_after(void) {
  if (!active) return;
  uint32_t n = capture_samples_in_frame(frame, fps);
  const int16_t *samples = nullptr;
  uint32_t got = 0;
  if (sound) samples = xmcapture_samples(&got);
  std::vector<int16_t> silence;
  // A missing slice or one of the wrong length is replaced whole by silence, so music.wav grows by
  // exactly n samples a frame and stays in step with the pictures.
  if (!samples || got != n) {
    silence.assign((size_t)n * 2, 0);
    samples = silence.data();
  }
  // Little-endian 16-bit, whatever the machine.
  std::vector<unsigned char> bytes((size_t)n * 4);
  for (size_t i = 0; i < (size_t)n * 2; i++) {
    // Going through unsigned makes the shift plain for negative samples: -2 becomes 0xfffe and is
    // stored as fe ff.
    uint16_t v = (uint16_t)samples[i];
    bytes[2 * i] = (unsigned char)(v & 0xff);
    bytes[2 * i + 1] = (unsigned char)(v >> 8);
  }
  fwrite(bytes.data(), 1, bytes.size(), wav);
  wav_samples += n;
}

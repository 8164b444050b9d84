// Records the capture side of snd-aloop (plughw:Loopback,1,0, whatever
// format and rate the playing side opened it with (dmix: 48000 Hz),
// converted to 44100 Hz, stereo,
// 16-bit) until SIGTERM or SIGINT, into OUT.raw, and prints the
// CLOCK_MONOTONIC microseconds at which its first sample was played into the
// loop: each read's time less what it brought and what still waits in the
// device (snd_pcm_delay), the median over the recording. OUT.raw.marks has
// a line per read: samples recorded so far, the delay, the read's time (µs),
// for a recording that lost samples to an overrun on a busy machine.
#include <errno.h>
#include <unistd.h>
#include <alsa/asoundlib.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static volatile sig_atomic_t stop;
static void on_signal(int s) { (void)s; stop = 1; }
static int cmp(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  if (argc != 2) { fprintf(stderr, "usage: record OUT.raw\n"); return 2; }
  snd_pcm_t *pcm;
  int err = snd_pcm_open(&pcm, "plughw:Loopback,1,0", SND_PCM_STREAM_CAPTURE, 0);
  if (err < 0) { fprintf(stderr, "record: %s\n", snd_strerror(err)); return 1; }
  err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 44100, 1, 100000);
  if (err < 0) { fprintf(stderr, "record: %s\n", snd_strerror(err)); return 1; }
  FILE *out = fopen(argv[1], "wb");
  if (!out) { perror(argv[1]); return 1; }
  char marks_path[4096];
  snprintf(marks_path, sizeof marks_path, "%s.marks", argv[1]);
  FILE *marks = fopen(marks_path, "w");
  if (!marks) { perror(marks_path); return 1; }
  // No SA_RESTART: a signal ends the read that waits for sound.
  struct sigaction sa = {0};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGINT, &sa, NULL);
  static int16_t buf[2 * 441];
  size_t cap = 1 << 16, n = 0;
  double *first = malloc(cap * sizeof *first);
  uint64_t total = 0;
  while (!stop) {
    snd_pcm_sframes_t got = snd_pcm_readi(pcm, buf, 441);
    if (got < 0) {
      if (stop) break;
      fprintf(stderr, "record: %s\n", snd_strerror((int)got));
      // snd-aloop's capture side answers EIO while its playing side is
      // between streams (the show's output opening again): start over.
      if (got == -EIO) {
        snd_pcm_drop(pcm);
        if (snd_pcm_prepare(pcm) < 0) return 1;
        usleep(20000);
        continue;
      }
      if (snd_pcm_recover(pcm, (int)got, 1) < 0) return 1;
      continue;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0) delay = 0;
    total += (uint64_t)got;
    if (fwrite(buf, 4, (size_t)got, out) != (size_t)got) { perror(argv[1]); return 1; }
    fprintf(marks, "%llu %ld %.0f\n", (unsigned long long)total, (long)delay,
            ts.tv_sec * 1e6 + ts.tv_nsec / 1e3);
    if (n == cap) first = realloc(first, (cap *= 2) * sizeof *first);
    first[n++] = ts.tv_sec * 1e6 + ts.tv_nsec / 1e3 - (double)(total + (uint64_t)delay) * 1e6 / 44100;
  }
  if (fclose(out)) { perror(argv[1]); return 1; }
  if (fclose(marks)) { perror(marks_path); return 1; }
  if (!n) { fprintf(stderr, "record: nothing recorded\n"); return 1; }
  qsort(first, n, sizeof *first, cmp);
  printf("%.0f %llu\n", first[n / 2], (unsigned long long)total);
  return 0;
}

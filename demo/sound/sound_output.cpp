// The choice of sound output, its start-up line, and the heard position.
#include "sound_output.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "mixer_driver.h"
#include "music_position.h"
#include "kvolib_message.h"
#include "kvolib_platform.h"
#include "playxm.h"
#include "sound_drivers.h"
#include "sound_gaps.h"
#include "sound_position.h"
#include "song_played.h"

uint32_t sound_buffer_ms;
bool sound_on_pipewire;

namespace {

struct output {
  const char *key;   // the KVO_AUDIO value
  const char *name;  // as said at start-up
  MDRIVER *driver;
  bool knows_latency;  // records heard times itself (our drivers)
};

const output kOutputs[] = {
    {"pulse", "PulseAudio", &sound_pulse_driver, true},
    {"alsa", "ALSA", &sound_alsa_driver, true},
    {"sdl", "SDL", &drv_sdl, false},
};
const int kCount = sizeof kOutputs / sizeof kOutputs[0];

int chosen = -1;          // KVO_AUDIO: index into kOutputs, -1 every one in turn
bool off = false;         // KVO_AUDIO=none
long av_offset_us = 0;    // KVO_AV_OFFSET
const output *playing = nullptr;

// libmikmod's SDL driver mixes in SDL's audio thread, as SDL asks for
// blocks; its song position was measured 23-36 ms ahead of what is heard
// (SDL on PulseAudio, the sound tests). SDL tells libmikmod nothing more.
const uint64_t kSdlLatencyUs = 30000;

void parse_offset(void) {
  const char *v = getenv("KVO_AV_OFFSET");
  if (!v || !*v) return;
  char *end = nullptr;
  errno = 0;
  const long ms = strtol(v, &end, 10);
  if (*end != '\0' || errno != 0 || ms < -10000 || ms > 10000)
    kvo_die(2, "KVO_AV_OFFSET \"%s\" is not a whole number of milliseconds from -10000 to 10000",
            v);
  av_offset_us = ms * 1000;
}

void parse_audio(void) {
  const char *v = getenv("KVO_AUDIO");
  if (!v || !*v) return;
  if (strcmp(v, "none") == 0) {
    off = true;
    return;
  }
  for (int i = 0; i < kCount; i++)
    if (strcmp(v, kOutputs[i].key) == 0) chosen = i;
  if (chosen < 0) kvo_die(2, "KVO_AUDIO \"%s\" is not one of pulse, alsa, sdl, none", v);
}

// The termination signals and the main thread's mask, as they were before a
// driver started: SDL installs handlers of its own for SIGINT and SIGTERM
// (turning them into events nobody reads), and a driver may start threads
// or change the mask. Put back after each attempt, so that whatever the
// driver, the signals do what they did before.
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct saved_signals {
  struct sigaction actions[kSignalCount];
  sigset_t mask;
  void save() {
    for (int i = 0; i < kSignalCount; i++) sigaction(kSignals[i], nullptr, &actions[i]);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  }
  void restore() const {
    for (int i = 0; i < kSignalCount; i++) sigaction(kSignals[i], &actions[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  }
};

// One attempt, with standard error sent to /dev/null for the call: the audio
// libraries under the drivers print their own complaints when they find no
// device, and the music says what happened in its own words.
bool try_output(const output &o) {
  if (!mixer_choose(o.driver)) return false;
  // libmikmod's SDL driver takes the mode as it finds it; ours set it again.
  mixer_format();
  sound_buffer_ms = 0;

  saved_signals signals;
  signals.save();
  fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  char params[] = "";
  const bool ok = MikMod_Init(params) == 0;
  fflush(stderr);
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (null >= 0) close(null);
  signals.restore();
  return ok;
}

uint64_t last_call_us;
double frame_us = 0;  // the frames' mean interval, smoothed

}  // namespace

void sound_output_setup(void) {
  parse_audio();
  parse_offset();
  // SDL's documented switch: leave the process's signals alone.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
}

void sound_output_prepare(void) {
  if (off) return;
  const int first = chosen >= 0 ? chosen : 0;
  if (kOutputs[first].driver == &sound_pulse_driver) sound_pulse_open_ahead();
}

void sound_output_forget(void) { sound_pulse_forget_ahead(); }

sound_start_result sound_output_start(void) {
  if (off) {
    kvo_say("sound: none (KVO_AUDIO=none); the song plays silently, in time");
    return SOUND_OFF;
  }
  for (int i = 0; i < kCount && !playing; i++) {
    if (chosen >= 0 && chosen != i) continue;
    if (try_output(kOutputs[i])) playing = &kOutputs[i];
  }
  sound_pulse_forget_ahead();  // opened and not taken: KVO_AUDIO chose another
  if (!playing) return SOUND_FAILED;
  const char *name = playing->driver == &sound_pulse_driver && sound_on_pipewire
                         ? "PulseAudio on PipeWire"
                         : playing->name;
  if (sound_buffer_ms)
    kvo_say("sound: %s, %u Hz %s, %u ms buffer", name, (unsigned)md_mixfreq,
            (md_mode & DMODE_STEREO) ? "stereo" : "mono", (unsigned)sound_buffer_ms);
  else
    kvo_say("sound: %s, %u Hz %s", name, (unsigned)md_mixfreq,
            (md_mode & DMODE_STEREO) ? "stereo" : "mono");
  return SOUND_PLAYING;
}

void sound_output_show_position(int mixed_track, int mixed_row, int *track, int *row) {
  *track = mixed_track;
  *row = mixed_row;
  if (!playing) return;
  const uint64_t now = sound_now_us();
  if (!playing->knows_latency) sound_position_at(now + kSdlLatencyUs, mixed_track, mixed_row);
  // The position read now reaches the picture at a later frame: the next
  // logic tic (every kvo_ticsize ms) that a frame runs. On average that is
  // one frame and half a tic from now. Measured through a PulseAudio null
  // sink's monitor, the picture came a further 8 ms late on average (the
  // sound tests), which kLeadUs makes up.
  if (last_call_us) {
    const double interval = (double)(now - last_call_us);
    frame_us = frame_us == 0 ? interval : frame_us + (interval - frame_us) / 16;
    if (frame_us > 100000) frame_us = 100000;
  }
  last_call_us = now;
  const int64_t kLeadUs = 8000, kPipeWireUs = -9000;
  const int64_t ahead = (int64_t)frame_us + (int64_t)kvo_ticsize * 500 + kLeadUs +
                        (sound_on_pipewire ? kPipeWireUs : 0) - av_offset_us;
  const int64_t when = (int64_t)now + ahead;
  sound_position_heard(when < 0 ? 0 : (uint64_t)when, track, row);
}

void sound_mix_reset(void) {
  sound_position_reset();
  sound_gaps_reset();
}

void sound_mix(int16_t *out, uint32_t frames, uint64_t now_us, uint64_t first_heard_us) {
  std::string line;
  const uint64_t gap_us =
      sound_gaps_written(now_us, first_heard_us, (uint64_t)frames * 1000000u / kSoundRate, &line);
  if (gap_us) sound_position_delay(now_us, gap_us);
  if (!line.empty()) kvo_say("%s", line.c_str());
  // Pieces of 64 frames (1.5 ms): a row's change is placed to within that.
  const uint32_t kPiece = 64;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < kPiece ? frames - done : kPiece;
    if (module)
      sound_position_at(first_heard_us + (uint64_t)done * 1000000u / kSoundRate,
                        songplayedposition(), songplayedrow());
    VC_WriteBytes((SBYTE *)(out + (size_t)done * 2), n * 4);
    done += n;
  }
  if (module)
    sound_position_at(first_heard_us + (uint64_t)frames * 1000000u / kSoundRate,
                      songplayedposition(), songplayedrow());
}

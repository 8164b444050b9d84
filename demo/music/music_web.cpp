// The browser's sound driver: libmikmod's software mixer into emscripten's
// OpenAL, which plays through Web Audio. It keeps a short queue of small
// buffers (kBuffers of kBufferFrames, at most 139 ms ahead of the ear),
// remembers the song position at the start of every buffer it mixes, and
// reads how far the source has played, so that the show can follow the
// position being heard rather than the one being mixed. A hidden page
// pauses the device (the AudioContext) with the picture.
#include "music_web.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include "kvolib_web.h"
#include "mixer_driver.h"
#include "music_drivers.h"
#include "playxm.h"
#include "song_played.h"

extern "C" {
void emscripten_alcDevicePauseSOFT(ALCdevice *device);
void emscripten_alcDeviceResumeSOFT(ALCdevice *device);
}

namespace {

const int kBufferFrames = 1024;  // 23 ms at 44100 Hz
const int kBuffers = 6;
const int kMarks = 64;           // more than the buffers ever queued

ALCdevice *device;
ALCcontext *context;
ALuint source;
ALuint buffers[kBuffers];
ALuint idle[kBuffers];  // buffers not queued
int idle_count;
SWORD pcm[kBufferFrames * 2];

// Buffers ever queued and ever played out; the song position at the start
// of buffer n is marks[n % kMarks].
unsigned long long queued, played;
struct mark_t {
  int track, row;
} marks[kMarks];

bool failed(void) { return alGetError() != AL_NO_ERROR; }

void on_pause(int paused) {
  if (!device) return;
  if (paused)
    emscripten_alcDevicePauseSOFT(device);
  else
    emscripten_alcDeviceResumeSOFT(device);
}

int web_init(void) {
  mixer_format();
  device = alcOpenDevice(nullptr);
  if (!device) {
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  const ALCint attributes[] = {ALC_FREQUENCY, MUSIC_RATE, 0};
  context = alcCreateContext(device, attributes);
  if (!context || !alcMakeContextCurrent(context)) {
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  alGetError();
  alGenBuffers(kBuffers, buffers);
  alGenSources(1, &source);
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  if (failed()) {
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  for (int i = 0; i < kBuffers; i++) idle[i] = buffers[i];
  idle_count = kBuffers;
  kvo_web_add_pause_listener(on_pause);
  return VC_Init();
}

void web_exit(void) {
  VC_Exit();
  if (context) {
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(kBuffers, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    context = nullptr;
  }
  if (device) alcCloseDevice(device);
  device = nullptr;
}

int web_play_start(void) {
  queued = played = 0;
  return VC_PlayStart();
}

void web_update(void) {
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && idle_count < kBuffers) {
    ALuint b;
    alSourceUnqueueBuffers(source, 1, &b);
    if (failed()) break;
    idle[idle_count++] = b;
    played++;
  }
  while (idle_count > 0) {
    const ALuint b = idle[--idle_count];
    mark_t &m = marks[queued % kMarks];
    m.track = module ? songplayedposition() : 0;
    m.row = module ? songplayedrow() : 0;
    VC_WriteBytes((SBYTE *)pcm, sizeof pcm);
    alBufferData(b, AL_FORMAT_STEREO16, pcm, sizeof pcm, MUSIC_RATE);
    alSourceQueueBuffers(source, 1, &b);
    if (failed()) {
      idle[idle_count++] = b;
      break;
    }
    queued++;
  }
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING && !kvo_web_paused()) alSourcePlay(source);
}

// Paused by libmikmod (Player_TogglePause): nothing more is mixed; what is
// queued plays out.
void web_pause(void) {}

}  // namespace

int music_web_heard(int *track, int *row) {
  if (!context || queued == 0) return 0;
  ALint offset = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  unsigned long long n = played + (unsigned long long)(offset > 0 ? offset : 0) / kBufferFrames;
  if (n >= queued) n = queued - 1;  // ran dry: the last buffer was heard
  *track = marks[n % kMarks].track;
  *row = marks[n % kMarks].row;
  return 1;
}

unsigned long long music_web_frames_heard(void) {
  if (!context) return 0;
  ALint offset = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  return played * kBufferFrames + (unsigned long long)(offset > 0 ? offset : 0);
}

// For the page's tests: the sound heard so far and the position the
// picture follows.
extern "C" {
EMSCRIPTEN_KEEPALIVE double music_web_seconds_heard(void) {
  return (double)music_web_frames_heard() / MUSIC_RATE;
}
EMSCRIPTEN_KEEPALIVE int music_web_track(void) { return xmtrack; }
EMSCRIPTEN_KEEPALIVE int music_web_row(void) { return xmrow; }
}

MDRIVER music_web_driver =
    mixer_driver({"kvo web", "kvo Web Audio driver v1.0 (OpenAL)", "kvoweb", web_init, web_exit,
                  web_play_start, web_update, web_pause});

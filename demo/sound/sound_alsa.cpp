// Our ALSA driver (a Pi console, or any "default" device): a non-blocking
// PCM with a short buffer. Each update asks the device how much is still to
// be heard (snd_pcm_delay) and how much room there is (snd_pcm_avail), and
// tops the buffer up, so that it never waits in a write and knows when each
// sample will sound. A run dry (underrun) is said and the device restarted.
#include <alsa/asoundlib.h>

#include <vector>

#include "mixer_driver.h"
#include "sound_drivers.h"
#include "sound_position.h"

namespace {

snd_pcm_t *pcm;
snd_pcm_uframes_t buffer_frames;
std::vector<int16_t> block;

int alsa_init(void) {
  mixer_format();
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    pcm = nullptr;
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kSoundRate, 1,
                         kSoundBufferMs * 1000u) < 0 ||
      snd_pcm_get_params(pcm, &buffer_frames, &period) < 0 || buffer_frames == 0) {
    snd_pcm_close(pcm);
    pcm = nullptr;
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  sound_buffer_ms = (uint32_t)(buffer_frames * 1000u / kSoundRate);
  return VC_Init();
}

void alsa_exit(void) {
  VC_Exit();
  if (pcm) snd_pcm_close(pcm);
  pcm = nullptr;
}

int alsa_play_start(void) {
  sound_mix_reset();
  return VC_PlayStart();
}

void alsa_update(void) {
  const uint64_t now = sound_now_us();
  snd_pcm_sframes_t avail = snd_pcm_avail(pcm);
  if (avail == -EPIPE || avail == -ESTRPIPE) {
    if (snd_pcm_recover(pcm, (int)avail, 1) < 0) return;
    avail = snd_pcm_avail(pcm);
  }
  if (avail <= 0) return;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) delay = 0;
  uint32_t frames = (uint32_t)avail;
  if (frames > buffer_frames) frames = (uint32_t)buffer_frames;
  block.resize((size_t)frames * 2);
  sound_mix(block.data(), frames, now, now + (uint64_t)delay * 1000000u / kSoundRate);
  const snd_pcm_sframes_t written = snd_pcm_writei(pcm, block.data(), frames);
  if (written < 0) {
    snd_pcm_recover(pcm, (int)written, 1);
  }
}

}  // namespace

MDRIVER sound_alsa_driver = mixer_driver(
    {"ALSA", "kvo ALSA driver v1.0", "kvoalsa", alsa_init, alsa_exit, alsa_play_start, alsa_update,
     nullptr});

// Our PulseAudio driver (also PipeWire's pulse server): a playback stream
// with a short buffer on libpulse's threaded main loop. Each update reads
// the stream's latency (what is queued in the stream and in the sink, from
// the server's timing reports, interpolated between them, so the read never
// waits) and tops the buffer up; the frame loop never waits on the server,
// and the time at which each written sample will be heard is known.
#include <pulse/pulseaudio.h>
#include <string.h>

#include <thread>
#include <vector>

#include "mixer_driver.h"
#include "sound_drivers.h"
#include "sound_position.h"

namespace {

pa_threaded_mainloop *loop;
pa_context *context;
pa_stream *stream;
std::vector<int16_t> block;

bool server_answered;

void on_context_state(pa_context *, void *) { pa_threaded_mainloop_signal(loop, 0); }

void on_server_info(pa_context *, const pa_server_info *info, void *) {
  if (info && info->server_name && strstr(info->server_name, "PipeWire")) sound_on_pipewire = true;
  server_answered = true;
  pa_threaded_mainloop_signal(loop, 0);
}
void on_stream_state(pa_stream *, void *) { pa_threaded_mainloop_signal(loop, 0); }

void close_all(void) {
  if (!loop) return;
  pa_threaded_mainloop_stop(loop);
  if (stream) pa_stream_unref(stream);
  if (context) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_threaded_mainloop_free(loop);
  loop = nullptr;
  context = nullptr;
  stream = nullptr;
}

// Connects and opens the stream; false when the server or stream fails.
// Called with the loop locked.
bool open_stream(void) {
  pa_context_set_state_callback(context, on_context_state, nullptr);
  // No server started on our behalf: a machine without one plays elsewhere.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  for (;;) {
    const pa_context_state_t s = pa_context_get_state(context);
    if (s == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(s)) return false;
    pa_threaded_mainloop_wait(loop);
  }
  // Which server answers: PipeWire's pulse server times the stream a little
  // differently (sound_drivers.h).
  server_answered = false;
  pa_operation *op = pa_context_get_server_info(context, on_server_info, nullptr);
  if (op) {
    while (!server_answered && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
      pa_threaded_mainloop_wait(loop);
    pa_operation_unref(op);
  }
  pa_sample_spec sample_format;
  sample_format.format = PA_SAMPLE_S16NE;
  sample_format.rate = kSoundRate;
  sample_format.channels = 2;
  stream = pa_stream_new(context, "music", &sample_format, nullptr);
  if (!stream) return false;
  pa_stream_set_state_callback(stream, on_stream_state, nullptr);
  pa_buffer_attr attr;
  attr.maxlength = (uint32_t)-1;
  attr.tlength = (uint32_t)pa_usec_to_bytes(kSoundBufferMs * 1000ull, &sample_format);
  // The server's own start threshold: after running dry the stream waits
  // for a buffer's worth again rather than skipping what comes late.
  attr.prebuf = (uint32_t)-1;
  attr.minreq = (uint32_t)-1;
  attr.fragsize = (uint32_t)-1;
  const pa_stream_flags_t flags = (pa_stream_flags_t)(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) return false;
  for (;;) {
    const pa_stream_state_t s = pa_stream_get_state(stream);
    if (s == PA_STREAM_READY) return true;
    if (!PA_STREAM_IS_GOOD(s)) return false;
    pa_threaded_mainloop_wait(loop);
  }
}

// The loop, the connection and the stream; false when any fails (what was
// made is left for close_all).
bool open_all(void) {
  loop = pa_threaded_mainloop_new();
  if (!loop) return false;
  context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kvodemo");
  bool ok = context && pa_threaded_mainloop_start(loop) >= 0;
  if (ok) {
    pa_threaded_mainloop_lock(loop);
    ok = open_stream();
    pa_threaded_mainloop_unlock(loop);
  }
  return ok;
}

// The opening started ahead (sound_pulse_open_ahead), until pulse_init
// takes it. Never destroyed unjoined: a program that ends before the music
// starts (exit from a failed start-up) must not have a joinable std::thread
// destroyed under it, which would abort it.
std::thread *opener;
bool opened_ahead, opened_ok;

void join_opener(void) {
  opener->join();
  delete opener;
  opener = nullptr;
  opened_ahead = false;
}

int pulse_init(void) {
  mixer_format();
  bool ok;
  if (opened_ahead) {
    join_opener();
    ok = opened_ok;
  } else {
    sound_on_pipewire = false;
    ok = open_all();
  }
  if (!ok) {
    close_all();
    sound_on_pipewire = false;
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  sound_buffer_ms = kSoundBufferMs;
  return VC_Init();
}

void pulse_exit(void) {
  VC_Exit();
  close_all();
}

int pulse_play_start(void) {
  sound_mix_reset();
  return VC_PlayStart();
}

void pulse_update(void) {
  pa_threaded_mainloop_lock(loop);
  pa_usec_t latency = 0;
  int negative = 0;
  // No timing report yet (the stream's very start): nothing is queued.
  if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative) latency = 0;
  const size_t writable = pa_stream_writable_size(stream);
  pa_threaded_mainloop_unlock(loop);
  const uint64_t now = sound_now_us();
  const uint64_t target = kSoundBufferMs * 1000ull;
  if (latency >= target || writable == (size_t)-1) return;
  uint32_t frames = (uint32_t)((target - latency) * kSoundRate / 1000000ull);
  if (frames > writable / 4) frames = (uint32_t)(writable / 4);
  if (frames == 0) return;
  block.resize((size_t)frames * 2);
  sound_mix(block.data(), frames, now, now + latency);
  pa_threaded_mainloop_lock(loop);
  pa_stream_write(stream, block.data(), block.size() * sizeof(int16_t), nullptr, 0,
                  PA_SEEK_RELATIVE);
  pa_threaded_mainloop_unlock(loop);
}

}  // namespace

void sound_pulse_open_ahead(void) {
  if (opened_ahead || loop) return;
  sound_on_pipewire = false;
  opened_ahead = true;
  opener = new std::thread([] { opened_ok = open_all(); });
}

void sound_pulse_forget_ahead(void) {
  if (!opened_ahead) return;
  join_opener();
  close_all();
  sound_on_pipewire = false;
}

MDRIVER sound_pulse_driver =
    mixer_driver({"PulseAudio", "kvo PulseAudio driver v1.0", "kvopulse", pulse_init, pulse_exit,
                  pulse_play_start, pulse_update, nullptr});

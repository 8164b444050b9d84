// Read-back, the frame queue and its writers, and their failures.
#include "capture_frames.h"

#include <memory>

#include "capture_failure.h"
#include "capture_png.h"
#include "capture_queue.h"
#include "capture_video.h"
#include "kvolib.h"
#include "kvolib_hooks.h"

static std::string dir;
static int png_threads = 1;
static bool video;
static std::unique_ptr<CaptureQueue> queue;

void capture_frames_setup(const std::string &folder, int threads) {
  dir = folder;
  png_threads = threads;
}

// The writers start with the first frame, which gives the size.
static void start(int width, int height) {
  video = capture_video_start(width, height);
  if (video) {
    // One writer keeps the stream in order; three buffers let the next
    // frame be drawn while one is converted and another waits.
    queue.reset(new CaptureQueue(1, 3, capture_video_write));
  } else {
    const std::string folder = dir;
    queue.reset(new CaptureQueue(png_threads, png_threads + 2, [folder](CaptureFrame &f) {
      return capture_png_write(f, folder);
    }));
  }
  if (queue->writers() == 0) capture_failed("cannot start a thread to write the frames");
}

// A writer failed: once every writer has stopped, the earliest frame that
// failed says why.
[[noreturn]] static void failed(void) {
  const CaptureQueueFailure f = queue->finish();
  if (video) capture_video_failed(f.frame);
  capture_failed(f.what);
}

void capture_frames_add(uint64_t n) {
  const int w = kvo_screen_width, h = kvo_screen_height;
  if (!queue) start(w, h);
  CaptureFrame *f = queue->failed() ? nullptr : queue->take();
  if (!f) failed();
  f->number = n;
  f->width = w;
  f->height = h;
  f->pixels.resize((size_t)w * (size_t)h * 4);
  // The film takes either order; PNG frames are RGBA.
  int bgra = 0;
  const int read = video ? kvo_platform_read_pixels_bottom_up_native(f->pixels.data(), &bgra)
                         : kvo_platform_read_pixels_bottom_up(f->pixels.data());
  f->bgra = bgra != 0;
  if (read != 0)
    capture_failed("cannot read frame " + std::to_string(n) + " back from the window");
  queue->hand_over(f);
}

void capture_frames_finish(void) {
  if (!queue) return;
  if (queue->finish().frame != 0) failed();
  queue.reset();
}

void capture_frames_abandon(void) {
  if (queue) {
    queue->cancel();
    capture_video_kill();  // a writer blocked on the pipe returns
    queue->finish();
    queue.reset();
  }
  capture_video_abandon();
}

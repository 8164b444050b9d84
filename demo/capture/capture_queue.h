// The frames of a recording on their way to the files: a bounded set of
// frame buffers and a pool of writer threads. The render loop fills a free
// buffer (the read-back goes straight into it), hands it over and goes on
// with the next frame while a writer converts and writes this one; it waits
// only when every buffer is still in flight. Writers take frames in the
// order they were handed over, so one writer keeps a stream in order, and
// several write independent files side by side.
#ifndef DEMO_CAPTURE_QUEUE_H
#define DEMO_CAPTURE_QUEUE_H

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One frame: its pixels as read back (bottom row first; its writer
// may change them) and room for what a writer makes of them, kept from
// frame to frame.
struct CaptureFrame {
  uint64_t number = 0;  // from 1
  int width = 0, height = 0;
  bool bgra = false;  // pixels in BGRA order (as the GL reads them), not RGBA
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> scratch;
};

// What became of the earliest frame that could not be written.
struct CaptureQueueFailure {
  uint64_t frame = 0;  // 0: every frame was written
  std::string what;    // the writer's one line
};

// Writes one frame; returns "" or what went wrong, in one line. Runs on a
// writer thread, never on the render loop's.
typedef std::function<std::string(CaptureFrame &frame)> CaptureWriter;

class CaptureQueue {
 public:
  // `writers` threads (at least 1) and `frames` buffers (at least writers
  // + 1, so that one can be filled while each writer has one). The threads
  // take no signal: signals stay with the render loop's thread.
  CaptureQueue(int writers, int frames, CaptureWriter write);
  ~CaptureQueue();  // finish()
  CaptureQueue(const CaptureQueue &) = delete;
  CaptureQueue &operator=(const CaptureQueue &) = delete;

  // The threads running: fewer than asked only when the system would not
  // start more (0: none; what is handed over then fails at finish()).
  int writers() const;

  // A free buffer to fill, waiting while all are in flight; nullptr once a
  // frame has failed (the queue takes no more).
  CaptureFrame *take();
  // Hands a buffer from take() over to the writers.
  void hand_over(CaptureFrame *frame);
  // True once a writer has failed.
  bool failed();
  // Frames handed over and not written yet are dropped (a recording that
  // is being abandoned); a frame being written is finished.
  void cancel();
  // Waits until every frame handed over has been written (or dropped after
  // a failure) and ends the threads. Returns the failure of the earliest
  // frame that failed. Once finished, take() returns nullptr.
  CaptureQueueFailure finish();

 private:
  void run();

  CaptureWriter write_;
  std::vector<CaptureFrame> frames_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_, freed_;
  std::vector<CaptureFrame *> free_;
  std::deque<CaptureFrame *> pending_;
  bool stopping_ = false, cancelled_ = false, finished_ = false;
  CaptureQueueFailure failure_;
};

#endif

// The frame buffers and the writer threads of a recording.
#include "capture_queue.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

CaptureQueue::CaptureQueue(int writers, int frames, CaptureWriter write)
    : write_(std::move(write)), frames_((size_t)(frames > writers ? frames : writers + 1)) {
  for (CaptureFrame &f : frames_) free_.push_back(&f);
  // A thread starts with its maker's signal mask: the writers block the
  // signals that stop the show, so that the render loop's thread takes
  // them and no write of a writer is cut short. Faults stay open, for the
  // sanitizers' reports.
  sigset_t all, old;
  sigfillset(&all);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, s);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    for (int i = 0; i < (writers > 0 ? writers : 1); i++) threads_.emplace_back([this] { run(); });
  } catch (const std::system_error &) {
    // As many as could be made; writers() tells.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

CaptureQueue::~CaptureQueue() { finish(); }

int CaptureQueue::writers() const { return (int)threads_.size(); }

CaptureFrame *CaptureQueue::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty() || failure_.frame != 0 || finished_; });
  if (failure_.frame != 0 || finished_) return nullptr;
  CaptureFrame *f = free_.back();
  free_.pop_back();
  return f;
}

void CaptureQueue::hand_over(CaptureFrame *frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(frame);
  }
  work_.notify_one();
}

bool CaptureQueue::failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_.frame != 0;
}

void CaptureQueue::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
}

CaptureQueueFailure CaptureQueue::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread &t : threads_) t.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a writer (none could be started) nothing handed over was
  // written: that is a failure too, of the first such frame.
  if (!pending_.empty() && failure_.frame == 0 && !cancelled_)
    failure_ = {pending_.front()->number, "no writer thread"};
  for (CaptureFrame *f : pending_) free_.push_back(f);
  pending_.clear();
  finished_ = true;
  freed_.notify_all();
  return failure_;
}

void CaptureQueue::run() {
  for (;;) {
    CaptureFrame *f = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return !pending_.empty() || stopping_; });
      if (pending_.empty()) return;  // stopping, and every frame taken
      f = pending_.front();
      pending_.pop_front();
      // Every frame still waiting comes after one that failed or after the
      // recording was abandoned: it is dropped unwritten.
      if (failure_.frame != 0 || cancelled_) {
        free_.push_back(f);
        freed_.notify_all();
        continue;
      }
    }
    std::string what = write_(*f);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!what.empty() && (failure_.frame == 0 || f->number < failure_.frame))
      failure_ = {f->number, std::move(what)};
    free_.push_back(f);
    freed_.notify_all();
  }
}

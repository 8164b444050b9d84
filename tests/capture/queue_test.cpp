// The frame queue: frames reach the writers in the order handed over, the
// render loop waits only when every buffer is in flight, and a writer's
// failure stops the queue and names the earliest frame that failed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture_queue.h"
#include "support/time_bound.h"

namespace {

// Hands over frames 1..n (or until take() refuses); the last number handed.
uint64_t HandOver(CaptureQueue &q, uint64_t n) {
  for (uint64_t i = 1; i <= n; i++) {
    CaptureFrame *f = q.take();
    if (!f) return i - 1;
    f->number = i;
    q.hand_over(f);
  }
  return n;
}

// A gate a writer waits at until the test opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    c_.notify_all();
  }
  // False when not opened within a minute (a fault: the test fails, not hangs).
  bool Wait() {
    std::unique_lock<std::mutex> l(m_);
    return c_.wait_for(l, std::chrono::seconds(60), [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable c_;
  bool open_ = false;
};

TEST(CaptureQueue, OneWriterTakesTheFramesInTheOrderHandedOver) {
  std::vector<uint64_t> seen;  // one writer: no lock needed beyond the queue's
  CaptureQueue q(1, 3, [&](CaptureFrame &f) {
    seen.push_back(f.number);
    return std::string();
  });
  ASSERT_EQ(q.writers(), 1);
  EXPECT_EQ(HandOver(q, 500), 500u);
  EXPECT_EQ(q.finish().frame, 0u);
  ASSERT_EQ(seen.size(), 500u);
  for (size_t i = 0; i < seen.size(); i++) ASSERT_EQ(seen[i], i + 1);
  EXPECT_EQ(q.take(), nullptr) << "a finished queue takes no more";
}

TEST(CaptureQueue, SeveralWritersWriteEveryFrameOnceWithNoBufferSharedInFlight) {
  std::mutex m;
  std::multiset<uint64_t> seen;
  std::set<const CaptureFrame *> busy;
  bool shared = false;
  CaptureQueue q(4, 6, [&](CaptureFrame &f) {
    {
      std::lock_guard<std::mutex> l(m);
      shared |= !busy.insert(&f).second;
      seen.insert(f.number);
    }
    usleep(100);
    std::lock_guard<std::mutex> l(m);
    busy.erase(&f);
    return std::string();
  });
  ASSERT_EQ(q.writers(), 4);
  EXPECT_EQ(HandOver(q, 400), 400u);
  EXPECT_EQ(q.finish().frame, 0u);
  EXPECT_FALSE(shared);
  ASSERT_EQ(seen.size(), 400u);
  uint64_t want = 1;
  for (uint64_t n : seen) ASSERT_EQ(n, want++);
}

// Three buffers, the one writer held at its first frame: two more can be
// filled, the next take() waits until the writer lets one go.
TEST(CaptureQueue, TakeWaitsWhileEveryBufferIsInFlight) {
  Gate gate;
  std::atomic<int> written{0};
  CaptureQueue q(1, 3, [&](CaptureFrame &) {
    if (!gate.Wait()) return std::string("gate never opened");
    written++;
    return std::string();
  });
  EXPECT_EQ(HandOver(q, 3), 3u);
  std::atomic<bool> got{false};
  std::thread taker([&] {
    CaptureFrame *f = q.take();
    got = f != nullptr;
    if (f) {
      f->number = 4;
      q.hand_over(f);
    }
  });
  usleep(200000);  // long enough for a take() that does not wait to return
  EXPECT_FALSE(got) << "a fourth buffer was handed out with three in flight";
  EXPECT_EQ(written, 0);
  gate.Open();
  taker.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(q.finish().frame, 0u);
  EXPECT_EQ(written, 4);
}

// Waits (to a generous bound: a fault fails the test, never hangs it)
// until the queue has taken in a failure.
bool WaitForFailure(CaptureQueue &q) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(kvo_test::HangSeconds(60));
  while (!q.failed()) {
    if (std::chrono::steady_clock::now() > until) return false;
    usleep(1000);
  }
  return true;
}

// Five writers, seven buffers, frames 1..7 handed over. The fifth writer
// fails frame 5 once all seven are in; the writers of frames 1 to 4 are
// held until the queue has taken in that failure, and then frame 3 fails
// too. Frames 6 and 7 can only be taken by a writer after the failure,
// however the threads are scheduled: they are dropped unwritten, the
// producer is refused any further buffer, and what is reported is frame 3,
// as a run on one thread would have it.
TEST(CaptureQueue, AFailedWriteStopsTheQueueAndTheEarliestFailureIsReported) {
  Gate all_handed_over;
  std::mutex m;
  std::set<uint64_t> written;
  CaptureQueue *queue = nullptr;
  CaptureQueue q(5, 7, [&](CaptureFrame &f) {
    if (f.number == 5)
      return std::string(all_handed_over.Wait() ? "cannot write frame 5" : "never handed over");
    if (f.number < 5 && !WaitForFailure(*queue)) return std::string("frame 5 never failed");
    if (f.number == 3) return std::string("cannot write frame 3");
    std::lock_guard<std::mutex> l(m);
    written.insert(f.number);
    return std::string();
  });
  queue = &q;
  ASSERT_EQ(q.writers(), 5);
  EXPECT_EQ(HandOver(q, 7), 7u);
  all_handed_over.Open();
  ASSERT_TRUE(WaitForFailure(q));
  EXPECT_EQ(q.take(), nullptr) << "a buffer handed out after the failure";
  const CaptureQueueFailure failure = q.finish();
  EXPECT_EQ(failure.frame, 3u);
  EXPECT_EQ(failure.what, "cannot write frame 3");
  EXPECT_EQ(written, (std::set<uint64_t>{1, 2, 4})) << "frames waiting at the failure were written";
}

// Abandoned: the frame being written is finished, those waiting are not.
TEST(CaptureQueue, CancelDropsTheFramesNotYetTaken) {
  Gate started, gate;
  std::vector<uint64_t> seen;
  CaptureQueue q(1, 4, [&](CaptureFrame &f) {
    seen.push_back(f.number);
    started.Open();
    if (!gate.Wait()) return std::string("gate never opened");
    return std::string();
  });
  EXPECT_EQ(HandOver(q, 4), 4u);
  ASSERT_TRUE(started.Wait());
  q.cancel();
  gate.Open();
  EXPECT_EQ(q.finish().frame, 0u);
  EXPECT_EQ(seen, std::vector<uint64_t>{1});
}

}  // namespace

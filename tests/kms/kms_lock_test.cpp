// The console display's lock, in a folder of the test's own: a lock that
// another process holds refuses with the holder named; a free one is taken
// and says who holds it; a look alone leaves it free.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "kms_lock.h"
#include "kvolib_message.h"

namespace {

struct temp_dir {
  std::string path;
  temp_dir() {
    char t[] = "/tmp/kms-lock-XXXXXX";
    path = mkdtemp(t) ? t : "";
  }
  ~temp_dir() {
    unlink((path + "/kvolib-kms.lock").c_str());
    rmdir(path.c_str());
  }
};

// Holds the lock file through a descriptor of its own, as another process would.
int hold_as_other(const std::string &dir, const char *text) {
  int fd = open((dir + "/kvolib-kms.lock").c_str(), O_RDWR | O_CREAT, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(ftruncate(fd, 0), 0);
  EXPECT_EQ(write(fd, text, strlen(text)), (ssize_t)strlen(text));
  return fd;
}

std::string contents(const std::string &dir) {
  char text[128] = {0};
  int fd = open((dir + "/kvolib-kms.lock").c_str(), O_RDONLY);
  if (fd < 0) return "";
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, (size_t)n) : "";
}

TEST(KmsLock, HeldByAnotherIsRefusedWithItsName) {
  temp_dir d;
  ASSERT_FALSE(d.path.empty());
  struct { const char *text, *holder; } cases[] = {
      {"4242 kvodemo\n", "kvodemo, pid 4242"},
      {"4242\n", "pid 4242"},
      {"", "pid unknown"},
      {"garbage", "pid unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int other = hold_as_other(d.path, c.text);
    std::string holder;
    EXPECT_EQ(kms_lock_take(d.path, &holder, false), KMS_LOCK_HELD);
    EXPECT_EQ(holder, c.holder);
    EXPECT_EQ(kms_lock_take(d.path, &holder), KMS_LOCK_HELD);
    EXPECT_EQ(holder, c.holder);
    close(other);
  }
  EXPECT_EQ(kms_msg_lock_held(d.path + "/kvolib-kms.lock", "kvodemo, pid 4242"),
            "another program already shows on the console display (kvodemo, pid 4242; lock " +
                d.path + "/kvolib-kms.lock)");
}

TEST(KmsLock, ALookLeavesItFreeATakeKeepsItAndNamesTheTaker) {
  temp_dir d;
  ASSERT_FALSE(d.path.empty());
  std::string holder;
  ASSERT_EQ(kms_lock_take(d.path, &holder, false), KMS_LOCK_TAKEN);
  int other = hold_as_other(d.path, "1 x\n");  // free after the look
  close(other);

  ASSERT_EQ(kms_lock_take(d.path, &holder), KMS_LOCK_TAKEN);
  EXPECT_EQ(contents(d.path), std::to_string(getpid()) + " " + kvo_program_name() + "\n");
  EXPECT_EQ(kms_lock_take(d.path, &holder), KMS_LOCK_TAKEN);  // this process again
  int fd = open((d.path + "/kvolib-kms.lock").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);  // still held by the take
  close(fd);
}

// A layer that did not start lets go, so that a show started next is not
// refused in its name.
TEST(KmsLock, ReleasedWhenTheLayerDoesNotStart) {
  temp_dir d;
  ASSERT_FALSE(d.path.empty());
  std::string holder;
  ASSERT_EQ(kms_lock_take(d.path, &holder), KMS_LOCK_TAKEN);
  kms_lock_release_all();
  int fd = open((d.path + "/kvolib-kms.lock").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST(KmsLock, NoFolderIsNoLock) {
  std::string holder;
  EXPECT_EQ(kms_lock_take("/nonexistent/kms-lock", &holder), KMS_LOCK_NONE);
}

}  // namespace

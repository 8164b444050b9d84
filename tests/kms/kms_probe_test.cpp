// The kernel-talking side of the kms layer, as far as a machine without a
// DRM device can show it: the directory scan, files that are not DRM
// devices, and the layer's probe and creation when /dev/dri is missing.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kms_probe.h"
#include "support/files.h"
#include "kms_select.h"
#include "kvolib_message.h"
#include "window_layer.h"

// Checks how card nodes are found, opened, described and closed, with plain files and folders in a
// scratch directory in place of DRM devices. kms_probe_devices fills two lists in step, a
// description and a descriptor for each card; kms_close_devices then closes the descriptors but
// for one, and kms_choose turns the descriptions into a message. The layer's own entry points,
// declared here, are tried only where /dev/dri is absent.
const kvo_window_ops *kvo_layer_kms_create(void);
int kvo_layer_kms_usable(void);

namespace {

bool have_dri() { return access("/dev/dri", F_OK) == 0; }

class KmsProbeDir : public ::testing::Test {
 protected:
  // With an empty path the helpers below would create their files in the root folder.
  void SetUp() override { ASSERT_FALSE(dir.empty()); }
  void file(const char *name) {
    std::string p = dir + "/" + name;
    int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  void folder(const char *name) {
    std::string p = dir + "/" + name;
    ASSERT_EQ(mkdir(p.c_str(), 0777), 0);
  }
  kvo_test::TempDir scratch{"kvo-kms-probe"};  // removed with all it holds
  // Must stay declared after scratch, since members are initialised in the order they are
  // declared.
  const std::string dir = scratch.path();
};

TEST_F(KmsProbeDir, CardNodesInNumericOrderAndNoneIsADisplay) {
  // As text card10 sorts before card2, so this set tells numeric order from text order; the render
  // and control nodes must be left out.
  for (const char *n : {"card10", "card2", "card1", "renderD128", "controlD64"}) file(n);
  std::vector<int> fds;
  std::vector<kms_device_t> devs = kms_probe_devices(dir.c_str(), &fds);
  ASSERT_EQ(devs.size(), 3u);
  ASSERT_EQ(fds.size(), 3u);
  EXPECT_EQ(devs[0].path, dir + "/card1");
  EXPECT_EQ(devs[1].path, dir + "/card2");
  EXPECT_EQ(devs[2].path, dir + "/card10");
  for (size_t i = 0; i < devs.size(); i++) {
    EXPECT_EQ(devs[i].open_errno, 0);
    EXPECT_GE(fds[i], 0);
    EXPECT_FALSE(devs[i].has_kms) << "a plain file has no mode-setting resources";
    EXPECT_FALSE(devs[i].master);
  }
  // Keeping -1 keeps none. The list still holds the old numbers, which lets fcntl show that each
  // is closed.
  kms_close_devices(fds, -1);
  for (int fd : fds) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed";
  kms_choice_t c = kms_choose(devs);
  EXPECT_EQ(c.failure, KMS_NO_DISPLAY);
  EXPECT_EQ(c.message, "no display connected (no screen on " + dir + "/card1, " + dir + "/card2, " +
                           dir + "/card10)");
}

TEST_F(KmsProbeDir, ADeviceThatWillNotOpenIsNamed) {
  // Opening a folder for writing fails with EISDIR even for root, whom file permissions would not
  // stop. The failed card keeps its place in both lists, with -1 as its descriptor.
  folder("card0");
  std::vector<int> fds;
  std::vector<kms_device_t> devs = kms_probe_devices(dir.c_str(), &fds);
  ASSERT_EQ(devs.size(), 1u);
  EXPECT_EQ(devs[0].open_errno, EISDIR);
  EXPECT_EQ(fds[0], -1);
  EXPECT_EQ(kms_choose(devs).message, "cannot open " + dir + "/card0: Is a folder");
}

TEST_F(KmsProbeDir, KeepsOnlyTheChosenDescriptor) {
  file("card0");
  file("card1");
  std::vector<int> fds;
  kms_probe_devices(dir.c_str(), &fds);
  ASSERT_EQ(fds.size(), 2u);
  kms_close_devices(fds, fds[1]);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  EXPECT_NE(fcntl(fds[1], F_GETFD), -1);
  // The kept descriptor is the caller's to close.
  close(fds[1]);
}

TEST(KmsProbe, MissingDirectoryIsNoDevice) {
  // Starts with a stale entry, to show that the list is emptied even when there is nothing to
  // scan.
  std::vector<int> fds{7};
  EXPECT_TRUE(kms_probe_devices("/nonexistent/dri", &fds).empty());
  EXPECT_TRUE(fds.empty());
}

TEST(KmsLayer, WithoutDevDriNotUsableAndCreateSaysNoDisplay) {
  if (have_dri()) GTEST_SKIP() << "this machine has /dev/dri";
  EXPECT_EQ(kvo_layer_kms_usable(), 0);
  testing::internal::CaptureStderr();
  const kvo_window_ops *ops = kvo_layer_kms_create();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ops, nullptr);
  EXPECT_EQ(err, std::string(kvo_program_name()) + ": no display connected (no DRM device in /dev/dri)\n");
}

}  // namespace

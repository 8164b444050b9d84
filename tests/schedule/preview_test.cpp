// The author's tools in the application: the scene due at a position, a
// scene entered as the show has it there, the keys' actions, the keys
// taken from the platform's queue, and the way a reload goes.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "demo.h"
#include "kvolib.h"
#include "preview.h"
#include "scene_reload.h"
#include "scene_stubs.h"
#include "support/files.h"

namespace {

void Reset() {
  currentscene = -1;
  lasttrack = -2;
  sound = 1;
  xmtrack = 0;
  xmrow = 0;
  kvo_sprites = 0;
  scene_calls.clear();
  while (kvo_platform_next_key() != KVO_KEY_NONE) {
  }
  kvo_platform_hold_tics(0);
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
};

TEST_F(PreviewTest, TheSceneDueAtAPositionIsTheLastRowAtOrBeforeIt) {
  const struct {
    int position;
    const char *due;
  } cases[] = {{-1, nullptr}, {0, "black"}, {2, "jojo"},   {3, "jojo"},  {4, "jojo"},
               {5, "knock"},  {10, "lead2"}, {13, "cred3"}, {16, "beat2"}, {19, "hal1"},
               {20, "hal2"},  {500, "hal2"}};
  for (const auto &c : cases) {
    const char *due = schedule_due_at(c.position);
    if (c.due) {
      ASSERT_NE(due, nullptr) << c.position;
      EXPECT_STREQ(due, c.due) << c.position;
    } else {
      EXPECT_EQ(due, nullptr) << c.position;
    }
  }
}

// Every scene before is entered at its own position's first row, in the
// show's order, then the one due; the position is left as it was and the
// schedule goes on from there.
TEST_F(PreviewTest, EnteringAtAPositionRunsTheScenesBeforeAsTheShowDoes) {
  xmtrack = 14;
  xmrow = 37;
  schedule_enter_at(14);
  std::vector<std::string> created;
  std::vector<std::pair<int, int>> at;
  for (const SceneCall &c : scene_calls)
    if (c.what == "create") {
      created.push_back(c.scene);
      at.push_back({c.track, c.row});
    }
  EXPECT_EQ(created, (std::vector<std::string>{"black", "fade", "jojo", "knock", "beat1", "beat2",
                                               "beat3", "lead2", "heart", "cred1", "cred3",
                                               "cred2"}));
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {7, 0},
                                                  {8, 0}, {9, 0}, {11, 0}, {12, 0}, {13, 0},
                                                  {14, 0}}));
  EXPECT_STREQ(scenes[currentscene].name, "cred2");
  EXPECT_EQ(xmtrack, 14);
  EXPECT_EQ(xmrow, 37);
  EXPECT_EQ(lasttrack, 14);
  EXPECT_EQ(scenes_without_files, 0);
  scene_calls.clear();
  kvo_application_update();  // the same position: no switch
  EXPECT_TRUE(Created().empty());
  xmtrack = 15;
  kvo_application_update();
  EXPECT_EQ(Created(), std::vector<std::string>{"lead1"});
}

TEST_F(PreviewTest, EachKeyHasItsAction) {
  const int kLast = 23;
  const struct {
    int key, position, paused;
    preview_kind kind;
    int to;
  } cases[] = {
      {KVO_KEY_RIGHT, 5, 0, PREVIEW_SEEK, 6},     {KVO_KEY_LEFT, 5, 0, PREVIEW_SEEK, 4},
      {KVO_KEY_LEFT, 0, 0, PREVIEW_SEEK, 0},      {KVO_KEY_RIGHT, kLast, 0, PREVIEW_NOTHING, 0},
      {KVO_KEY_RIGHT, kLast - 1, 1, PREVIEW_SEEK, kLast},
      {KVO_KEY_LEFT, -1, 0, PREVIEW_SEEK, 0},     // before the silent clock's first step
      {' ', 7, 0, PREVIEW_PAUSE, 0},              {' ', 7, 1, PREVIEW_RESUME, 0},
      {'r', 7, 0, PREVIEW_RELOAD, 0},             {'r', 7, 1, PREVIEW_RELOAD, 0},
      {'x', 7, 0, PREVIEW_NOTHING, 0},            {KVO_KEY_UP, 7, 0, PREVIEW_NOTHING, 0},
  };
  for (const auto &c : cases) {
    const preview_state state = {c.position, kLast + 1, c.paused};
    const preview_action a = preview_action_for(c.key, state);
    EXPECT_EQ(a.kind, c.kind) << "key " << c.key << " at " << c.position;
    if (c.kind == PREVIEW_SEEK) {
      EXPECT_EQ(a.position, c.to) << "key " << c.key << " at " << c.position;
    }
  }
}

// Keys as a window reports them: Right jumps the music and enters the next
// position's scene, Space holds music and tics together and lets them go.
TEST_F(PreviewTest, KeysFromThePlatformMoveMusicSceneAndClockTogether) {
  xmtrack = 5;
  schedule_enter_at(5);
  scene_calls.clear();
  kvo_platform_key_pressed(KVO_KEY_RIGHT);
  kvo_platform_key_pressed(' ');
  preview_keys();
  ASSERT_GE(scene_calls.size(), 1u);
  EXPECT_EQ(scene_calls[0].what, "seek");
  EXPECT_EQ(scene_calls[0].scene, "6");
  EXPECT_STREQ(scenes[currentscene].name, "beat1");
  EXPECT_EQ(xmtrack, 6);
  EXPECT_EQ(scene_calls.back().what, "pause");
  EXPECT_EQ(preview_paused(), 1);
  EXPECT_EQ(kvo_platform_tics_held(), 1);
  EXPECT_EQ(kvo_platform_ticready(0), 0);
  scene_calls.clear();
  kvo_platform_key_pressed(KVO_KEY_LEFT);  // paused, the jump still comes
  kvo_platform_key_pressed(' ');
  preview_keys();
  EXPECT_STREQ(scenes[currentscene].name, "knock");
  EXPECT_EQ(scene_calls.back().what, "resume");
  EXPECT_EQ(preview_paused(), 0);
  EXPECT_EQ(kvo_platform_tics_held(), 0);
}

void Touch(const std::string &path, long seconds) {
  ASSERT_TRUE(kvo_test::WriteFile(path, "x"));
  const timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

TEST(SceneReloadTest, ARebuildOnlyWhenTheTextIsNewerAndTheToolIsThere) {
  kvo_test::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string text_dir = tmp.path() + "/text", data = tmp.path() + "/data";
  mkdir(text_dir.c_str(), 0777);
  mkdir(data.c_str(), 0777);
  const std::string dat = data + "/heart.dat", txt = text_dir + "/heart.txt";
  const std::string tool = "/bin/true";
  std::string text;
  EXPECT_EQ(scene_reload_way(nullptr, text_dir, tool, &text), RELOAD_NO_FILE);
  Touch(dat, 2000);
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, tool, &text), RELOAD_AS_IS);  // no text
  Touch(txt, 1000);
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, tool, &text), RELOAD_AS_IS);  // older
  Touch(txt, 3000);
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, tool, &text), RELOAD_REBUILD);
  EXPECT_EQ(text, txt);
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, "", &text), RELOAD_AS_IS);
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, tmp.path() + "/no-tool", &text), RELOAD_AS_IS);
  EXPECT_EQ(scene_reload_way(dat.c_str(), "", tool, &text), RELOAD_AS_IS);
  unlink(dat.c_str());
  EXPECT_EQ(scene_reload_way(dat.c_str(), text_dir, tool, &text), RELOAD_REBUILD);  // no file yet
}

}  // namespace

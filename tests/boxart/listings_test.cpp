// "boxart frames" and "boxart scenes", the listings the scripts read instead
// of keeping tables of their own: against the demo's real atlas table, its
// scene table, the scene files the build makes and what the scenes do.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boxcli.h"
#include "demo.h"
#include "demotileset.h"
#include "fixtures.h"

namespace {

// What "boxart WHAT" printed on standard output, split into tab-separated
// fields line by line; *status is its exit status.
std::vector<std::vector<std::string>> listing(const char *what, int *status) {
  const std::string out = std::string(::testing::TempDir()) + "/listing_" +
                          std::to_string(getpid()) + ".tsv";
  fflush(stdout);
  FILE *saved = fdopen(dup(fileno(stdout)), "w");
  EXPECT_NE(freopen(out.c_str(), "w", stdout), nullptr);
  std::string prog = "boxart", cmd = what;
  char *argv[] = {&prog[0], &cmd[0], nullptr};
  *status = boxart_main(2, argv);
  fflush(stdout);
  dup2(fileno(saved), fileno(stdout));
  fclose(saved);
  std::ifstream f(out);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  remove(out.c_str());
  return rows;
}

TEST(BoxartFrames, ListsEveryRowOfTheAtlasTable) {
  int status = -1;
  const auto rows = listing("frames", &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(rows.size(), 1u + DEMO_TILESET_ROWS);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "name", "x", "y", "width", "height",
                                               "xoffset", "yoffset", "source_width",
                                               "source_height"}));
  std::set<std::string> names;
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    const std::vector<std::string> want = {
        std::to_string(i),
        std::string(f.source_name, strnlen(f.source_name, KVO_NAME_LEN)),
        std::to_string(f.x1),       std::to_string(f.y1),
        std::to_string(f.width),    std::to_string(f.height),
        std::to_string(f.xoffset),  std::to_string(f.yoffset),
        std::to_string(f.source_width), std::to_string(f.source_height)};
    EXPECT_EQ(rows[1 + i], want) << "row " << i;
    names.insert(rows[1 + i].at(1));
  }
  // The scripts key the frames by name: no two rows may share one.
  EXPECT_EQ(names.size(), (size_t)DEMO_TILESET_ROWS);
}

// The scene files the build makes: one for each data/<name>.txt.
std::set<std::string> scene_sources() {
  std::set<std::string> files;
  DIR *d = opendir(KVO_SOURCE_DIR "/data");
  if (!d) return files;
  while (dirent *e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
      files.insert("data/" + n.substr(0, n.size() - 4) + ".dat");
  }
  closedir(d);
  return files;
}

TEST(BoxartScenes, ListsTheSceneTableWithEveryFileOnce) {
  int status = -1;
  const auto rows = listing("scenes", &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(rows.size(), 1u + DEMO_SCENES);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"scene", "file", "bg"}));
  std::set<std::string> files;
  for (int i = 0; i < DEMO_SCENES; i++) {
    ASSERT_EQ(rows[1 + i].size(), 3u) << "row " << i;
    EXPECT_EQ(rows[1 + i][0], scenes[i].name) << "in the scene table's order";
    if (rows[1 + i][1] != "-") {
      EXPECT_TRUE(files.insert(rows[1 + i][1]).second) << rows[1 + i][1];
    }
  }
  // Every scene file the build makes is shown by exactly one scene, and
  // "black" and "hello" show none.
  EXPECT_EQ(files, scene_sources());
  EXPECT_EQ(files.size(), 14u);
  EXPECT_EQ(rows[1][1], "-");
  EXPECT_EQ(rows[3][1], "-");
}

// Each scene, entered as the schedule enters it (empty pool, cleared
// animation, the show's first grey) and run for two seconds of tics, loads
// the listed file and clears to the listed grey.
TEST(BoxartScenes, TheScenesShowWhatIsListed) {
  int status = -1;
  const auto rows = listing("scenes", &status);
  ASSERT_EQ(rows.size(), 1u + DEMO_SCENES);
  char old[4096];
  ASSERT_EQ(getcwd(old, sizeof old), old);
  ASSERT_EQ(chdir(KVO_RUN_DIR), 0);
  for (int i = 0; i < DEMO_SCENES; i++) {
    const std::string &name = rows[1 + i][0], &file = rows[1 + i][1];
    SCOPED_TRACE(name);
    uint32_t in_file = 0;
    if (file != "-") {
      reset_pools({});
      boxart_loadfile(file.c_str());
      in_file = kvo_sprites;
      ASSERT_GT(in_file, 0u) << file << " is missing or empty";
    }
    reset_pools({});
    xmtrack = 0;
    xmrow = 0;
    bg = 0;
    scenes[i].f_create();
    // "knock" loads its file and keeps it hidden until the knocks come.
    EXPECT_EQ(kvo_sprites, name == "knock" ? 0u : in_file);
    for (int t = 0; t < 80; t++) scenes[i].f_update();
    EXPECT_EQ(std::to_string(bg), rows[1 + i][2]);
  }
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace

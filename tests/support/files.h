// Files, folders and text for the tests: whole-file reads and writes, listings, tree
// removal, a scratch folder that removes itself, PATH look-ups, lines.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <string>
#include <vector>

namespace kvo_test {

bool ReadFile(const std::string &path, std::string *bytes);
// Creates or truncates path with bytes; false when any of it failed.
bool WriteFile(const std::string &path, const std::string &bytes);
bool Exists(const std::string &path);  // anything at path, a dangling link too
void RemoveTree(const std::string &path);
// Names in a folder that start with prefix, sorted.
std::vector<std::string> ListDir(const std::string &dir, const std::string &prefix = "");
// Absolute path of an executable regular file on this process's PATH, or "".
std::string FindOnPath(const std::string &program);

// Lines of a text, without an empty last line for a final newline.
std::vector<std::string> Lines(const std::string &text);

// A fresh empty folder under /tmp, named from prefix; removed with all it
// holds when the object goes. path() is "" when it could not be made.
class TempDir {
 public:
  explicit TempDir(const std::string &prefix = "kvo-test");
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kvo_test

#endif

// The set of a recording, written aside and put in place whole.
#include "capture_set.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "capture_failure.h"
#include "capture_folder.h"

static std::string dir;     // DIR as given
static std::string folder;  // the hidden folder, "" when there is none
static bool kept;           // the set could not be put in place: it stays aside

// The fixed names; frames are frame-NNNNNN.png.
static const char *const kFixedNames[] = {"timeline.tsv", "music.wav", "demo.mp4"};
// The encoder's output before the mux, and the earlier set on its way out:
// only ever inside the hidden folder.
static const char kVideoOnly[] = ".video-only.mp4";
static const char kEarlier[] = "earlier";

bool capture_set_name(const std::string &name) {
  for (const char *fixed : kFixedNames)
    if (name == fixed) return true;
  static const char head[] = "frame-", tail[] = ".png";
  const size_t h = sizeof head - 1, t = sizeof tail - 1;
  if (name.size() < h + 6 + t || name.compare(0, h, head) != 0 ||
      name.compare(name.size() - t, t, tail) != 0)
    return false;
  return std::all_of(name.begin() + h, name.end() - t, [](char c) { return c >= '0' && c <= '9'; });
}

const std::string &capture_set_dir(void) { return dir; }

const std::string &capture_set_folder(void) { return folder; }

std::string capture_set_left_as_it_was(void) { return dir + " is left as it was"; }

static bool is_folder(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder that are names of the set and not folders,
// sorted.
static std::vector<std::string> set_files(const std::string &path) {
  std::vector<std::string> names;
  DIR *d = opendir(path.c_str());
  if (!d) return names;
  while (const struct dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (capture_set_name(name) && !is_folder(path + "/" + name)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

static std::string hidden_template(void) { return dir + "/.capture-XXXXXX"; }

namespace {

// The stop signals wait while a step that must not be cut in two runs: the
// check of DIR at the start-up (its folders are made and taken away
// again), the files of a set moving (a set is never half in place).
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

}  // namespace

void capture_set_prepare(const std::string &path) {
  dir = path;
  // Until the show takes the stop signals, a stop ends the process where
  // it stands: held here, it comes once what the check made is gone.
  StopSignalsHeld held;
  capture_make_folder(dir);
  const auto refuse = [](const char *what, const std::string &where, int error) {
    capture_remove_made_folders();
    errno = error;
    capture_cannot(what, where);
  };
  for (const char *name : kFixedNames) {
    const std::string taken = dir + "/" + name;
    if (is_folder(taken)) refuse("replace", taken, EISDIR);
  }
  // A folder that takes the hidden one takes the set. It, and the folders
  // made for DIR, are made again with the first frame, so that a run
  // stopped before leaves nothing.
  std::string probe = hidden_template();
  if (!mkdtemp(&probe[0])) refuse("write in", dir, errno);
  rmdir(probe.c_str());
  capture_remove_made_folders();
}

const std::string &capture_set_begin(void) {
  if (!folder.empty()) return folder;
  capture_make_folder(dir);
  std::string made = hidden_template();
  if (!mkdtemp(&made[0])) capture_write_failed(made, errno);
  folder = made;
  return folder;
}

// Removes the set's files (and the encoder's) from a folder, then the
// folder where that empties it.
static void remove_set_files(const std::string &path) {
  for (const std::string &name : set_files(path)) unlink((path + "/" + name).c_str());
  unlink((path + "/" + kVideoOnly).c_str());
  rmdir(path.c_str());
}

void capture_set_discard(void) {
  if (!folder.empty() && !kept) {
    remove_set_files(folder + "/" + kEarlier);
    remove_set_files(folder);
  }
  folder.clear();
  capture_remove_made_folders();
}

namespace {

// rename(2), with what went wrong in words.
bool move(const std::string &from, const std::string &to, const char *what, std::string *why) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  *why = std::string("cannot ") + what + " " + (what[0] == 'm' ? from : to) + ": " + strerror(errno);
  return false;
}

}  // namespace

bool capture_set_put_in_place(std::string *why) {
  StopSignalsHeld held;
  const std::vector<std::string> earlier = set_files(dir), fresh = set_files(folder);
  const std::string aside = folder + "/" + kEarlier;
  if (!earlier.empty() && mkdir(aside.c_str(), 0700) != 0) {
    *why = "cannot make " + aside + ": " + strerror(errno);
    kept = true;
    return false;
  }
  size_t moved_aside = 0, moved_in = 0;
  bool ok = true;
  for (; ok && moved_aside < earlier.size(); moved_aside++) {
    const std::string &n = earlier[moved_aside];
    ok = move(dir + "/" + n, aside + "/" + n, "move aside", why);
  }
  if (!ok) moved_aside--;
  for (; ok && moved_in < fresh.size(); moved_in++) {
    const std::string &n = fresh[moved_in];
    ok = move(folder + "/" + n, dir + "/" + n, "put in place", why);
  }
  if (!ok) {
    if (moved_in > 0) moved_in--;
    // Back as it was: the new set into the hidden folder, the earlier one
    // into DIR.
    while (moved_in > 0) {
      const std::string &n = fresh[--moved_in];
      rename((dir + "/" + n).c_str(), (folder + "/" + n).c_str());
    }
    while (moved_aside > 0) {
      const std::string &n = earlier[--moved_aside];
      rename((aside + "/" + n).c_str(), (dir + "/" + n).c_str());
    }
    rmdir(aside.c_str());
    kept = true;
    return false;
  }
  remove_set_files(aside);
  remove_set_files(folder);
  folder.clear();
  return true;
}

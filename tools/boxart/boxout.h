// Where the boxart commands write: only a regular file (or a name not yet
// taken), never one of the command's own inputs, and always whole: the new
// file is made beside OUT and renamed over it once it is complete, so that
// a refusal or a failure leaves OUT as it was.
#ifndef TOOLS_BOXART_BOXOUT_H
#define TOOLS_BOXART_BOXOUT_H

#include <functional>
#include <string>
#include <vector>

// An input of the command, as the refusal names it: "the input h.txt",
// "the atlas out.png".
struct boxout_input {
  const char *role;  // "input", "atlas"
  const char *path;
};

// False, with the one line to say in *error, when out is there and is not a
// regular file ("OUT: not a regular file (a FIFO); nothing written") or is
// one of inputs by device and inode, through links too ("OUT: is the input
// h.txt; nothing written"). Nothing is touched.
bool boxout_check(const char *out, const std::vector<boxout_input> &inputs, std::string *error);

// Makes a file beside out, has write(path) fill it (false: it failed), checks
// that it holds want bytes (unless want is 0), and renames it over out.
// False with "OUT: cannot be written (why)" in *error; then only the
// tool's own file is removed.
bool boxout_write(const char *out, size_t want, const std::function<bool(const std::string &)> &write,
                  std::string *error);

#endif

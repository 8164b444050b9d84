// The folder a recording goes into, and what is said when it cannot be used.
#ifndef DEMO_CAPTURE_FOLDER_H
#define DEMO_CAPTURE_FOLDER_H

#include <string>

// Ends the program with status 1: "capture: cannot WHAT PATH: <errno text>".
[[noreturn]] void capture_cannot(const char *what, const std::string &path);

// Creates the folder and any missing parents; ends the program when one
// cannot be made or the path is not a folder.
void capture_make_folder(const std::string &path);
// Removes the folders capture_make_folder made, deepest first, where they
// are empty: a recording that never made a frame leaves nothing behind.
void capture_remove_made_folders(void);

#endif

// A recording is all or nothing. Its set of files (timeline.tsv,
// music.wav, and demo.mp4 or frame-NNNNNN.png) is written into a hidden
// folder inside the capture's folder DIR, on the same filesystem, and put
// in place whole once every file is finished: the set DIR held before
// (every file of the set's names, stale frames of a longer recording
// included) is then replaced, and nothing else in DIR is touched. Until
// then DIR holds what it held; a recording that fails or is stopped
// before its end takes its hidden folder away again.
#ifndef DEMO_CAPTURE_SET_H
#define DEMO_CAPTURE_SET_H

#include <string>

// Checks that DIR (and any missing parents) can be made and a set written
// there and put in place: a name of the set that is a folder in DIR cannot
// be replaced. Ends the program with one line and status 1 when DIR cannot
// be used. What the check makes it takes away again, the stop signals held
// meanwhile: nothing is left yet.
void capture_set_prepare(const std::string &dir);
// Makes DIR's missing folders and the hidden folder the set is written
// into, and returns the latter; ends the recording (capture_failure.h)
// when it cannot be made.
const std::string &capture_set_begin(void);
// The hidden folder, "" before capture_set_begin.
const std::string &capture_set_folder(void);
// DIR as given.
const std::string &capture_set_dir(void);

// True for the names of a set's files: timeline.tsv, music.wav,
// demo.mp4 and frame-NNNNNN.png (six digits or more).
bool capture_set_name(const std::string &name);

// Replaces DIR's earlier set by the finished one, the stop signals held
// meanwhile. False, with the reason in *why, when a file could not be
// moved: DIR then holds its earlier set as it was, and the new set stays
// in the hidden folder.
bool capture_set_put_in_place(std::string *why);
// Takes the hidden folder away with what it holds of the set, and the
// folders capture_set_prepare made where they are empty. Safe to call
// more than once, and where nothing was begun.
void capture_set_discard(void);

// What a recording that ends without its set says of DIR.
std::string capture_set_left_as_it_was(void);

#endif

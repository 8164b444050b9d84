// A recording that cannot write what it records ends there: one line that
// names the file and the error, status 1, and no summary claiming files.
#ifndef DEMO_CAPTURE_FAILURE_H
#define DEMO_CAPTURE_FAILURE_H

#include <string>

// "capture: cannot write PATH: <errno text>" (after ending the progress
// line), then the program ends with status 1. Safe to call from the
// recording's end, which runs as the program exits.
[[noreturn]] void capture_write_failed(const std::string &path, int error);
// The same with words of its own: "capture: WHAT".
[[noreturn]] void capture_failed(const std::string &what);
// True once either has been called: the end then only tidies up.
bool capture_has_failed(void);
// Set while the recording's end runs inside exit(), where ending the
// program again must not go through exit().
void capture_set_finishing(bool finishing);

#endif

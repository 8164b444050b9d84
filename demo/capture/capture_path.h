// Finding a program the way a shell would, without a shell.
#ifndef DEMO_CAPTURE_PATH_H
#define DEMO_CAPTURE_PATH_H

#include <string>

// The first regular, executable file of that name in the folders of PATH,
// or "" when there is none (or no PATH).
std::string capture_find_program(const char *program);

#endif

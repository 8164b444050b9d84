// Reading the module file whole, refusing at once what cannot be one: a
// missing or unreadable file, and anything that is not a regular file (a
// FIFO or a device would block the open or the read for ever), or empty.
#ifndef DEMO_MODULE_FILE_H
#define DEMO_MODULE_FILE_H

#include <stddef.h>

#include <string>
#include <vector>

// The largest module read (libmikmod takes the length as an int, and a
// module is held in memory whole).
const size_t kModuleFileMaxBytes = 64u << 20;

// 0 and the file's bytes; or -1 with what is wrong in why (no file name).
int readmodulefile(const char *path, std::vector<char> &bytes, std::string &why);

#endif

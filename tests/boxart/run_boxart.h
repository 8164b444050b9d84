// The boxart command line run in this process, as the tool's main runs it.
#ifndef TESTS_BOXART_RUN_BOXART_H
#define TESTS_BOXART_RUN_BOXART_H

#include <string>
#include <vector>

#include "boxcli.h"

// boxart_main over "boxart" and args; its exit status.
inline int run_boxart(std::vector<std::string> args) {
  args.insert(args.begin(), "boxart");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return boxart_main((int)args.size(), argv.data());
}

#endif

// The program's entry: name the program after its file, start the
// application, then run the frame loop. The program takes no arguments.
#include "kvolib.h"

int main(int, char **argv) {
  kvo_set_program_name(argv[0]);
  return kvo_runtime_main();
}

// The program's entry: start the application, then run the frame loop.
#include "kvolib.h"

int main(void) { return kvo_platform_main(); }

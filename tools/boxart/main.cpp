/*
 * Passes the command line to boxart_main, whose result becomes the exit status.
 */
#include "boxcli.h"

int main(int argc, char **argv) { return boxart_main(argc, argv); }

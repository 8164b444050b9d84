// The boxart command line, callable from tests: returns the exit status.
#ifndef TOOLS_BOXART_BOXCLI_H
#define TOOLS_BOXART_BOXCLI_H

int boxart_main(int argc, char **argv);

#endif

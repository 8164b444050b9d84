#include "boxcli.h"

const char *kvo_application_title = "boxart";

int main(int argc, char **argv) { return boxart_main(argc, argv); }

// What the scene tests' program needs besides the scenes: the grey and the
// song position they read and write come with the libraries.
#include "demo.h"

const char *kvo_application_title = "scene tests";

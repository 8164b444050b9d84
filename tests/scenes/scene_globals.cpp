// The application globals the scenes read and write, without the rest of
// the application (music, capture, schedule).
#include "demo.h"

unsigned char bg;
int xmtrack, xmrow;
const char *kvo_application_title = "scene tests";

// glibc's sigabbrev_np for the browser build (glibc_compat.h). A page gets
// no signals; the capture code that names them is compiled, not used.
#include "glibc_compat.h"

#include <signal.h>

const char *sigabbrev_np(int sig) {
  switch (sig) {
    case SIGHUP: return "HUP";
    case SIGINT: return "INT";
    case SIGQUIT: return "QUIT";
    case SIGABRT: return "ABRT";
    case SIGKILL: return "KILL";
    case SIGPIPE: return "PIPE";
    case SIGTERM: return "TERM";
    default: return nullptr;
  }
}

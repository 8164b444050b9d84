// The mouse: standard 3-byte PS/2 packets from the Linux mouse device, read
// without blocking, at most one packet per poll. A missing device is looked
// for again at most once a second of the tic clock's time, not every frame.
#include <fcntl.h>
#include <unistd.h>

#include "kvolib_platform.h"
#include "kvolib_hooks.h"

int dtmp_mousex, dtmp_mousey, dtmp_mousedown;

static const char *mouse_device = "/dev/input/mouse0";
static int fd = -1;
static bool looked = false;    // an open was tried since the device was set
static uint64_t looked_at_ms;  // when, on kvo_platform_now_ms()
enum { RETRY_MS = 1000 };
static int x = 640;
static int y = 400;  // counted upwards from the bottom edge, as the mouse moves

enum { XSIGN = 16, YSIGN = 32 };
enum { kMaxBytesPerPoll = 64 };

void kvo_platform_set_mouse_device(const char *path) {
  if (fd >= 0) close(fd);
  fd = -1;
  looked = false;
  x = 640;
  y = 400;
  mouse_device = path;
}

int get_mouse(int *outx, int *outy) {
  const int width = kvo_screen_width, height = kvo_screen_height;
  if (fd < 0) {
    const uint64_t now = kvo_platform_now_ms();
    // A clock that was replaced and reads earlier counts as a second later.
    if (!looked || now < looked_at_ms || now - looked_at_ms >= RETRY_MS) {
      looked = true;
      looked_at_ms = now;
      fd = open(mouse_device, O_RDONLY | O_NONBLOCK);
    }
  }
  if (fd >= 0) {
    unsigned char packet[3];
    // A device that never gets into step (a stream of zero bytes) costs a
    // poll at most kMaxBytesPerPoll bytes; the search goes on next frame.
    for (int bytes = 0;; bytes += 4) {
      if (bytes + 4 > kMaxBytesPerPoll) goto publish;
      if (read(fd, packet, 3) != 3) goto publish;
      if (packet[0] & 8) break;
      unsigned char drop;  // out of step: drop one more byte and try again
      if (read(fd, &drop, 1) != 1) goto publish;
    }
    if (packet[0] & 7) return packet[0] & 7;
    x += packet[1];
    if (packet[0] & XSIGN) x -= 256;
    y += packet[2];
    if (packet[0] & YSIGN) y -= 256;
    if (x < -100) x = 0;
    if (y < -100) y = 0;
    if (x > (long long)width + 100) x = width;
    if (y > (long long)height + 600) y = height;
  }
publish:
  *outx = x;
  *outy = height - y;
  return 0;
}

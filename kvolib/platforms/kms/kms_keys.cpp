// The console's keyboards (see kms_keys.h).
#include "kms_keys.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "kvolib_platform.h"
#include "platform_keys.h"

// Turns evdev key events into the show's keys. A scan fills two parallel lists, descriptors and
// paths; a read drains each descriptor and passes its key events through kms_key_changed to this
// mapping, so Escape comes back as a request to quit while other known keys go on to the platform.
// The device-added call and the read must be given times from the same millisecond clock. A code
// found neither in the switch, the digit run nor the letter rows is dropped.
int kms_evdev_key(int code) {
  switch (code) {
    case KEY_ESC: return KMS_KEY_ESCAPE;
    case KEY_LEFT: return KVO_KEY_LEFT;
    case KEY_RIGHT: return KVO_KEY_RIGHT;
    case KEY_UP: return KVO_KEY_UP;
    case KEY_DOWN: return KVO_KEY_DOWN;
    case KEY_SPACE: return ' ';
    case KEY_ENTER: case KEY_KPENTER: return KVO_KEY_ENTER;
    case KEY_BACKSPACE: return KVO_KEY_BACKSPACE;
    case KEY_TAB: return KVO_KEY_TAB;
    case KEY_LEFTSHIFT: case KEY_RIGHTSHIFT: return KVO_KEY_SHIFT;
    case KEY_LEFTCTRL: case KEY_RIGHTCTRL: return KVO_KEY_CTRL;
    case KEY_LEFTALT: case KEY_RIGHTALT: return KVO_KEY_ALT;
    case KEY_MINUS: return '-';
    case KEY_EQUAL: return '=';
    case KEY_LEFTBRACE: return '[';
    case KEY_RIGHTBRACE: return ']';
    case KEY_SEMICOLON: return ';';
    case KEY_APOSTROPHE: return '\'';
    case KEY_GRAVE: return '`';
    case KEY_BACKSLASH: return '\\';
    case KEY_COMMA: return ',';
    case KEY_DOT: return '.';
    case KEY_SLASH: return '/';
    case KEY_0: return '0';
    default: break;
  }
  // Evdev numbers the digits 1 to 9 in a run with 0 after 9, so 0 has its own case above; KEY_3
  // gives '1' + 2 = '3'.
  if (code >= KEY_1 && code <= KEY_9) return '1' + (code - KEY_1);
  // The letter rows, in the order of the keys on a US keyboard.
  static const struct { int first; const char *letters; } rows[] = {
      {KEY_Q, "qwertyuiop"}, {KEY_A, "asdfghjkl"}, {KEY_Z, "zxcvbnm"}};
  for (const auto &r : rows) {
    int n = (int)strlen(r.letters);
    // Codes run on within a row but not between rows: KEY_D is KEY_A + 2, so letters[2] gives 'd'.
    if (code >= r.first && code < r.first + n) return r.letters[code - r.first];
  }
  return KVO_KEY_NONE;
}

bool kms_key_changed(int code, int down) {
  const int key = kms_evdev_key(code);
  if (key == KVO_KEY_NONE) return false;
  // Releasing Escape returns false, and neither change reaches the platform.
  if (key == KMS_KEY_ESCAPE) return down != 0;
  kvo_platform_key_changed(key, down);
  return false;
}

namespace {

bool bit(const uint8_t *bits, size_t count, int code) {
  size_t byte = (size_t)code / 8;
  // A code past the end of the bits counts as absent; KEY_A (30) is bit 6 of byte 3.
  return byte < count && (bits[byte] >> (code % 8)) & 1;
}

}  // namespace

bool kms_is_keyboard(const uint8_t *bits, size_t count) {
  const int keys[] = {KEY_ESC, KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_A, KEY_Q, KEY_Z};
  for (int k : keys)
    if (bit(bits, count, k)) return true;
  return false;
}

void kms_keyboards_scan(kms_keyboards_t *k, const char *dir) {
  DIR *d = opendir(dir);
  if (!d) return;
  while (const dirent *e = readdir(d)) {
    if (strncmp(e->d_name, "event", 5) != 0) continue;
    std::string path = std::string(dir) + "/" + e->d_name;
    bool open_already = false;
    for (const std::string &p : k->paths) open_already |= p == path;
    if (open_already) continue;
    // O_NONBLOCK lets the read loop end with EAGAIN instead of stalling the frame.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // not allowed (no input group) or gone: no keys from it
    uint8_t bits[KEY_MAX / 8 + 1];
    memset(bits, 0, sizeof bits);
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0 || !kms_is_keyboard(bits, sizeof bits)) {
      close(fd);
      continue;
    }
    k->fds.push_back(fd);
    k->paths.push_back(path);
  }
  closedir(d);
}

void kms_keyboards_device_added(kms_keyboards_t *k, uint64_t now_ms) {
  // A further device restarts the window, and the first rescan is due at once, then every 250 ms.
  k->rescan_until_ms = now_ms + 3000;
  k->next_rescan_ms = now_ms;
}

bool kms_keyboards_read(kms_keyboards_t *k, const char *dir, uint64_t now_ms) {
  if (now_ms < k->rescan_until_ms && now_ms >= k->next_rescan_ms) {
    k->next_rescan_ms = now_ms + 250;
    kms_keyboards_scan(k, dir);
  }
  bool quit = false;
  // The index moves on only when a device is drained; after an erase the next one has slid into
  // place i.
  for (size_t i = 0; i < k->fds.size();) {
    struct input_event ev[32];
    ssize_t n = read(k->fds[i], ev, sizeof ev);
    if (n > 0) {
      for (size_t j = 0; j < (size_t)n / sizeof ev[0]; j++)
        if (ev[j].type == EV_KEY && kms_key_changed(ev[j].code, ev[j].value != 0)) quit = true;
      continue;  // more may be waiting
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      i++;
      continue;
    }
    // ENODEV: unplugged. The device is let go; a new one comes by its event.
    close(k->fds[i]);
    // Both lists must lose the same index; dropping the path also lets a later scan open that node
    // again.
    k->fds.erase(k->fds.begin() + (long)i);
    k->paths.erase(k->paths.begin() + (long)i);
  }
  return quit;
}

void kms_keyboards_close(kms_keyboards_t *k) {
  for (int fd : k->fds) close(fd);
  k->fds.clear();
  k->paths.clear();
}

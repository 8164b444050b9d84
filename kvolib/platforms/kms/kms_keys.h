// The console's keyboards, read through evdev (/dev/input/event*) rather
// than from a terminal: the show started at boot has no terminal in front
// of the user, and a terminal gives no key releases. Keyboards plugged in
// while the show runs are opened too. The devices are not grabbed, so the
// console's own keys (Ctrl+Alt+F2 to another VT) still work.
#ifndef KVOLIB_PLATFORM_KMS_KEYS_H
#define KVOLIB_PLATFORM_KMS_KEYS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// What a key code of linux/input-event-codes.h is to the show: a platform
// key (KVO_KEY_LEFT..., a character as the x11 layer gives it: the key's
// unshifted character on a US layout, letters in lower case), KMS_KEY_ESCAPE,
// or KVO_KEY_NONE for a key the show does not know.
#define KMS_KEY_ESCAPE (-1)
int kms_evdev_key(int code);

// The one way a key's change reaches the show: Escape pressed ends it (the
// result is then true); another known key goes to the platform's
// kvo_platform_key_changed, as the x11 layer's do: a press (or repeat) into
// the queue of pressed keys, and every press and release into the key state.
bool kms_key_changed(int code, int down);

// Whether a device whose key capabilities are the bits (EVIOCGBIT(EV_KEY),
// bit n of byte n / 8 for code n) is a keyboard for the show: it has
// Escape, Space, an arrow key or a letter. A mouse's buttons, a power
// button or a lid switch are not.
bool kms_is_keyboard(const uint8_t *key_bits, size_t count);

// The keyboards being read.
struct kms_keyboards_t {
  std::vector<int> fds;
  std::vector<std::string> paths;
  uint64_t rescan_until_ms = 0, next_rescan_ms = 0;
};

// Opens the keyboards among dir's event* nodes ("/dev/input") not open yet.
void kms_keyboards_scan(kms_keyboards_t *k, const char *dir);
// A new input node was reported: udev makes it readable shortly after, so
// the folder is looked at again for a few seconds.
void kms_keyboards_device_added(kms_keyboards_t *k, uint64_t now_ms);
// Reads every keyboard's waiting events into kms_key_changed; true when
// one asked for the end. A keyboard that has gone is closed.
bool kms_keyboards_read(kms_keyboards_t *k, const char *dir, uint64_t now_ms);
void kms_keyboards_close(kms_keyboards_t *k);

#endif

// The kernel's device events (uevents), read from its netlink socket
// without libudev: a DRM device's hotplug (a cable in or out, a connector
// forced on or off) and input devices that come and go (a keyboard plugged
// in). virtio-gpu, and some HDMI drivers, keep completing page flips on a
// connector that has lost its screen: these events, not the flips, say so
// (with a look at the connector twice a second for drivers that send none).
#ifndef KVOLIB_PLATFORM_KMS_UEVENT_H
#define KVOLIB_PLATFORM_KMS_UEVENT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

struct kms_uevent_t {
  std::string action;     // "change", "add", "remove"
  std::string subsystem;  // "drm", "input"
  std::string devname;    // below /dev: "dri/card0", "input/event3"; "" for none
  bool hotplug = false;   // HOTPLUG=1: a DRM device's connectors changed
  uint32_t connector = 0; // CONNECTOR=id of the one that changed (newer kernels), 0: any
};

// Reads one message of the kernel's group: "action@devpath", then
// KEY=value strings, each ended by a zero byte. False for anything else
// (udev's own messages start "libudev").
bool kms_parse_uevent(const char *bytes, size_t count, kms_uevent_t *out);

// Whether an event says the connectors of device (the node's path,
// "/dev/dri/card0") may have changed, for connector (its id): any change
// of the device, HOTPLUG=1 or not (udevadm trigger sends none), unless it
// names another connector.
bool kms_uevent_is_hotplug(const kms_uevent_t &e, const std::string &device, uint32_t connector);

// Whether an event is a new input device node ("input/event5").
bool kms_uevent_is_new_input(const kms_uevent_t &e);

// A socket on the kernel's uevent group, non-blocking; -1 when none can be
// had (then nothing follows hotplug).
int kms_uevent_open(void);

// The next message waiting, false when none is. *lost when messages were
// lost to a full buffer (ENOBUFS): anything may have changed.
bool kms_uevent_read(int fd, kms_uevent_t *out, bool *lost);

// Every message waiting, into handle; a null event for lost ones.
template <typename F>
void kms_uevent_drain(int fd, F handle) {
  kms_uevent_t e;
  bool lost = false;
  while (kms_uevent_read(fd, &e, &lost)) handle(lost ? nullptr : &e);
}

#endif

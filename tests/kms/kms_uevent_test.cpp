// The kernel's device events as they arrive: a DRM hotplug of the show's
// device (or another), an input device added, and messages that are not
// the kernel's.
#include <string>

#include <gtest/gtest.h>

#include "kms_uevent.h"

namespace {

// Builds kernel device messages by hand, parses them and checks what the show would conclude:
// whether its own card and connector changed, or a new input node appeared. Each message goes
// through parse, whose ok flag says whether it was accepted, and the event is then put to
// kms_uevent_is_hotplug or kms_uevent_is_new_input.
std::string msg(std::initializer_list<const char *> fields) {
  std::string s;
  // The NUL is added as a char because a C string would end before it. Every field gets one, the
  // last included: {"a", "b"} becomes four bytes.
  for (const char *f : fields) s += std::string(f) + '\0';
  return s;
}

kms_uevent_t parse(const std::string &m, bool *ok) {
  // The size goes along because the message has NULs inside it. The event is returned even when
  // parsing failed, so callers look at ok first.
  kms_uevent_t e;
  *ok = kms_parse_uevent(m.data(), m.size(), &e);
  return e;
}

TEST(KmsUevent, HotplugOfTheShowsDeviceAndConnector) {
  const std::string card0 = "/dev/dri/card0";
  // The show's connector is 35. A change that names no connector counts for the whole card, while
  // one that names 36 does not count. A missing final NUL is accepted on a later field but not on
  // the header.
  struct { const char *name; std::string m; bool parsed, hotplug; } cases[] = {
      {"the connector forced off (6.1: no CONNECTOR)",
       msg({"change@/devices/pci0000:00/0000:00:02.0/virtio0/drm/card0", "ACTION=change",
            "DEVPATH=/devices/pci0000:00/0000:00:02.0/virtio0/drm/card0", "SUBSYSTEM=drm",
            "HOTPLUG=1", "DEVNAME=dri/card0", "DEVTYPE=drm_minor", "SEQNUM=2170", "MAJOR=226", "MINOR=0"}),
       true, true},
      {"naming the show's connector", msg({"change@/x/card0", "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card0", "CONNECTOR=35"}), true, true},
      {"naming another connector", msg({"change@/x/card0", "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card0", "CONNECTOR=36"}), true, false},
      {"another card", msg({"change@/x/card1", "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card1"}), true, false},
      {"a change without HOTPLUG (udevadm trigger)", msg({"change@/x/card0", "ACTION=change", "SUBSYSTEM=drm", "DEVNAME=dri/card0"}), true, true},
      {"the card added", msg({"add@/x/card0", "ACTION=add", "SUBSYSTEM=drm", "DEVNAME=dri/card0"}), true, false},
      {"udev's message", "libudev" + std::string(1, '\0') + "\xfe\xed\xca\xfe" + msg({"ACTION=change"}), false, false},
      {"no action", msg({"change@/x/card0", "SUBSYSTEM=drm"}), false, false},
      {"a header without its end", std::string("change@/x/card0"), false, false},
      {"a last field without its end", msg({"change@/x/card0", "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1"}) + "DEVNAME=dri/card0", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bool ok;
    kms_uevent_t e = parse(c.m, &ok);
    EXPECT_EQ(ok, c.parsed);
    // A rejected message is never asked about its event: ok is false first, which matches the
    // false in the table.
    EXPECT_EQ(ok && kms_uevent_is_hotplug(e, card0, 35), c.hotplug);
  }
}

TEST(KmsUevent, NewInputDevices) {
  // Only an added event node counts: the action, the subsystem and a node name all matter, and
  // each false row departs from the first in one of them.
  struct { const char *name; std::string m; bool input; } cases[] = {
      {"a keyboard's event node", msg({"add@/devices/virtual/input/input7/event5", "ACTION=add", "SUBSYSTEM=input", "DEVNAME=input/event5", "MAJOR=13"}), true},
      {"the input device itself (no node)", msg({"add@/devices/virtual/input/input7", "ACTION=add", "SUBSYSTEM=input"}), false},
      {"a mouse node", msg({"add@/devices/virtual/input/input7/mouse1", "ACTION=add", "SUBSYSTEM=input", "DEVNAME=input/mouse1"}), false},
      {"removed", msg({"remove@/devices/virtual/input/input7/event5", "ACTION=remove", "SUBSYSTEM=input", "DEVNAME=input/event5"}), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bool ok;
    kms_uevent_t e = parse(c.m, &ok);
    // All of these are well formed, so a false answer below comes from the question asked and not
    // from the parser.
    EXPECT_TRUE(ok);
    EXPECT_EQ(kms_uevent_is_new_input(e), c.input);
  }
}

}  // namespace

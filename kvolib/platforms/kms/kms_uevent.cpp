// The kernel's device events (see kms_uevent.h).
#include "kms_uevent.h"

#include <errno.h>
#include <linux/netlink.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Turns the kernel's netlink broadcasts into kms_uevent_t records and sorts them into display
// changes and new input nodes. A socket from kms_uevent_open goes to kms_uevent_read, which passes
// each kernel datagram to the parser and skips those it rejects. The two predicates then judge a
// filled record, sharing no state with the socket.
bool kms_parse_uevent(const char *bytes, size_t count, kms_uevent_t *out) {
  *out = kms_uevent_t();
  size_t head = strnlen(bytes, count);
  // With no zero byte within count, head equals count and the message is refused.
  if (head == count || !memchr(bytes, '@', head)) return false;
  for (size_t at = head + 1; at < count;) {
    const char *field = bytes + at;
    // Bounded by the bytes left, so an unterminated last field still ends at count.
    size_t n = strnlen(field, count - at);
    std::string kv(field, n);
    at += n + 1;
    size_t eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
    if (key == "ACTION") out->action = value;
    else if (key == "SUBSYSTEM") out->subsystem = value;
    else if (key == "DEVNAME") out->devname = value.compare(0, 5, "/dev/") == 0 ? value.substr(5) : value;
    else if (key == "HOTPLUG") out->hotplug = value == "1";
    else if (key == "CONNECTOR") out->connector = (uint32_t)strtoul(value.c_str(), nullptr, 10);
  }
  return !out->action.empty();
}

bool kms_uevent_is_hotplug(const kms_uevent_t &e, const std::string &device, uint32_t connector) {
  if (e.subsystem != "drm" || e.action != "change") return false;
  if (("/dev/" + e.devname) != device) return false;
  // An event for connector 34 is ignored when 33 is shown; one with 0 matches both.
  return e.connector == 0 || e.connector == connector;
}

bool kms_uevent_is_new_input(const kms_uevent_t &e) {
  // The prefix is 11 characters: "input/event5" passes, "input/mouse0" and an empty name do not.
  return e.subsystem == "input" && e.action == "add" && e.devname.compare(0, 11, "input/event") == 0;
}

int kms_uevent_open(void) {
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return -1;
  struct sockaddr_nl addr;
  memset(&addr, 0, sizeof addr);
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = 1;  // the kernel's own messages (udev re-sends on group 2)
  if (bind(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool kms_uevent_read(int fd, kms_uevent_t *out, bool *lost) {
  *lost = false;
  if (fd < 0) return false;
  for (;;) {
    char buf[8192];
    struct sockaddr_nl from;
    // One byte is kept back so that the terminator at buf[n] fits even after a full read.
    struct iovec iov = {buf, sizeof buf - 1};
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOBUFS) {
      *lost = true;
      // *out is left untouched here, so callers must look at *lost first.
      return true;
    }
    if (n <= 0) return false;
    // Only the kernel (port 0) speaks for the kernel.
    if (from.nl_pid != 0) continue;
    buf[n] = '\0';
    if (kms_parse_uevent(buf, (size_t)n, out)) return true;
  }
}

// One show on the console display at a time. Two programs cannot both drive
// a screen, and the second one's probe of the connectors (an EDID read, a
// hotplug event on some drivers) could disturb the first: the layer takes a
// lock before it opens any DRM device, and a second program stops with one
// line naming the first.
#ifndef KVOLIB_PLATFORM_KMS_LOCK_H
#define KVOLIB_PLATFORM_KMS_LOCK_H

#include <string>

enum kms_lock_result_t {
  KMS_LOCK_TAKEN,   // this process holds it (also when it already did)
  KMS_LOCK_HELD,    // another process holds it; *holder says which
  KMS_LOCK_NONE,    // no folder to hold a lock file: go on without one
};

// Takes the lock file "kvolib-kms.lock" in dir, kept open (and locked) for
// the life of the process. The holder writes "<pid> <program>" into it, which
// a refused caller reads back into *holder ("kvodemo, pid 812"; "pid
// unknown" when the file says nothing). With keep false it only looks:
// a lock it could take is let go at once.
kms_lock_result_t kms_lock_take(const std::string &dir, std::string *holder, bool keep = true);

// The folders tried in turn: /run/lock, shared by every user of the machine
// (a show started at boot and one started by hand meet there), then the
// user's runtime folder.
kms_lock_result_t kms_lock_console(std::string *path, std::string *holder, bool keep = true);

// Lets go of every lock this process took (a layer that did not start).
void kms_lock_release_all(void);

// "another program already shows on the console display (kvodemo, pid 812;
// lock /run/lock/kvolib-kms.lock)".
std::string kms_msg_lock_held(const std::string &path, const std::string &holder);

#endif

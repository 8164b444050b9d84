// The kms layer's look at the DRM devices (see kms_probe.h).
#include "kms_probe.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <xf86drm.h>
#include <xf86drmMode.h>

namespace {

// Fills *dev from an open descriptor. When the resources can't be read it returns early, leaving
// has_kms and master false, and kms_choose then passes over the device. Each drmModeGet result is
// freed here once its fields are copied.
void describe(int fd, kms_device_t *dev) {
  drmModeRes *res = drmModeGetResources(fd);
  if (!res) return;  // a render-only device (the Pi 5's v3d) or no DRM device at all
  dev->has_kms = true;
  for (int i = 0; i < res->count_crtcs; i++) dev->crtcs.push_back(res->crtcs[i]);
  for (int i = 0; i < res->count_connectors; i++) {
    drmModeConnector *c = drmModeGetConnector(fd, res->connectors[i]);
    if (!c) continue;
    // Zero-initialised because current_crtc 0 means no CRTC and the possible_crtcs masks are OR-ed
    // in below.
    kms_connector_t k{};
    k.id = c->connector_id;
    k.name = kms_connector_name(c->connector_type, c->connector_type_id);
    k.link = c->connection == DRM_MODE_CONNECTED      ? KMS_CONNECTED
             : c->connection == DRM_MODE_DISCONNECTED ? KMS_DISCONNECTED
                                                      : KMS_UNKNOWN;
    for (int m = 0; m < c->count_modes; m++)
      k.modes.push_back({c->modes[m].hdisplay, c->modes[m].vdisplay, c->modes[m].vrefresh,
                         (c->modes[m].type & DRM_MODE_TYPE_PREFERRED) != 0,
                         (c->modes[m].flags & DRM_MODE_FLAG_INTERLACE) != 0});
    if (c->encoder_id) {
      if (drmModeEncoder *e = drmModeGetEncoder(fd, c->encoder_id)) {
        k.current_crtc = e->crtc_id;
        drmModeFreeEncoder(e);
      }
    }
    for (int e = 0; e < c->count_encoders; e++) {
      if (drmModeEncoder *enc = drmModeGetEncoder(fd, c->encoders[e])) {
        k.possible_crtcs |= enc->possible_crtcs;
        drmModeFreeEncoder(enc);
      }
    }
    dev->connectors.push_back(k);
    drmModeFreeConnector(c);
  }
  drmModeFreeResources(res);
  // The first to open a device without a master becomes master; this also
  // tells whether someone else (a desktop) holds it.
  dev->master = drmSetMaster(fd) == 0;
}

}  // namespace

std::vector<kms_device_t> kms_probe_devices(const char *dir, std::vector<int> *fds) {
  std::vector<std::string> names;
  // A directory that can't be opened gives no names and so an empty result, which kms_choose
  // reports as KMS_NO_DEVICE.
  if (DIR *d = opendir(dir)) {
    while (const dirent *e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::vector<kms_device_t> devices;
  fds->clear();
  for (int n : kms_card_numbers(names)) {
    kms_device_t dev{};
    dev.path = std::string(dir) + "/card" + std::to_string(n);
    int fd = open(dev.path.c_str(), O_RDWR | O_CLOEXEC);
    // An open_errno of 0 means the device opened, so a failed open must store a non-zero value;
    // EIO serves if errno is 0.
    if (fd < 0)
      dev.open_errno = errno ? errno : EIO;
    else
      describe(fd, &dev);
    // Pushed only after describe has filled dev, since push_back copies it, and together with fd
    // so that devices[i] and (*fds)[i] stay a pair.
    devices.push_back(dev);
    fds->push_back(fd);
  }
  return devices;
}

// Entries of -1 are devices that never opened and are skipped, so keep = -1 spares none of the
// open ones.
void kms_close_devices(const std::vector<int> &fds, int keep) {
  for (int fd : fds)
    if (fd >= 0 && fd != keep) close(fd);
}

// What the kernel says about the DRM devices of a directory, as the plain
// descriptions that kms_select.h decides over (kms_probe.cpp).
#ifndef KVOLIB_PLATFORM_KMS_PROBE_H
#define KVOLIB_PLATFORM_KMS_PROBE_H

#include <vector>

#include "kms_select.h"

// Describes every cardN under dir ("/dev/dri"), in card order. Each device
// that opened stays open, its descriptor in (*fds)[i], -1 for the others;
// taking DRM master is tried on every device with mode-setting resources.
std::vector<kms_device_t> kms_probe_devices(const char *dir, std::vector<int> *fds);

// Closes the descriptors of fds except keep (-1: all).
void kms_close_devices(const std::vector<int> &fds, int keep);

#endif

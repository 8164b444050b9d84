// The decisions of the kms window layer, over plain descriptions of what
// the kernel reported: which DRM device, connector, mode, CRTC and plane to
// use, where the window sits inside the mode, how a key read from the console
// is understood, and the one-line messages. Nothing here talks to the kernel;
// window_kms.cpp fills the descriptions and carries out the choice.
#ifndef KVOLIB_PLATFORM_KMS_SELECT_H
#define KVOLIB_PLATFORM_KMS_SELECT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum kms_link_t { KMS_CONNECTED, KMS_DISCONNECTED, KMS_UNKNOWN };

struct kms_mode_t {
  uint32_t width, height;
  uint32_t refresh;        // Hz, rounded (drmModeModeInfo's vrefresh)
  bool preferred;          // the connector's preferred mode (DRM_MODE_TYPE_PREFERRED)
  bool interlaced = false; // DRM_MODE_FLAG_INTERLACE: never chosen by size alone
};

// Which mode KVO_MODE asks for: unset or empty, the default (the largest
// mode up to 1920x1080, below); "preferred", the screen's own preferred
// mode whatever its size; "WxH" or "WxH@Hz", that mode.
struct kms_mode_request_t {
  enum kind_t { DEFAULT, PREFERRED, SIZE } kind = DEFAULT;
  uint32_t width = 0, height = 0;
  uint32_t refresh = 0;  // 0: any
};

// Reads KVO_MODE's value (null for unset). False for text of another form.
bool kms_parse_mode_request(const char *text, kms_mode_request_t *out);

struct kms_connector_t {
  uint32_t id;
  std::string name;  // "HDMI-A-1"
  kms_link_t link;
  std::vector<kms_mode_t> modes;
  uint32_t current_crtc;    // CRTC id its current encoder drives, 0 when none
  uint32_t possible_crtcs;  // union of its encoders' CRTC masks (bit i: crtcs[i])
};

struct kms_device_t {
  std::string path;  // "/dev/dri/card1"
  int open_errno;    // 0 when the device opened
  bool has_kms;      // its mode-setting resources could be read (not render-only)
  bool master;       // this process holds (or took) DRM master on it
  std::vector<uint32_t> crtcs;  // CRTC ids in the device's own order
  std::vector<kms_connector_t> connectors;
};

enum kms_failure_t {
  KMS_OK,
  KMS_NO_DEVICE,     // no /dev/dri/card* at all
  KMS_NO_DISPLAY,    // devices, but no connector with a screen on it
  KMS_NO_PERMISSION, // a device the user may not open
  KMS_OPEN_FAILED,   // a device that would not open for another reason
  KMS_BUSY,          // another program is DRM master (a running desktop)
  KMS_NO_MODE,       // a screen is connected but lists no mode
  KMS_NO_CRTC,       // no CRTC can drive the connector
};

struct kms_choice_t {
  kms_failure_t failure;
  size_t device, connector, mode;  // indexes into the descriptions
  uint32_t crtc_id;
  int crtc_index;  // place of crtc_id in the device's crtcs (plane masks use it)
  std::string message;  // one line without "<program>: " and newline; empty when chosen
  std::string note;     // when chosen: a line to say about the mode, or empty
};

// Chooses the display. Connectors reported connected are tried first, in
// device order and then connector order; only when no device reports a
// connected one are connectors of unknown state tried. A candidate needs at
// least one mode, a CRTC and DRM master on its device. When none qualifies,
// the failure says what stands in the way, most telling first: another
// DRM master, no CRTC, no mode; with no candidate at all, a device the user
// may not open, one that would not open, and else no display connected.
// The mode is kms_pick_mode's for the request.
kms_choice_t kms_choose(const std::vector<kms_device_t> &devices,
                        const kms_mode_request_t &request = kms_mode_request_t());

// The mode to show, as an index into modes; -1 for an empty list. The
// screen's preferred mode P is the preferred one, else the first (the kernel
// lists the best first).
// - DEFAULT: P when it is at most 1920x1080; else the largest progressive
//   mode that is, at P's refresh where there is one (a 4K TV runs at 1080p
//   with a quarter of the pixels to fill); P when none is.
// - PREFERRED: P.
// - SIZE: the progressive mode of that size, at that refresh when one is
//   given, else at P's refresh where it can, else the fastest; an interlaced
//   one only where no progressive one has the size. When the screen has no
//   such mode: the DEFAULT choice, and *note says so.
// Where DEFAULT does not take P, *note says which mode is shown instead.
int kms_pick_mode(const std::vector<kms_mode_t> &modes,
                  const kms_mode_request_t &request = kms_mode_request_t(),
                  const std::string &screen = "", std::string *note = nullptr);

// "1920x1080@60", "1920x1080i@60" for an interlaced mode.
std::string kms_mode_name(const kms_mode_t &mode);

// The CRTC for a connector: the one its encoder drives already, else the
// first its encoders can use that no other connector of the device is
// driving, else the first it can use at all. Returns the index into crtcs,
// or -1 when there is none.
int kms_pick_crtc(const kms_device_t &device, size_t connector);

// The numbers N of the "cardN" names among a directory's entries, ascending
// (card2 before card10); other names (renderD128, by-path) are left out.
std::vector<int> kms_card_numbers(const std::vector<std::string> &names);

// "HDMI-A-1" from a connector type (DRM_MODE_CONNECTOR_*) and its type index.
std::string kms_connector_name(uint32_t type, uint32_t type_id);

// Where the window of init_ogl's geometry goes inside a mode.
struct kms_placement_t {
  bool fits;         // inside the mode and not empty
  bool full_screen;  // exactly the mode: shown on the primary plane, flipped
  int x, y, width, height;
};
kms_placement_t kms_place(uint32_t mode_width, uint32_t mode_height, int x, int y,
                          int width, int height);

// The framebuffer format for scanning out a GBM buffer of the EGL config's
// native visual (a DRM fourcc). The alpha channel is never shown: ARGB8888
// scans out as XRGB8888, so the window stays opaque whatever alpha GL wrote.
// Returns 0 for a visual this layer cannot scan out.
uint32_t kms_scanout_format(uint32_t visual);

struct kms_plane_t {
  uint32_t id;
  uint32_t possible_crtcs;  // bit i: the device's crtcs[i]
  uint32_t crtc_id;         // CRTC it is on now, 0 when free
  std::vector<uint32_t> formats;
};
// An overlay plane for a window smaller than the screen: the first plane that
// can sit on the CRTC at crtc_index, shows the format and is free or already
// on that CRTC. Returns the index into planes, or -1.
int kms_pick_plane(const std::vector<kms_plane_t> &planes, int crtc_index, uint32_t crtc_id,
                   uint32_t format);

// Whether bytes read at once from the console keyboard hold an Escape press:
// an ESC (0x1b) that does not start a key sequence ("ESC [ A" of an arrow
// key, "ESC O P" of F1, or Alt+key sent as ESC and the key).
bool kms_escape_pressed(const unsigned char *bytes, size_t count);

// One-line messages of the steps after the choice.
std::string kms_msg_window_does_not_fit(const kms_placement_t &p, uint32_t mode_width,
                                        uint32_t mode_height);
std::string kms_msg_no_plane(const std::string &connector, int width, int height,
                             uint32_t mode_width, uint32_t mode_height);
std::string kms_msg_format(uint32_t visual);
std::string kms_msg_system_call(const char *what, const std::string &where, int err);
std::string kms_msg_bad_mode_request(const char *text);

// A page flip not answered in time is a screen switched off or unplugged:
// the layer says so once, keeps waiting, and says when it answers again.
std::string kms_msg_screen_gone(const std::string &where, int waited_ms);
std::string kms_msg_screen_back(const std::string &where, uint64_t gone_ms);

#endif

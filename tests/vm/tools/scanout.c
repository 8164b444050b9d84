// What the display shows, read back from the kernel: the framebuffer that
// the first active CRTC scans out, mapped through its GEM handle (root may
// ask for any framebuffer's handle).
//   scanout            prints "crtc ID fb ID WxH@HZ connector NAME STATUS"
//   scanout OUT.ppm    also writes the picture as a PPM (XRGB8888 only)
//   scanout --compare RAW   also says how many pixels equal those of RAW,
//                      XRGB8888 rows of the same pitch (what /dev/fb0 holds)
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

static const char *kStatus[] = {"?", "connected", "disconnected", "unknown"};

int main(int argc, char **argv) {
  int fd = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
  if (fd < 0) { perror("scanout: /dev/dri/card0"); return 1; }
  drmModeRes *res = drmModeGetResources(fd);
  if (!res) { perror("scanout: resources"); return 1; }
  for (int i = 0; i < res->count_connectors; i++) {
    drmModeConnector *c = drmModeGetConnector(fd, res->connectors[i]);
    if (!c) continue;
    printf("connector %s-%u %s modes %d", drmModeGetConnectorTypeName(c->connector_type),
           c->connector_type_id, kStatus[c->connection < 4 ? c->connection : 0], c->count_modes);
    for (int m = 0; m < c->count_modes; m++)
      if (c->modes[m].type & DRM_MODE_TYPE_PREFERRED)
        printf(" preferred %ux%u@%u", c->modes[m].hdisplay, c->modes[m].vdisplay, c->modes[m].vrefresh);
    printf("\n");
    drmModeFreeConnector(c);
  }
  drmModeCrtc *crtc = NULL;
  for (int i = 0; i < res->count_crtcs && !crtc; i++) {
    crtc = drmModeGetCrtc(fd, res->crtcs[i]);
    if (crtc && !crtc->buffer_id) { drmModeFreeCrtc(crtc); crtc = NULL; }
  }
  if (!crtc) { printf("crtc none\n"); return argc > 1 ? 1 : 0; }
  printf("crtc %u fb %u mode %ux%u@%u\n", crtc->crtc_id, crtc->buffer_id, crtc->mode.hdisplay,
         crtc->mode.vdisplay, crtc->mode.vrefresh);
  if (argc < 2) return 0;
  drmModeFB *fb = drmModeGetFB(fd, crtc->buffer_id);
  if (!fb || !fb->handle) { fprintf(stderr, "scanout: no handle for fb %u\n", crtc->buffer_id); return 1; }
  if (fb->bpp != 32) { fprintf(stderr, "scanout: %u bits a pixel\n", fb->bpp); return 1; }
  struct drm_mode_map_dumb map = {.handle = fb->handle};
  if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map)) { perror("scanout: map"); return 1; }
  size_t size = (size_t)fb->pitch * fb->height;
  uint8_t *p = mmap(NULL, size, PROT_READ, MAP_SHARED, fd, map.offset);
  if (p == MAP_FAILED) { perror("scanout: mmap"); return 1; }
  if (strcmp(argv[1], "--compare") == 0 && argc == 3) {
    FILE *in = fopen(argv[2], "rb");
    if (!in) { perror(argv[2]); return 1; }
    size_t same = 0, all = (size_t)fb->width * fb->height;
    uint8_t row[4 * 8192];
    for (uint32_t y = 0; y < fb->height; y++) {
      if (fb->pitch > sizeof row || fread(row, 1, fb->pitch, in) != fb->pitch) break;
      for (uint32_t x = 0; x < fb->width; x++)
        same += memcmp(row + 4 * x, p + (size_t)y * fb->pitch + 4 * x, 3) == 0;
    }
    printf("same %zu of %zu\n", same, all);
    return 0;
  }
  FILE *out = fopen(argv[1], "wb");
  if (!out) { perror(argv[1]); return 1; }
  fprintf(out, "P6\n%u %u\n255\n", fb->width, fb->height);
  for (uint32_t y = 0; y < fb->height; y++)
    for (uint32_t x = 0; x < fb->width; x++) {
      const uint8_t *px = p + (size_t)y * fb->pitch + 4 * x;  // B G R X
      const uint8_t rgb[3] = {px[2], px[1], px[0]};
      fwrite(rgb, 1, 3, out);
    }
  if (fclose(out)) { perror(argv[1]); return 1; }
  return 0;
}

// The picture as the H.264 encoder takes it: planar YUV 4:2:0 (BT.601,
// limited range: Y 16-235, U and V 16-240), made from the frame as read
// back (RGBA, or BGRA where the GL reads that without converting), bottom
// row first, in one pass that also turns the rows over.
#ifndef DEMO_CAPTURE_YUV_H
#define DEMO_CAPTURE_YUV_H

#include <stddef.h>

// Bytes of the YUV picture: the Y plane, then U and V at half the width
// and height (rounded up for odd sizes).
size_t capture_yuv420p_size(int width, int height);

// pixels: width x height, bottom row first, RGBA or (bgra) BGRA; yuv:
// capture_yuv420p_size bytes, top row first. Each U and V is the mean of
// its 2 x 2 pixels (the edge pixels repeated for odd sizes); alpha is
// ignored. The same picture gives the same bytes in either order.
void capture_bottom_up_to_yuv420p(const unsigned char *pixels, int width, int height, bool bgra,
                                  unsigned char *yuv);

#endif

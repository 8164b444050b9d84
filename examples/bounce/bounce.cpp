// bounce: a dozen balls bouncing inside a 640 x 360 virtual screen, on
// kvolib alone. Its atlas is one ball, painted and PNG-encoded at start-up.
#include <kvolib/kvolib.h>
#include <lodepng.h>
#include <stdlib.h>
#include <string.h>

const char *kvo_application_title = "bounce";
enum { BALLS = 12, SIZE = 32, WIDTH = 640, HEIGHT = 360 };
static int dx[BALLS], dy[BALLS];

// An orange ball, opaque inside its circle and clear outside, as PNG bytes.
static void load_ball(void) {
  static unsigned char rgba[SIZE * SIZE * 4];
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      unsigned char *p = rgba + (y * SIZE + x) * 4;
      const int cx = 2 * x + 1 - SIZE, cy = 2 * y + 1 - SIZE;
      p[0] = 255, p[1] = 160, p[2] = 40, p[3] = cx * cx + cy * cy <= SIZE * SIZE ? 255 : 0;
    }
  unsigned char *png = nullptr;
  size_t bytes = 0;
  if (lodepng_encode32(&png, &bytes, rgba, SIZE, SIZE) != 0) kvo_die(1, "cannot encode the ball");
  kvo_frame_t ball = {};
  ball.width = ball.height = ball.source_width = ball.source_height = SIZE;
  strcpy(ball.source_name, "ball");
  kvo_loadframeset(nullptr, png, (int32_t)bytes, &ball, 1);
  free(png);
  if (kvo_frames != 1) kvo_die(1, "cannot load the ball");
}

int kvo_application_init(void) {
  kvo_fixed_width = WIDTH;
  kvo_fixed_height = HEIGHT;
  kvo_alphamode = 1;
  kvo_init();
  load_ball();
  for (int i = 0; i < BALLS; i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->x1 = 40 + 47 * i, s->y1 = 20 + (97 * i) % (HEIGHT - SIZE - 20);
    s->frame = (uint32_t)kvo_findframe("ball"), s->scale = 1.0f, s->visible = 1;
    dx[i] = i % 2 ? 3 : -2, dy[i] = i % 3 ? 2 : -3;
  }
  return 0;
}

int kvo_application_update(void) {  // every 25 ms: one step, reflected at the edges
  for (int i = 0; i < BALLS; i++) {
    kvo_sprite_t *s = &kvo_sprite[i];
    if (s->x1 + dx[i] < 0 || s->x1 + dx[i] > WIDTH - SIZE) dx[i] = -dx[i];
    if (s->y1 + dy[i] < 0 || s->y1 + dy[i] > HEIGHT - SIZE) dy[i] = -dy[i];
    s->x1 += dx[i], s->y1 += dy[i];
  }
  return 0;
}

int kvo_application_drawframe(void) {
  kvo_clear(20, 30, 60, 255);
  return 0;
}

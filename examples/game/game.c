/* catch: a small game in C on kvolib. The player (the green square) moves on
 * the arrow keys; six balls bounce around the 640 x 360 screen; each ball
 * caught is a point, and the score stands at the top left in the atlas's
 * digits. Space sets the score back to 0; Escape ends the game.
 * The atlas atlas.png (make_atlas.py) is read from the working folder. */
#include <kvolib/kvolib.h>
#include <stddef.h>

const char *kvo_application_title = "catch";

enum { WIDTH = 640, HEIGHT = 360, SIZE = 16, BALLS = 6, DIGITS = 5, SPEED = 4 };

/* used, frameset, x1, y1, xoffset, yoffset, width, height, name, source size */
static const kvo_frame_t atlas[] = {
    {1, 0, 0, 0, 0, 0, 16, 16, "player", 16, 16},   {1, 0, 16, 0, 0, 0, 16, 16, "ball", 16, 16},
    {1, 0, 1, 17, 0, 0, 6, 10, "digit0", 6, 10},    {1, 0, 9, 17, 0, 0, 6, 10, "digit1", 6, 10},
    {1, 0, 17, 17, 0, 0, 6, 10, "digit2", 6, 10},   {1, 0, 25, 17, 0, 0, 6, 10, "digit3", 6, 10},
    {1, 0, 33, 17, 0, 0, 6, 10, "digit4", 6, 10},   {1, 0, 41, 17, 0, 0, 6, 10, "digit5", 6, 10},
    {1, 0, 49, 17, 0, 0, 6, 10, "digit6", 6, 10},   {1, 0, 57, 17, 0, 0, 6, 10, "digit7", 6, 10},
    {1, 0, 65, 17, 0, 0, 6, 10, "digit8", 6, 10},   {1, 0, 73, 17, 0, 0, 6, 10, "digit9", 6, 10},
};

static kvo_sprite_t *player, *balls[BALLS], *digits[DIGITS];
static int dx[BALLS], dy[BALLS];
static unsigned score;
static int digit0;  /* frame index of "digit0"; the others follow it */

static kvo_sprite_t *sprite(const char *frame, int x, int y, float scale) {
  kvo_sprite_t *s = kvo_sprite_create();
  if (!s) return NULL;
  s->frame = (uint32_t)kvo_findframe(frame);
  s->x1 = x;
  s->y1 = y;
  s->scale = scale;
  s->rotation = 0.0f;
  s->visible = 1;
  return s;
}

/* The score in the digit sprites, right-aligned, leading zeros shown. */
static void show_score(void) {
  unsigned left = score;
  for (int i = DIGITS - 1; i >= 0; i--) {
    digits[i]->frame = (uint32_t)(digit0 + (int)(left % 10));
    left /= 10;
  }
}

int kvo_application_init(void) {
  kvo_fixed_width = WIDTH;
  kvo_fixed_height = HEIGHT;
  kvo_alphamode = 1;
  kvo_init();
  kvo_loadframeset("atlas.png", NULL, 0, atlas, (int32_t)(sizeof atlas / sizeof atlas[0]));
  if (kvo_loadframeset_failure()[0]) {
    kvo_say("atlas.png: %s", kvo_loadframeset_failure());
    return 1;
  }
  digit0 = kvo_findframe("digit0");
  player = sprite("player", WIDTH / 2, HEIGHT / 2, 1.0f);
  for (int i = 0; i < BALLS; i++) {
    balls[i] = sprite("ball", 40 + 90 * i, 40 + (70 * i) % (HEIGHT - 80), 1.0f);
    dx[i] = i % 2 ? 3 : -2;
    dy[i] = i % 3 ? 2 : -3;
  }
  /* Scaled by 2 about their centres: 12 x 20 pixels, 14 apart. */
  for (int i = 0; i < DIGITS; i++) digits[i] = sprite("digit0", 12 + 14 * i, 10, 2.0f);
  if (!player || !balls[BALLS - 1] || !digits[DIGITS - 1]) {
    kvo_say("the sprite pool is full");
    return 1;
  }
  show_score();
  return 0;
}

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int kvo_application_update(void) {
  if (kvo_key_down(KVO_KEY_LEFT)) player->x1 -= SPEED;
  if (kvo_key_down(KVO_KEY_RIGHT)) player->x1 += SPEED;
  if (kvo_key_down(KVO_KEY_UP)) player->y1 -= SPEED;
  if (kvo_key_down(KVO_KEY_DOWN)) player->y1 += SPEED;
  player->x1 = clamp(player->x1, 0, WIDTH - SIZE);
  player->y1 = clamp(player->y1, 30, HEIGHT - SIZE);
  if (kvo_key_pressed(' ')) score = 0;

  for (int i = 0; i < BALLS; i++) {
    kvo_sprite_t *b = balls[i];
    if (b->x1 + dx[i] < 0 || b->x1 + dx[i] > WIDTH - SIZE) dx[i] = -dx[i];
    if (b->y1 + dy[i] < 30 || b->y1 + dy[i] > HEIGHT - SIZE) dy[i] = -dy[i];
    b->x1 += dx[i];
    b->y1 += dy[i];
    const int ox = b->x1 - player->x1, oy = b->y1 - player->y1;
    if (ox > -SIZE && ox < SIZE && oy > -SIZE && oy < SIZE) {
      score = (score + 1) % 100000;
      b->x1 = b->x1 < WIDTH / 2 ? WIDTH - SIZE - 10 : 10;  /* back in on the far side */
    }
  }
  show_score();
  return 0;
}

int kvo_application_drawframe(void) {
  kvo_clear(10, 20, 40, 255);
  return 0;
}

/* A C program on the installed kvolib: the atlas dot.png from the working
 * folder, one sprite moved every tic, the show ended by the program after
 * 20 tics. Built with gcc, so every name it uses must have C linkage. */
#include <kvolib/kvolib.h>
#include <stddef.h>

const char *kvo_application_title = "c program";

static const kvo_frame_t atlas[] = {
    {1, 0, 0, 0, 0, 0, 16, 16, "dot", 16, 16},
};

int kvo_application_init(void) {
  kvo_fixed_width = 320;
  kvo_fixed_height = 180;
  kvo_alphamode = 1;
  kvo_init();
  kvo_loadframeset("dot.png", NULL, 0, atlas, 1);
  if (kvo_loadframeset_failure()[0]) {
    kvo_say("dot.png: %s", kvo_loadframeset_failure());
    return 1;
  }
  kvo_sprite_t *dot = kvo_sprite_create();
  if (!dot) return 1;
  dot->frame = (uint32_t)kvo_findframe("dot");
  dot->x1 = 10;
  dot->y1 = 10;
  dot->scale = 1.0f;
  dot->visible = 1;
  return 0;
}

int kvo_application_update(void) {
  kvo_sprite[0].x1 += 2;
  while (kvo_platform_next_key() != KVO_KEY_NONE) {
  }
  if (kvo_tics >= 20) kvo_runtime_request_end(0);
  return 0;
}

int kvo_application_drawframe(void) {
  kvo_clear(0, 0, 40, 255);
  return 0;
}

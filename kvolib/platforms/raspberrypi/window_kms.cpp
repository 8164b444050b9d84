// Placeholder until the KMS/DRM layer lands: never usable.
#include <stdio.h>
#include "window_layer.h"

const kvo_window_ops *kvo_layer_kms_create(void) {
  fprintf(stderr, "kvodemo: the kms window layer is not built yet\n");
  return nullptr;
}
int kvo_layer_kms_usable(void) { return 0; }

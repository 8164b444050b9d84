/*
 * Implements the application callbacks over the global app_stub, where they count their calls and
 * find the result to return; ResetAppStub puts counts, hooks and results back to their defaults.
 */
#include "support/app_stub.h"

#include "kvolib.h"

const char *kvo_application_title = "kvolib test application";
AppStub app_stub;

void ResetAppStub() { app_stub = AppStub(); }

int kvo_application_init(void) {
  app_stub.inits++;
  if (app_stub.init_opens_window) {
    kvo_fixed_width = 640;
    kvo_fixed_height = 360;
    kvo_alphamode = 1;
    kvo_init();
  }
  // The hook runs before init_result is read, so it can still change what this call returns.
  if (app_stub.on_init) app_stub.on_init();
  return app_stub.init_result;
}

int kvo_application_update(void) {
  app_stub.updates++;
  app_stub.mousedown_at_update.push_back(dtmp_mousedown);
  if (app_stub.on_update) app_stub.on_update();
  return app_stub.update_result;
}

int kvo_application_drawframe(void) {
  app_stub.draws++;
  kvo_clear(app_stub.grey, app_stub.grey, app_stub.grey, 255);
  return app_stub.draw_result;
}

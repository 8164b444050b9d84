// A stand-in application for driving the platform layer's loop: counts the
// callbacks and lets a test hook into them.
#ifndef TESTS_SUPPORT_APP_STUB_H
#define TESTS_SUPPORT_APP_STUB_H

#include <functional>
#include <vector>

struct AppStub {
  int inits = 0, updates = 0, draws = 0;
  unsigned grey = 128;
  bool init_opens_window = false;       // init calls kvo_init() like a real application
  std::vector<int> mousedown_at_update;  // dtmp_mousedown as each update saw it
  std::function<void()> on_init, on_update;
  int init_result = 0, update_result = 0, draw_result = 0;  // what each callback returns
};

extern AppStub app_stub;
void ResetAppStub();

#endif

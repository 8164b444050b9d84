/*
 * Hands libmikmod four module loaders; a static flag makes later calls do nothing.
 */
#include "module_loaders.h"

#include <mikmod.h>

void registermoduleloaders(void) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  MikMod_RegisterLoader(&load_xm);
  MikMod_RegisterLoader(&load_mod);
  MikMod_RegisterLoader(&load_s3m);
  MikMod_RegisterLoader(&load_it);
}

// The module formats the show plays: XM, and the common MOD, S3M and IT
// that people swap in. libmikmod's other loaders are left out; several of
// them crash on damaged files.
#ifndef DEMO_MODULE_LOADERS_H
#define DEMO_MODULE_LOADERS_H

// Registers the four loaders with libmikmod, once per process (registering
// one twice would loop libmikmod's list of loaders).
void registermoduleloaders(void);

#endif

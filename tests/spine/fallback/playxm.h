// Stand-in for demo/playxm.h while the music module is not in the tree;
// demo/ comes first on the include path, so the real header wins once it
// is there.
#ifndef DEMO_PLAYXM_H
#define DEMO_PLAYXM_H

int playxm(void);
int xmupdate(void);

#endif

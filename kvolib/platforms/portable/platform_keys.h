// The platform's own side of the keys (keys.cpp): what every backend that
// reads a keyboard calls, and the tic clock's latch. Not installed.
#ifndef KVOLIB_PLATFORM_PORTABLE_PLATFORM_KEYS_H
#define KVOLIB_PLATFORM_PORTABLE_PLATFORM_KEYS_H

#ifdef __cplusplus
extern "C" {
#endif

// The one way a backend reports a key: key is a platform key (kvolib_platform.h:
// a character in lower case or a KVO_KEY_ code; anything else is ignored),
// down is 1 when it goes down and 0 when it comes up. Every down, an
// autorepeat of a held key too, is queued for kvo_platform_next_key; the
// key state (kvo_key_down, kvo_key_pressed, kvo_key_released) sees only the
// changes, so an autorepeat while held is no new press, and an up for a key
// not down is nothing. Called by the X11 layer (KeyPress / KeyRelease), the
// browser (keydown / keyup), and the console's keyboard reader (evdev: value
// 1 and 2 as down, 0 as up). On the program's thread only.
void kvo_platform_key_changed(int key, int down);

// Every key held is let go (the window lost the keyboard's focus), each as
// kvo_platform_key_changed(key, 0).
void kvo_platform_keys_release_all(void);

// A tic begins (kvo_platform_ticready when it says one is due): the presses
// and releases since the previous tic become this tic's.
void kvo_platform_keys_tic(void);

#ifdef __cplusplus
}
#endif

#endif

// R in a window: the current scene's file read again from disk, so that an
// author sees a changed scene without starting the show over. When the
// scene's text form (data/NAME.txt in the folder of the text forms) is
// newer than data/NAME.dat and the boxart tool is there, the file is first
// rebuilt from it with `boxart build`; otherwise the file is reloaded as it
// is. The scene is then entered again as the show has it at the current
// position (schedule_enter_at). What was done is said in one line.
//
// The folder of the text forms is KVO_SCENE_TEXT, else the source tree's
// data/ that the program was built from; the tool is the boxart built with
// the program. An installed program has neither, and reloads the file.
#ifndef DEMO_SCENE_RELOAD_H
#define DEMO_SCENE_RELOAD_H

#include <string>

// What a reload does with a scene file.
enum reload_way {
  RELOAD_NO_FILE,   // the scene shows no file: it is only entered again
  RELOAD_AS_IS,     // the file is read again as it is
  RELOAD_REBUILD,   // rebuilt from the text form first
};

// The way for the scene file `dat` (a path like "data/heart.dat") with the
// text forms in text_dir and the tool at `tool` ("" for none): a rebuild
// when text_dir/NAME.txt exists and is newer than dat (or dat is missing)
// and the tool is a program; *text gets the text form's path.
reload_way scene_reload_way(const char *dat, const std::string &text_dir, const std::string &tool,
                            std::string *text);

// The reload of the current scene (R).
void scene_reload(void);

#endif

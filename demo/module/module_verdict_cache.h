// A record of the modules whose trial passed, so that a start after the
// first plays the song without trying it out again (on a Pi Zero the trial
// takes seconds). A pass is kept per song and per libmikmod: the key is a
// 128-bit sum of the module's bytes with their count, and libmikmod's
// version, and the order position the show starts from (the trial measures
// the song's length from there, and the record keeps that length). Refusals
// are not kept: a refused module is tried every time.
//
// The records are files in the user's cache folder, "$XDG_CACHE_HOME/kvodemo"
// ("~/.cache/kvodemo" without it), each written whole under another name and
// renamed into place. A record that is not exactly what it should be (cut
// short, written over, not a file) is as good as none: the module is tried
// and the record written afresh. Nothing is said about the cache: without
// it (no folder, no room) the show only starts as it did before.
#ifndef DEMO_MODULE_VERDICT_CACHE_H
#define DEMO_MODULE_VERDICT_CACHE_H

#include <string>
#include <vector>

// The folder of the records from the environment; "" for none (neither
// XDG_CACHE_HOME nor HOME an absolute path).
std::string verdictcachedir(void);

// A pass on record in dir for these bytes under this libmikmod version,
// from order position start; song_frames (if not null) is then the length
// the trial measured.
bool verdictcachedin(const std::string &dir, const std::vector<char> &bytes, long mikmod_version,
                     int start = 0, unsigned long long *song_frames = nullptr);
// Records a pass and the song's length; 0, or -1 when it could not be
// written (nothing is left half-written).
int verdictstorein(const std::string &dir, const std::vector<char> &bytes, long mikmod_version,
                   int start = 0, unsigned long long song_frames = 0);

// The two above for the show: the environment's folder, the libmikmod the
// program runs with.
bool verdictcached(const std::vector<char> &bytes, int start, unsigned long long *song_frames);
void verdictremember(const std::vector<char> &bytes, int start, unsigned long long song_frames);

#endif

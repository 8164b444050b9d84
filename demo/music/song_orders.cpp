// The two numberings of song_orders.h.
#include "song_orders.h"

namespace {

const MODULE *song;
std::vector<int> file_index_of;  // the file's index of each libmikmod position; empty: the same

int player_positions(void) { return song ? song->numpos : 0; }

}  // namespace

void songordersuse(const MODULE *m, const std::vector<int> &file_index) {
  song = m;
  // A list whose size differs from numpos is dropped, and both numberings then count as the same.
  file_index_of = m && file_index.size() == m->numpos ? file_index : std::vector<int>();
}

int songfileposition(int p) {
  if (file_index_of.empty() || p < 0) return p;
  if (p < (int)file_index_of.size()) return file_index_of[p];
  // With file indices 0, 2, 3 the file has 4 positions, so player position 3 becomes 4 and
  // position 4 becomes 5.
  return songfilepositions() + (p - (int)file_index_of.size());
}

int songplayerposition(int f) {
  if (f < 0 || f >= songfilepositions()) return -1;
  if (file_index_of.empty()) return f;
  // Relies on ascending indices: with 0, 2, 3, file position 1 gives k = 1, the entry for 2.
  for (size_t k = 0; k < file_index_of.size(); k++)
    if (file_index_of[k] >= f) return (int)k;
  return -1;
}

int songfilepositions(void) {
  if (file_index_of.empty()) return player_positions();
  return file_index_of.back() + 1;
}

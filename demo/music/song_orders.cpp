// The two numberings of song_orders.h.
#include "song_orders.h"

namespace {

const MODULE *song;
std::vector<int> index;  // file index of each libmikmod position; empty: the same

int player_positions(void) { return song ? song->numpos : 0; }

}  // namespace

void songordersuse(const MODULE *m, const std::vector<int> &file_index) {
  song = m;
  index = m && file_index.size() == m->numpos ? file_index : std::vector<int>();
}

int songfileposition(int p) {
  if (index.empty() || p < 0) return p;
  if (p < (int)index.size()) return index[p];
  return songfilepositions() + (p - (int)index.size());
}

int songplayerposition(int f) {
  if (f < 0 || f >= songfilepositions()) return -1;
  if (index.empty()) return f;
  for (size_t k = 0; k < index.size(); k++)
    if (index[k] >= f) return (int)k;
  return -1;
}

int songfilepositions(void) {
  if (index.empty()) return player_positions();
  return index.back() + 1;
}

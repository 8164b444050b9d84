// The show's player against libopenmpt on small modules made here, each
// holding one thing a tracker does that the show once got wrong: a loop
// back at the song's end (its last row was lost), pattern loops (the row
// shown was the loop's target during the looping row), an S3M's skip
// markers, and an IT's (libmikmod leaves them out of its order list,
// renumbering every later position), and pattern breaks and tempo changes (the length shown
// was counted from the header's speed and every pattern's rows). At every
// slice of one tic the show's position is libopenmpt's within a tic, the
// last row libopenmpt plays is shown, and the song lasts as long.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>

#include "openmpt_reference.h"
#include "show_play.h"
#include "support/s3m_writer.h"
#include "xm.h"

namespace {

using kvo_test::ReferencePlay;
using kvo_test::S3mSong;
using kvo_test::ShowPlay;
using kvo_test::SongPlace;

// One 25 ms tic of sample frames.
const uint32_t kTic = 1102;

typedef std::vector<uint8_t> Bytes;

xm::Instrument tone() {
  xm::Instrument ins;
  ins.name = "tone";
  for (int i = 0; i < 256; i++) ins.sample.data.push_back((int16_t)(8000 * sin(i * 2 * M_PI / 64)));
  ins.sample.loop_start = 0;
  ins.sample.loop_length = 256;
  return ins;
}

// `patterns` patterns of `rows` rows on two channels, a note every 4 rows,
// played in order.
xm::Module xm_song(int patterns, int rows) {
  xm::Module m;
  m.name = "players";
  m.channels = 2;
  m.instruments.push_back(tone());
  for (int p = 0; p < patterns; p++) {
    xm::Pattern pat(rows, m.channels);
    for (int r = 0; r < rows; r += 4) {
      pat.at(r, 0).note = (uint8_t)(49 + p + r / 4);
      pat.at(r, 0).ins = 1;
    }
    m.patterns.push_back(pat);
    m.orders.push_back((uint8_t)p);
  }
  return m;
}

void fx(xm::Module &m, int pattern, int row, int effect, int param) {
  m.patterns[pattern].at(row, 1).fx = (uint8_t)effect;
  m.patterns[pattern].at(row, 1).param = (uint8_t)param;
}

// Four positions of 16 rows; the last row jumps back to order 1.
Bytes xm_loop_back() {
  xm::Module m = xm_song(4, 16);
  fx(m, 3, 15, 0x0B, 1);
  return xm::write(m);
}

// Rows 16 to 31 of the first pattern played three times (E60, E62), rows
// 4 to 6 of the second twice, then one more position.
Bytes xm_pattern_loop() {
  xm::Module m = xm_song(3, 32);
  fx(m, 0, 16, 0x0E, 0x60);
  fx(m, 0, 31, 0x0E, 0x62);
  fx(m, 1, 4, 0x0E, 0x60);
  fx(m, 1, 6, 0x0E, 0x61);
  return xm::write(m);
}

// Pattern delays: row 5 held 3 times (EE2), row 9 twice (EE1), and a jump
// back at the song's end. (A delay on the jumping row itself libmikmod
// plays on the jump's target, not on that row as libopenmpt does.)
Bytes xm_pattern_delay() {
  xm::Module m = xm_song(2, 16);
  fx(m, 0, 5, 0x0E, 0xE2);
  fx(m, 0, 9, 0x0E, 0xE1);
  fx(m, 1, 15, 0x0B, 0);
  return xm::write(m);
}

// Breaks and tempo changes: the header's speed 6 at 125 BPM, then speed 3
// from row 2, 150 BPM from the second pattern, and each pattern broken off
// early (D00 at row 8, D04 to the third pattern's row 4).
Bytes xm_breaks_and_tempo() {
  xm::Module m = xm_song(3, 32);
  fx(m, 0, 2, 0x0F, 3);
  fx(m, 0, 8, 0x0D, 0x00);
  fx(m, 1, 0, 0x0F, 150);
  fx(m, 1, 12, 0x0D, 0x04);
  return xm::write(m);
}

// An S3M of 64-row patterns, each broken off after 16 rows (C00), a note
// every 4 rows, played in the order given.
S3mSong s3m_song(int patterns, std::vector<uint8_t> orders) {
  S3mSong s;
  s.orders = orders;
  for (int i = 0; i < 64; i++) s.sample.push_back((int8_t)(90 * sin(i * 2 * M_PI / 32)));
  for (int p = 0; p < patterns; p++) {
    s.AddPattern();
    for (int r = 0; r < 16; r += 4) {
      s.At(p, r, 0).note = (uint8_t)(0x40 + (p + r / 4) % 12);
      s.At(p, r, 0).ins = 1;
    }
    s.At(p, 15, 1).cmd = 3;  // C00
  }
  return s;
}

// Skip markers between positions and after the end marker, a pattern
// after it that is never played.
Bytes s3m_skip_markers() {
  return kvo_test::WriteS3m(s3m_song(3, {0, 254, 1, 254, 254, 2, 255, 1}));
}

// A pattern loop (SB0 at row 4, SB2 at row 7) and a jump back to order 0 at
// the end (B00 on the last row), in the order given.
S3mSong s3m_loop_song(std::vector<uint8_t> orders) {
  S3mSong s = s3m_song(2, orders);
  s.At(0, 4, 1).cmd = 19;
  s.At(0, 4, 1).info = 0xB0;
  s.At(0, 7, 1).cmd = 19;
  s.At(0, 7, 1).info = 0xB2;
  s.At(1, 15, 1).cmd = 2;  // B00, in place of the break
  s.At(1, 15, 1).info = 0;
  return s;
}
Bytes s3m_loop(std::vector<uint8_t> orders = {0, 1}) { return kvo_test::WriteS3m(s3m_loop_song(orders)); }
Bytes it_loop(std::vector<uint8_t> orders) { return kvo_test::WriteIt(s3m_loop_song(orders)); }

struct Case {
  const char *name;
  Bytes bytes;
  int start;      // KVO_START's order position, in the file's numbering
  int positions;  // the order list's length as the show counts it
};

std::string place_text(const SongPlace &p) {
  return std::to_string(p.position) + "/" + std::to_string(p.row);
}

// The first slice whose place in the show is not libopenmpt's at that
// slice or the one before or after; -1 when there is none.
int first_off(const ShowPlay &show, const ReferencePlay &ref) {
  const size_t n = std::min(show.places.size(), ref.places.size());
  for (size_t i = 0; i < n; i++) {
    const SongPlace &s = show.places[i];
    if (s == ref.places[i]) continue;
    if (i > 0 && s == ref.places[i - 1]) continue;
    if (i + 1 < ref.places.size() && s == ref.places[i + 1]) continue;
    return (int)i;
  }
  return -1;
}

std::vector<Case> cases() {
  return {
      {"xm loop back at the end", xm_loop_back(), 0, 4},
      {"xm pattern loops", xm_pattern_loop(), 0, 3},
      {"xm breaks and tempo changes", xm_breaks_and_tempo(), 0, 3},
      {"xm pattern delays", xm_pattern_delay(), 0, 2},
      {"s3m skip markers", s3m_skip_markers(), 0, 6},
      {"s3m skip markers from order 5", s3m_skip_markers(), 5, 6},
      {"s3m from the position after a marker", s3m_skip_markers(), 2, 6},
      {"s3m pattern loop and loop back", s3m_loop(), 0, 2},
      {"s3m with markers, a pattern loop and loop back", s3m_loop({254, 0, 254, 1}), 0, 4},
      {"it with markers, a pattern loop and loop back", it_loop({0, 254, 1, 255}), 0, 3},
      {"it from a marker", kvo_test::WriteIt(s3m_song(3, {0, 254, 1, 254, 2, 255})), 1, 5},
  };
}

TEST(Players, TheShowFollowsLibopenmptWithinATic) {
  for (const Case &c : cases()) {
    ReferencePlay ref;
    ShowPlay show;
    std::string error;
    ASSERT_TRUE(kvo_test::PlayWithOpenmpt(c.bytes, kTic, c.start, &ref, &error)) << c.name << ": " << error;
    ASSERT_TRUE(kvo_test::PlayWithShow(c.bytes, kTic, c.start, &show, &error)) << c.name << ": " << error;
    ASSERT_FALSE(ref.places.empty()) << c.name;
    const int off = first_off(show, ref);
    EXPECT_EQ(off, -1) << c.name << ": at slice " << off << " the show is at "
                       << place_text(show.places[off]) << ", libopenmpt at "
                       << place_text(ref.places[off]);
    EXPECT_EQ(show.positions, c.positions) << c.name;
  }
}

TEST(Players, TheLastRowIsShownAndTheSongLastsAsLong) {
  for (const Case &c : cases()) {
    ReferencePlay ref;
    ShowPlay show;
    std::string error;
    ASSERT_TRUE(kvo_test::PlayWithOpenmpt(c.bytes, kTic, c.start, &ref, &error)) << c.name << ": " << error;
    ASSERT_TRUE(kvo_test::PlayWithShow(c.bytes, kTic, c.start, &show, &error)) << c.name << ": " << error;
    ASSERT_FALSE(ref.places.empty()) << c.name;
    const SongPlace last = ref.places.back();
    EXPECT_NE(std::find(show.places.begin(), show.places.end(), last), show.places.end())
        << c.name << ": the last row, " << place_text(last) << ", is never shown";
    EXPECT_NEAR((double)show.frames, (double)ref.frames, kTic) << c.name;
  }
}

// The progress line's length: the song as it is played, to the millisecond.
TEST(Players, TheLengthShownIsTheSongsAsPlayed) {
  for (const Case &c : cases()) {
    ReferencePlay ref;
    ShowPlay show;
    std::string error;
    ASSERT_TRUE(kvo_test::PlayWithOpenmpt(c.bytes, kTic, c.start, &ref, &error)) << c.name << ": " << error;
    ASSERT_TRUE(kvo_test::PlayWithShow(c.bytes, kTic, c.start, &show, &error)) << c.name << ": " << error;
    EXPECT_NEAR((double)show.length_ms, ref.frames * 1000.0 / 44100, 1.0) << c.name;
  }
}

}  // namespace

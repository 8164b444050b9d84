// The composition. Everything is written onto one song-wide timeline of
// rows (position x 64 + row) and cut into one 64-row pattern per order
// position at the end, so that echoes and releases may cross a pattern's
// edge. Sections, by order position (the scene each one plays under):
//   0      16 rows: a drone and a far-away heartbeat        ("black")
//   1      the pad rises, a noise riser into the groove     ("fade")
//   2-4    the first groove: Dm Bb F C, adding parts        ("jojo")
//   5      sparse: a held chord and four knocks on rows 27, 29, 42, 44
//   6-8    the drums build, one part at a time              ("beat1-3")
//   9-10   the lead over the full groove                    ("lead2")
//   11     a heartbeat                                      ("heart")
//   12-14  calmer credits: Bbmaj7 F/A Gm7 A                 ("cred1-3")
//   15     the lead again                                   ("lead1")
//   16     a broken beat                                    ("beat2")
//   17-19  the finale builds                                ("hal1")
//   20-21  the finale, lead in thirds                       ("hal2")
//   22     32 rows: the last chord, D major, dying away; then the song ends.
#include "song.h"

#include <algorithm>
#include <vector>

#include "synth.h"

namespace song {

namespace {

enum Channel { KICK, SNARE, HAT, PERC, BASS, PAD1, PAD2, PAD3, LEAD, ECHO, ARP, FX };
enum Ins {
  I_KICK = 1, I_SNARE, I_HATC, I_HATO, I_KNOCK, I_BASS, I_PAD, I_LEAD, I_PLUCK, I_CRASH,
  I_HEART, I_RISER
};

const uint8_t kKeyOff = 97;
const uint8_t kFxPortaUp = 0x1, kFxPan = 0x8;

// "C-4", "A#1": 0-based note numbers, C-0 = 0, C-4 = 48.
int N(const char *s) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int n = base[s[0] - 'A'];
  if (s[1] == '#') n++;
  return n + 12 * (s[2] - '0');
}

int T(int pos, int row) { return pos * kRows + row; }

struct Timeline {
  std::vector<xm::Cell> cells;
  std::vector<bool> held;  // rows over which a held note sounds on its channel
  Timeline()
      : cells((size_t)kPositions * kRows * kChannels),
        held((size_t)kPositions * kRows * kChannels) {}
  bool inside(int t) const { return t >= 0 && t < kPositions * kRows; }
  xm::Cell &at(int t, int ch) { return cells[(size_t)t * kChannels + ch]; }
  size_t index(int t, int ch) const { return (size_t)t * kChannels + ch; }

  // A note held for len rows, then released: no key-off written for an
  // earlier or later note may cut into it.
  void held_note(int ch, int t, int n, int ins, int vol, int len) {
    note(ch, t, n, ins, vol);
    for (int u = t + 1; u < t + len; u++) {
      if (!inside(u)) break;
      held[index(u, ch)] = true;
      if (at(u, ch).note == kKeyOff) at(u, ch).note = 0;
    }
    off(ch, t + len);
  }

  void note(int ch, int t, int n, int ins, int vol) {
    if (!inside(t)) return;
    xm::Cell &c = at(t, ch);
    c.note = (uint8_t)(n + 1);
    c.ins = (uint8_t)ins;
    c.vol = (uint8_t)(0x10 + std::max(0, std::min(64, vol)));
  }
  // A key-off, unless a note starts there or a held note sounds on.
  void off(int ch, int t) {
    if (!inside(t)) return;
    xm::Cell &c = at(t, ch);
    if (c.note || held[index(t, ch)]) return;
    c.note = kKeyOff;
  }
  void volcol(int ch, int t, uint8_t v) {
    if (inside(t)) at(t, ch).vol = v;
  }
  void fx(int ch, int t, uint8_t f, uint8_t p) {
    if (!inside(t)) return;
    at(t, ch).fx = f;
    at(t, ch).param = p;
  }
  // Fine volume slides (once per row) over rows [from, to), every `every`.
  void fine_slide(int ch, int from, int to, int step, int every = 1) {
    for (int t = from; t < to; t += every) {
      if (step > 0) volcol(ch, t, (uint8_t)(0x90 + std::min(15, step)));
      if (step < 0) volcol(ch, t, (uint8_t)(0x80 + std::min(15, -step)));
    }
  }
};

struct Chord {
  int bass;
  int pad[3];
  int arp[4];
};

Chord chord(const char *b, const char *p0, const char *p1, const char *p2, const char *a0,
            const char *a1, const char *a2, const char *a3) {
  return Chord{N(b), {N(p0), N(p1), N(p2)}, {N(a0), N(a1), N(a2), N(a3)}};
}

const Chord Dm = chord("D-2", "A-3", "D-4", "F-4", "D-4", "F-4", "A-4", "D-5");
const Chord Bb = chord("A#1", "A#3", "D-4", "F-4", "A#3", "D-4", "F-4", "A#4");
const Chord F = chord("F-2", "A-3", "C-4", "F-4", "C-4", "F-4", "A-4", "C-5");
const Chord C = chord("C-2", "G-3", "C-4", "E-4", "C-4", "E-4", "G-4", "C-5");
const Chord Bbmaj7 = chord("A#1", "A-3", "D-4", "F-4", "A#3", "D-4", "F-4", "A-4");
const Chord FoverA = chord("A-1", "A-3", "C-4", "F-4", "A-3", "C-4", "F-4", "A-4");
const Chord Gm7 = chord("G-1", "A#3", "D-4", "F-4", "G-3", "A#3", "D-4", "F-4");
const Chord A = chord("A-1", "A-3", "C#4", "E-4", "A-3", "C#4", "E-4", "A-4");
const Chord Dmaj = chord("D-2", "A-3", "D-4", "F#4", "D-4", "F#4", "A-4", "D-5");

typedef Chord Prog[4];  // one chord per bar
const Prog kGroove = {Dm, Bb, F, C};
const Prog kCredits = {Bbmaj7, FoverA, Gm7, A};
const Prog kHeart = {Dm, Dm, Bb, A};

const uint8_t kPadPan[3] = {0x48, 0x80, 0xb8};

bool same(const Chord &a, const Chord &b) {
  return a.pad[0] == b.pad[0] && a.pad[1] == b.pad[1] && a.pad[2] == b.pad[2];
}

// ---- parts ----

void pads(Timeline &tl, int pos, const Prog &prog, int vol) {
  for (int b = 0; b < 4; b++) {
    if (b > 0 && same(prog[b], prog[b - 1])) continue;
    for (int i = 0; i < 3; i++) {
      tl.note(PAD1 + i, T(pos, 16 * b), prog[b].pad[i], I_PAD, vol);
      tl.fx(PAD1 + i, T(pos, 16 * b), kFxPan, kPadPan[i]);
    }
  }
}

void pads_off(Timeline &tl, int t) {
  for (int i = 0; i < 3; i++) tl.off(PAD1 + i, t);
}

struct Hit {
  int row, interval, len;
  double vel;
};

void bass_line(Timeline &tl, int pos, const Prog &prog, int vol, const std::vector<Hit> &bar,
               int last_row = 64) {
  for (int b = 0; b < 4; b++)
    for (const Hit &h : bar) {
      const int row = 16 * b + h.row;
      if (row >= last_row) continue;
      tl.held_note(BASS, T(pos, row), prog[b].bass + h.interval, I_BASS, (int)(vol * h.vel),
                   std::min(h.len, last_row - row));
    }
}

const std::vector<Hit> kBassGroove = {{0, 0, 3, 1.0},   {3, 0, 2, 0.72}, {6, 12, 2, 0.85},
                                      {8, 0, 3, 0.95},  {11, 0, 1, 0.7}, {12, 7, 2, 0.82},
                                      {14, 12, 2, 0.78}};
const std::vector<Hit> kBassEighths = {{0, 0, 1, 1.0},  {2, 0, 1, 0.7},  {4, 0, 1, 0.9},
                                       {6, 12, 1, 0.7}, {8, 0, 1, 1.0},  {10, 0, 1, 0.7},
                                       {12, 0, 1, 0.9}, {14, 12, 1, 0.7}};
const std::vector<Hit> kBassBreak = {{0, 0, 2, 1.0},  {3, 0, 1, 0.75}, {5, 12, 1, 0.7},
                                     {7, 0, 2, 0.9},  {10, 0, 2, 0.9}, {13, 7, 1, 0.75},
                                     {14, 12, 2, 0.8}};
const std::vector<Hit> kBassLong = {{0, 0, 14, 1.0}};
const std::vector<Hit> kBassCredits = {{0, 0, 10, 1.0}, {10, 0, 2, 0.75}, {12, 7, 4, 0.8}};

void kicks(Timeline &tl, int pos, int vol, const std::vector<int> &bar_rows, int last_row = 64) {
  for (int b = 0; b < 4; b++)
    for (int r : bar_rows)
      if (16 * b + r < last_row) tl.note(KICK, T(pos, 16 * b + r), N("C-4"), I_KICK, vol);
}

void snares(Timeline &tl, int pos, int vol, const std::vector<int> &bar_rows, int last_row = 64) {
  for (int b = 0; b < 4; b++)
    for (int r : bar_rows)
      if (16 * b + r < last_row) tl.note(SNARE, T(pos, 16 * b + r), N("C-4"), I_SNARE, vol);
}

void hats8(Timeline &tl, int pos, int vol, int last_row = 64) {
  for (int r = 2; r < last_row; r += 4) tl.note(HAT, T(pos, r), N("C-4"), I_HATC, vol);
}

void hats16(Timeline &tl, int pos, int vol, bool open = false, int last_row = 64) {
  for (int r = 0; r < last_row; r++) {
    int v = r % 4 == 2 ? vol : r % 2 ? vol * 55 / 100 : vol * 75 / 100;
    if (open && r % 16 == 14) {
      tl.note(HAT, T(pos, r), N("C-4"), I_HATO, vol * 85 / 100);
      continue;
    }
    tl.note(HAT, T(pos, r), N("C-4"), I_HATC, v);
  }
}

void snare_roll(Timeline &tl, int pos, int from, int to, int v0, int v1) {
  for (int r = from; r < to; r++) {
    const int v = v0 + (v1 - v0) * (r - from) / std::max(1, to - from - 1);
    tl.note(SNARE, T(pos, r), N("C-4"), I_SNARE, v);
  }
}

void crash(Timeline &tl, int pos, int vol) { tl.note(FX, T(pos, 0), N("C-4"), I_CRASH, vol); }

// A noise sweep over rows [from, to) of a position: up in pitch and volume.
void riser(Timeline &tl, int pos, int from, int to, int v0, int porta, int vstep) {
  tl.note(FX, T(pos, from), N("C-4"), I_RISER, v0);
  for (int r = from; r < to; r++) {
    tl.fx(FX, T(pos, r), kFxPortaUp, (uint8_t)porta);
    if (r > from) tl.volcol(FX, T(pos, r), (uint8_t)(0x90 + vstep));
  }
  tl.off(FX, T(pos, to));
}

void knocks(Timeline &tl, int pos, int vol) {
  const int rows[4] = {27, 29, 42, 44};
  const int vel[4] = {100, 88, 100, 88};
  for (int i = 0; i < 4; i++) tl.note(PERC, T(pos, rows[i]), N("C-4"), I_KNOCK, vol * vel[i] / 100);
}

void arp16(Timeline &tl, int pos, const Prog &prog, int vol, int last_row = 64) {
  static const int seq[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 2};
  for (int r = 0; r < last_row; r++) {
    const Chord &c = prog[r / 16];
    const int v = r % 4 == 0 ? vol : vol * 70 / 100;
    tl.note(ARP, T(pos, r), c.arp[seq[r % 16]] + 12, I_PLUCK, v);
  }
}

void arp8(Timeline &tl, int pos, const Prog &prog, int vol) {
  static const int seq[8] = {0, 2, 1, 3, 2, 1, 3, 2};
  for (int r = 0; r < 64; r += 2) {
    const Chord &c = prog[r / 16];
    const int v = r % 8 == 0 ? vol : vol * 75 / 100;
    tl.note(ARP, T(pos, r), c.arp[seq[(r / 2) % 8]] + 12, I_PLUCK, v);
  }
}

struct Tone {
  int row;
  const char *note;
  int len;
};
typedef std::vector<Tone> Phrase;

// Over Dm Bb F C: the statement, its answer, a variant that leads on, and
// the closing line of the finale.
const Phrase kPhraseA = {{0, "A-4", 6},  {6, "C-5", 2},  {8, "D-5", 6},  {14, "E-5", 2},
                         {16, "F-5", 6}, {22, "E-5", 2}, {24, "D-5", 4}, {28, "C-5", 4},
                         {32, "C-5", 6}, {38, "A-4", 2}, {40, "C-5", 4}, {44, "F-5", 4},
                         {48, "E-5", 8}, {56, "D-5", 4}, {60, "C-5", 4}};
const Phrase kPhraseB = {{0, "D-5", 6},  {6, "F-5", 2},  {8, "A-5", 8},  {16, "G-5", 4},
                         {20, "F-5", 4}, {24, "D-5", 6}, {30, "F-5", 2}, {32, "C-5", 4},
                         {36, "F-5", 4}, {40, "A-5", 4}, {44, "G-5", 4}, {48, "G-5", 4},
                         {52, "E-5", 4}, {56, "D-5", 8}};
const Phrase kPhraseA2 = {{0, "A-4", 6},  {6, "C-5", 2},  {8, "D-5", 6},  {14, "E-5", 2},
                          {16, "F-5", 6}, {22, "E-5", 2}, {24, "D-5", 4}, {28, "C-5", 4},
                          {32, "C-5", 6}, {38, "A-4", 2}, {40, "C-5", 4}, {44, "F-5", 4},
                          {48, "E-5", 4}, {52, "F-5", 4}, {56, "G-5", 6}, {62, "A-5", 2}};
const Phrase kPhraseC = {{0, "A-5", 4},  {4, "G-5", 2},  {6, "F-5", 2},  {8, "E-5", 4},
                         {12, "F-5", 4}, {16, "D-5", 8}, {24, "F-5", 4}, {28, "A-5", 4},
                         {32, "A-5", 6}, {38, "F-5", 2}, {40, "G-5", 4}, {44, "F-5", 4},
                         {48, "E-5", 8}, {56, "G-5", 4}, {60, "E-5", 4}};

// The diatonic third below, in D natural minor.
int third_below(int n) {
  static const int scale[7] = {2, 4, 5, 7, 9, 10, 0};  // D E F G A Bb C
  const int pc = n % 12;
  for (int i = 0; i < 7; i++)
    if (scale[i] == pc) {
      const int j = (i + 5) % 7;  // two steps down
      int d = pc - scale[j];
      if (d <= 0) d += 12;
      return n - d;
    }
  return n - 3;
}

enum Second { NONE, ECHOED, THIRDS };

// The lead line; the ECHO channel either repeats it three rows later,
// softer and on the other side, or doubles it a third below.
void lead(Timeline &tl, int pos, const Phrase &ph, int vol, Second second) {
  for (const Tone &t : ph) {
    tl.held_note(LEAD, T(pos, t.row), N(t.note), I_LEAD, vol, t.len);
    if (second == ECHOED)
      tl.held_note(ECHO, T(pos, t.row + 3), N(t.note), I_LEAD, vol * 40 / 100, t.len);
    if (second == THIRDS)
      tl.held_note(ECHO, T(pos, t.row), third_below(N(t.note)), I_LEAD, vol * 70 / 100, t.len);
  }
}

void pan_setup(Timeline &tl, int t) {
  tl.fx(LEAD, t, kFxPan, 0x70);
  tl.fx(ECHO, t, kFxPan, 0xa8);
  tl.fx(ARP, t, kFxPan, 0x98);
  tl.fx(HAT, t, kFxPan, 0xa0);
  tl.fx(SNARE, t, kFxPan, 0x78);
  tl.fx(PERC, t, kFxPan, 0x68);
}

// A full groove: the drums and the bass line of one position, at `gain`
// percent of their full volumes.
void groove(Timeline &tl, int pos, int last_row = 64, int gain = 100) {
  kicks(tl, pos, 60 * gain / 100, {0, 4, 8, 12}, last_row);
  snares(tl, pos, 46 * gain / 100, {4, 12}, last_row);
  hats16(tl, pos, 30 * gain / 100, true, last_row);
  bass_line(tl, pos, kGroove, 50 * gain / 100, kBassGroove, last_row);
}

// ---- the sections ----

// Cuts every sounding part at t: the stop before a new section.
void stop_all(Timeline &tl, int t) {
  for (int ch : {BASS, PAD1, PAD2, PAD3, LEAD, ECHO, ARP, FX}) tl.off(ch, t);
}

// A held chord that swells in from nothing (no attack to hear) over `rows`.
void swell(Timeline &tl, int t, const Chord &c, int rows, int step) {
  for (int i = 0; i < 3; i++) {
    tl.note(PAD1 + i, t, c.pad[i], I_PAD, 0);
    tl.fx(PAD1 + i, t, kFxPan, kPadPan[i]);
    tl.fine_slide(PAD1 + i, t + 1, t + rows, step);
  }
}

// The loudness arc, by section (RMS of the mix, libmikmod's render): the
// intro near silence, each groove a step louder than the one before, the
// knock and the heartbeat far below, the finale the loudest, and every
// stretch broken by a stop or a fill within three positions, so that no
// part holds one level for long.
void compose_sections(Timeline &tl) {
  // 0 "black": a short breath before the picture, 16 rows (2.5 s). A low D
  // and A drift in; a heartbeat far away. The D starts on the first row,
  // at volume 0: libmikmod leaves its own tempo (125 BPM) in force until
  // the first tick on which a voice sounds.
  tl.note(PAD1, T(0, 0), N("D-3"), I_PAD, 0);
  tl.fx(PAD1, T(0, 0), kFxPan, 0x60);
  tl.fine_slide(PAD1, T(0, 1), T(0, 16), 1);
  tl.note(PAD2, T(0, 4), N("A-3"), I_PAD, 0);
  tl.fx(PAD2, T(0, 4), kFxPan, 0xa0);
  tl.fine_slide(PAD2, T(0, 5), T(0, 16), 1);
  for (int r : {8, 10}) tl.note(KICK, T(0, r), N("C-4"), I_HEART, r == 8 ? 12 : 8);

  // 1 "fade": the pad rises, voice by voice, Dm to Bb to C; noise swells.
  tl.fine_slide(PAD1, T(1, 0), T(1, 32), 1);
  tl.fine_slide(PAD2, T(1, 0), T(1, 32), 1);
  tl.note(PAD3, T(1, 16), N("F-4"), I_PAD, 0);
  tl.fx(PAD3, T(1, 16), kFxPan, 0xb8);
  tl.fine_slide(PAD3, T(1, 17), T(1, 32), 2);
  const Chord rise[2] = {Bb, C};
  for (int b = 0; b < 2; b++)
    for (int i = 0; i < 3; i++) {
      tl.note(PAD1 + i, T(1, 32 + 16 * b), rise[b].pad[i], I_PAD, 20 + 4 * b);
      tl.fx(PAD1 + i, T(1, 32 + 16 * b), kFxPan, kPadPan[i]);
    }
  riser(tl, 1, 32, 64, 2, 2, 1);
  tl.note(BASS, T(1, 48), N("C-2"), I_BASS, 26);
  for (int r = 56; r < 64; r += 2) tl.note(KICK, T(1, r), N("C-4"), I_KICK, 16 + 4 * (r - 56));

  // 2-4 "jojo": the first groove, soft at first, a part more in each
  // position, and a build into a stop before the knock.
  pan_setup(tl, T(2, 0));
  crash(tl, 2, 30);
  kicks(tl, 2, 34, {0, 4, 8, 12});
  hats8(tl, 2, 24);
  bass_line(tl, 2, kGroove, 28, kBassGroove);
  pads(tl, 2, kGroove, 16);

  kicks(tl, 3, 44, {0, 4, 8, 12});
  snares(tl, 3, 34, {4, 12});
  hats16(tl, 3, 24);
  bass_line(tl, 3, kGroove, 36, kBassGroove);
  pads(tl, 3, kGroove, 18);

  crash(tl, 4, 40);
  kicks(tl, 4, 60, {0, 4, 8, 12}, 56);
  for (int r = 56; r < 60; r++) tl.note(KICK, T(4, r), N("C-4"), I_KICK, 44 + 5 * (r - 56));
  snares(tl, 4, 46, {4, 12}, 48);
  snare_roll(tl, 4, 48, 60, 16, 58);
  hats16(tl, 4, 30, true, 56);
  bass_line(tl, 4, kGroove, 50, kBassGroove, 60);
  pads(tl, 4, kGroove, 20);
  arp16(tl, 4, kGroove, 24, 60);
  riser(tl, 4, 32, 60, 6, 3, 2);
  stop_all(tl, T(4, 60));  // a beat of silence before the knock's section

  // 5 "knock": a held Dm swells in without an attack and draws back to
  // nothing before the first pair of knocks; a low D holds under the
  // second; the chord swells again into the beat.
  swell(tl, T(5, 0), Dm, 12, 1);
  for (int i = 0; i < 3; i++) tl.fine_slide(PAD1 + i, T(5, 14), T(5, 24), -1);
  pads_off(tl, T(5, 25));
  tl.note(BASS, T(5, 0), N("D-2"), I_BASS, 0);
  tl.fine_slide(BASS, T(5, 1), T(5, 11), 1);
  tl.fine_slide(BASS, T(5, 14), T(5, 24), -1);
  tl.off(BASS, T(5, 25));
  knocks(tl, 5, 64);
  tl.note(PAD2, T(5, 32), N("D-3"), I_PAD, 0);
  tl.fx(PAD2, T(5, 32), kFxPan, 0x80);
  tl.fine_slide(PAD2, T(5, 33), T(5, 40), 1);
  tl.off(PAD2, T(5, 47));
  swell(tl, T(5, 48), Dm, 16, 1);

  // 6-8 "beat1", "beat2", "beat3": the drums build, one part at a time.
  pads_off(tl, T(6, 0));
  kicks(tl, 6, 40, {0, 4, 8, 12});
  knocks(tl, 6, 36);
  bass_line(tl, 6, kGroove, 32, kBassEighths);

  kicks(tl, 7, 48, {0, 4, 8, 12});
  snares(tl, 7, 38, {4, 12});
  hats8(tl, 7, 28);
  knocks(tl, 7, 38);
  bass_line(tl, 7, kGroove, 40, kBassGroove);

  kicks(tl, 8, 60, {0, 4, 8, 12}, 60);
  snares(tl, 8, 46, {4, 12}, 48);
  snare_roll(tl, 8, 48, 62, 18, 58);
  hats16(tl, 8, 30, true, 60);
  knocks(tl, 8, 36);
  bass_line(tl, 8, kGroove, 50, kBassGroove, 60);
  pads(tl, 8, kGroove, 20);
  riser(tl, 8, 40, 62, 8, 4, 2);
  stop_all(tl, T(8, 62));

  // 9-10 "lead2": the lead over the full groove, with its echo; the
  // groove stops for the last beat.
  crash(tl, 9, 48);
  groove(tl, 9, 64, 90);
  pads(tl, 9, kGroove, 22);
  lead(tl, 9, kPhraseA, 46, ECHOED);
  groove(tl, 10, 60, 90);
  pads(tl, 10, kGroove, 22);
  arp16(tl, 10, kGroove, 20, 60);
  pads_off(tl, T(10, 60));
  lead(tl, 10, kPhraseB, 46, ECHOED);
  tl.off(ARP, T(10, 60));

  // 11 "heart": the break before the credits. A heartbeat under a low,
  // dark chord, far below the groove.
  for (int b = 0; b < 4; b++)
    for (int k = 0; k < 2; k++) {
      tl.note(KICK, T(11, 16 * b + 8 * k), N("C-4"), I_HEART, 38);
      tl.note(KICK, T(11, 16 * b + 8 * k + 2), N("C-4"), I_HEART, 24);
    }
  pads(tl, 11, kHeart, 12);
  bass_line(tl, 11, kHeart, 20, kBassLong);

  // 12-14 "cred1", "cred3", "cred2": calmer, a new progression, rising
  // from the break.
  pads(tl, 12, kCredits, 16);
  arp8(tl, 12, kCredits, 26);
  tl.off(KICK, T(12, 0));

  pads(tl, 13, kCredits, 18);
  arp8(tl, 13, kCredits, 28);
  bass_line(tl, 13, kCredits, 26, kBassCredits);
  kicks(tl, 13, 30, {0, 10});
  hats8(tl, 13, 18);

  pads(tl, 14, kCredits, 20);
  arp8(tl, 14, kCredits, 30);
  bass_line(tl, 14, kCredits, 36, kBassCredits);
  kicks(tl, 14, 42, {0, 10});
  snares(tl, 14, 36, {8}, 56);
  hats16(tl, 14, 22, false);
  snare_roll(tl, 14, 56, 64, 20, 50);

  // 15 "lead1": the lead again, leading on.
  crash(tl, 15, 46);
  groove(tl, 15, 64, 90);
  pads(tl, 15, kGroove, 20);
  lead(tl, 15, kPhraseA2, 46, ECHOED);
  pads_off(tl, T(16, 0));

  // 16 "beat2": a broken beat with the knocks coming back, thinner than
  // the groove around it, a riser into the finale.
  kicks(tl, 16, 56, {0, 3, 10}, 48);
  tl.note(KICK, T(16, 48), N("C-4"), I_KICK, 56);
  tl.note(KICK, T(16, 51), N("C-4"), I_KICK, 52);
  snares(tl, 16, 44, {4, 12}, 56);
  for (int b = 0; b < 3; b++) {
    tl.note(SNARE, T(16, 16 * b + 7), N("C-4"), I_SNARE, 14);
    tl.note(SNARE, T(16, 16 * b + 15), N("C-4"), I_SNARE, 12);
  }
  snare_roll(tl, 16, 56, 64, 24, 56);
  hats16(tl, 16, 26, true);
  bass_line(tl, 16, kGroove, 44, kBassBreak);
  knocks(tl, 16, 44);
  riser(tl, 16, 40, 64, 6, 4, 2);

  // 17-19 "hal1": the finale builds.
  crash(tl, 17, 48);
  groove(tl, 17, 64, 80);
  pads(tl, 17, kGroove, 22);
  arp16(tl, 17, kGroove, 24);
  groove(tl, 18, 64, 90);
  pads(tl, 18, kGroove, 22);
  arp16(tl, 18, kGroove, 22);
  lead(tl, 18, kPhraseA, 44, ECHOED);
  groove(tl, 19, 56);
  snare_roll(tl, 19, 56, 62, 24, 60);
  pads(tl, 19, kGroove, 22);
  arp16(tl, 19, kGroove, 22, 62);
  lead(tl, 19, kPhraseB, 44, ECHOED);
  riser(tl, 19, 40, 62, 8, 4, 3);
  stop_all(tl, T(19, 62));

  // 20-21 "hal2": the finale, the lead in thirds, the loudest part; in
  // the middle of 21 the drums drop out for a bar and roll back in.
  crash(tl, 20, 54);
  for (int p = 20; p <= 21; p++) {
    const int last = p == 21 ? 56 : 64;
    kicks(tl, p, 64, {0, 4, 8, 12}, last);
    snares(tl, p, 52, {4, 12}, last);
    hats16(tl, p, 34, true, last);
    bass_line(tl, p, kGroove, 60, kBassGroove, last);
    pads(tl, p, kGroove, 24);
    arp16(tl, p, kGroove, 26, last);
  }
  for (int r = 32; r < 48; r++)
    for (int ch : {KICK, SNARE, HAT, BASS}) tl.at(T(21, r), ch) = xm::Cell();
  tl.note(KICK, T(21, 32), N("C-4"), I_KICK, 64);
  tl.held_note(BASS, T(21, 32), N("D-2"), I_BASS, 40, 8);
  snare_roll(tl, 21, 40, 48, 10, 56);
  tl.note(FX, T(21, 48), N("C-4"), I_CRASH, 50);
  lead(tl, 20, kPhraseA, 46, THIRDS);
  lead(tl, 21, kPhraseC, 46, THIRDS);
  snare_roll(tl, 21, 56, 64, 28, 62);
  tl.note(KICK, T(21, 56), N("C-4"), I_KICK, 64);
  tl.note(KICK, T(21, 60), N("C-4"), I_KICK, 64);

  // 22: the last chord, D major, dying away in half a pattern (32 rows).
  crash(tl, 22, 50);
  tl.note(KICK, T(22, 0), N("C-4"), I_KICK, 64);
  tl.note(BASS, T(22, 0), N("D-2"), I_BASS, 52);
  tl.fine_slide(BASS, T(22, 2), T(22, 28), -2);
  for (int i = 0; i < 3; i++) {
    tl.note(PAD1 + i, T(22, 0), Dmaj.pad[i], I_PAD, 40);
    tl.fx(PAD1 + i, T(22, 0), kFxPan, kPadPan[i]);
    tl.fine_slide(PAD1 + i, T(22, 4), T(22, 26), -2);
  }
  tl.note(LEAD, T(22, 0), N("D-5"), I_LEAD, 42);
  tl.note(ECHO, T(22, 0), N("F#4"), I_LEAD, 28);
  tl.fine_slide(LEAD, T(22, 3), T(22, 24), -2);
  tl.fine_slide(ECHO, T(22, 3), T(22, 17), -2);
  const char *up[6] = {"D-5", "F#5", "A-5", "D-6", "F#6", "A-6"};
  for (int i = 0; i < 6; i++) tl.note(ARP, T(22, 3 * i), N(up[i]) - 12, I_PLUCK, 30 - 4 * i);
  for (int ch : {BASS, PAD1, PAD2, PAD3, LEAD, ECHO}) tl.off(ch, T(22, 29));
}

}  // namespace

xm::Module compose() {
  xm::Module m;
  m.name = "aac";
  m.channels = kChannels;
  m.speed = 6;
  m.bpm = 96;  // a beat of 4 rows is 625 ms: 25 of the demo's 25-ms tics
  m.restart = 0;
  m.instruments = {synth::kick(),  synth::snare(), synth::hihat_closed(), synth::hihat_open(),
                   synth::knock(), synth::bass(),  synth::pad(),          synth::lead(),
                   synth::pluck(), synth::crash(), synth::heart(),        synth::riser()};

  Timeline tl;
  compose_sections(tl);

  // One pattern per position; identical positions share a pattern.
  for (int p = 0; p < kPositions; p++) {
    xm::Pattern pat(rows_at(p), kChannels);
    for (int r = 0; r < rows_at(p); r++)
      for (int c = 0; c < kChannels; c++) pat.at(r, c) = tl.at(T(p, r), c);
    size_t i = 0;
    while (i < m.patterns.size() && !(m.patterns[i] == pat)) i++;
    if (i == m.patterns.size()) m.patterns.push_back(pat);
    m.orders.push_back((uint8_t)i);
  }
  return m;
}

}  // namespace song

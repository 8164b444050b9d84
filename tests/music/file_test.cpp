// The file aac.xm itself: its XM structure read byte by byte, the
// composer's determinism, libmikmod's view of it, and two independent
// players from Debian (xmp and openmpt123) playing it to the end.
#include <gtest/gtest.h>
#include <math.h>
#include <mikmod.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "support.h"
#include "support/files.h"
#include "support/process.h"

namespace {

// The checks of rows_at give 16 + 21 * 64 + 32 = 1392 rows for the 23 positions.
const int kPositions = 23;
// The song's shape: a short opening position, a half-length last one, 64
// rows to every other.
int rows_at(int position) { return position == 0 ? 16 : position == kPositions - 1 ? 32 : 64; }

// Low byte first: the bytes 04 01 read as 0x0104. The index is not checked here, so at + 1 must
// lie inside b.
uint32_t u16(const std::vector<uint8_t> &b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t> &b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

// What parse found. A parse that stops early leaves ok false, the reason in error and the fields
// read up to then, so ok has to be checked before the rest is relied on.
struct Parsed {
  bool ok = false;
  std::string error;
  int song_length = 0, restart = 0, channels = 0, patterns = 0, instruments = 0;
  int flags = 0, speed = 0, bpm = 0;
  std::vector<int> orders;
  std::vector<int> pattern_rows;
  // Effect 0 is entered only when its parameter is not 0, since 0 with 0 is an empty effect
  // column.
  std::set<int> effects;  // effect numbers used in any pattern
  int notes = 0;
  struct Ins {
    std::string name;
    bool looped = false, sixteen = false;
    uint32_t frames = 0;
    // Largest absolute sample value on the 16-bit scale; 8-bit samples are scaled up to it.
    int peak = 0;
  };
  std::vector<Ins> ins;
};

// An independent reader of the XM 0x0104 layout.
Parsed parse(const std::vector<uint8_t> &b) {
  Parsed p;
  // Returns a copy of p as filled so far; ok is still false because only the last step of parse
  // sets it.
  auto fail = [&](const std::string &why) {
    p.error = why;
    return p;
  };
  // The order table starts at byte 80 and has room for 256 entries, so it ends at 336. With this
  // many bytes every fixed header field and order entry below can be read.
  if (b.size() < 336) return fail("too short");
  if (memcmp(b.data(), "Extended Module: ", 17) != 0) return fail("no XM id");
  if (b[37] != 0x1a) return fail("no 0x1a");
  if (u16(b, 58) != 0x0104) return fail("not version 0x0104");
  // The header size is counted from its own field at byte 60, so the first pattern starts at 60 +
  // header: a size of 276 gives 336.
  const uint32_t header = u32(b, 60);
  p.song_length = (int)u16(b, 64);
  p.restart = (int)u16(b, 66);
  p.channels = (int)u16(b, 68);
  p.patterns = (int)u16(b, 70);
  p.instruments = (int)u16(b, 72);
  p.flags = (int)u16(b, 74);
  p.speed = (int)u16(b, 76);
  p.bpm = (int)u16(b, 78);
  // The limit of 256 keeps a wrong song length from reading on past the order table.
  for (int i = 0; i < p.song_length && i < 256; i++) p.orders.push_back(b[80 + i]);
  size_t at = 60 + header;
  for (int n = 0; n < p.patterns; n++) {
    // Nine bytes: header length (4), packing type (1), rows (2) and packed size (2), hence the
    // offsets 5 and 7 below.
    if (at + 9 > b.size()) return fail("pattern header beyond the end");
    const uint32_t len = u32(b, at);
    const int rows = (int)u16(b, at + 5);
    const uint32_t packed = u16(b, at + 7);
    p.pattern_rows.push_back(rows);
    // The data starts where the header's own length says, not at a fixed 9 bytes, so a longer
    // header would be skipped correctly.
    size_t d = at + len, end = d + packed;
    if (end > b.size()) return fail("pattern data beyond the end");
    int cells = 0;
    while (d < end) {
      uint8_t note = 0, fx = 0, param = 0;
      const uint8_t first = b[d++];
      // With the high bit set, the low five bits say which of note, instrument, volume, effect and
      // parameter follow. So 0x81 0x31 is note 49 alone, and a single 0x80 is an empty cell.
      if (first & 0x80) {
        if (first & 1) note = b[d++];
        if (first & 2) d++;
        if (first & 4) d++;
        if (first & 8) fx = b[d++];
        if (first & 16) param = b[d++];
      } else {
        // Without the high bit the byte is itself the note, and the other four columns all follow;
        // instrument and volume are stepped over.
        note = first;
        d++;
        d++;
        fx = b[d++];
        param = b[d++];
      }
      // Notes run from 1 to 96; 97 is a key-off and does not count as a note.
      if (note >= 1 && note <= 96) p.notes++;
      if (fx || param) p.effects.insert(fx);
      cells++;
    }
    // The loop stops at or after end. It stops after it only when the last cell claims more bytes
    // than the packed size holds.
    if (d != end) return fail("pattern data overruns its size");
    // Every row needs a cell for each channel, even an empty one: 64 rows of 12 channels are 768
    // cells. A pattern with rows but no packed data is refused too.
    if (cells != rows * p.channels) return fail("pattern cell count wrong");
    at = end;
  }
  for (int n = 0; n < p.instruments; n++) {
    if (at + 29 > b.size()) return fail("instrument header beyond the end");
    const uint32_t size = u32(b, at);
    Parsed::Ins ins;
    // A name that fills all 22 bytes has no terminating zero, so the length is bounded.
    ins.name.assign((const char *)&b[at + 4], strnlen((const char *)&b[at + 4], 22));
    const int samples = (int)u16(b, at + 27);
    // The steps below read a single sample header and a single block of data; with another count,
    // at would not land on the next instrument.
    if (samples != 1) return fail("expected one sample per instrument");
    const uint32_t sample_header = u32(b, at + 29);
    size_t h = at + size;
    const uint32_t bytes = u32(b, h);
    const uint32_t loop_length = u32(b, h + 8);
    const uint8_t type = b[h + 14];
    // The low two bits hold the loop type, and a loop of length 0 does not count as one.
    ins.looped = (type & 3) != 0 && loop_length > 0;
    ins.sixteen = (type & 0x10) != 0;
    size_t data = h + sample_header;
    if (data + bytes > b.size()) return fail("sample data beyond the end");
    int v = 0;
    if (ins.sixteen) {
      ins.frames = bytes / 2;
      for (uint32_t i = 0; i < bytes; i += 2) {
        // Samples are stored as differences from the one before: 100, 50, -200 decode to 100, 150,
        // -50. The cast wraps the sum to 16 bits, while v stays an int so that abs(-32768) is
        // 32768 without overflow.
        v = (int16_t)(v + (int16_t)u16(b, data + i));
        ins.peak = std::max(ins.peak, std::abs(v));
      }
    } else {
      ins.frames = bytes;
      for (uint32_t i = 0; i < bytes; i++) {
        v = (int8_t)(v + (int8_t)b[data + i]);
        // Times 256 puts 8-bit values on the 16-bit scale, 100 becoming 25600.
        ins.peak = std::max(ins.peak, std::abs(v) * 256);
      }
    }
    p.ins.push_back(ins);
    at = data + bytes;
  }
  // Each section moved at by its stated sizes, so a wrong size anywhere tends to show up here as a
  // mismatch.
  if (at != b.size()) return fail("bytes after the last sample");
  p.ok = true;
  return p;
}

// A tick lasts 2.5 / bpm seconds and a row lasts speed ticks. The sum over the orders is the
// playing time only while no effect jumps, breaks or changes the tempo, which the shape test
// checks. A parse that stopped before the tempo gives 0 / 0, a NaN that fails every comparison
// with it.
double song_seconds(const Parsed &p) {
  int rows = 0;
  for (int o : p.orders)
    if (o < (int)p.pattern_rows.size()) rows += p.pattern_rows[o];
  return rows * p.speed * 2.5 / p.bpm;
}

TEST(SongFile, IsAnXm0104WithTheScheduleShape) {
  const Parsed p = parse(read_file(song_path()));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_GE(p.song_length, 22);
  EXPECT_EQ(p.song_length, kPositions);
  EXPECT_EQ(p.restart, 0);
  EXPECT_GE(p.channels, 6);
  EXPECT_LE(p.channels, 12);
  EXPECT_EQ(p.flags & 1, 1);  // linear slides
  const double position_seconds = 64.0 * p.speed * 2.5 / p.bpm;
  // A beat of four rows is 25 of the show's 25-ms tics (the box pulse's 50
  // tics are two beats), and the song about four minutes long.
  EXPECT_EQ(4 * p.speed * 2500 % p.bpm, 0) << "speed " << p.speed << ", " << p.bpm << " BPM";
  // The remainder was checked first, so this division is exact. A beat of 625 ms makes a row
  // 156.25 ms, a full position 10 s and the 1392 rows 217.5 s.
  EXPECT_EQ(4 * p.speed * 2500 / p.bpm, 625);
  EXPECT_GE(song_seconds(p), 180.0);
  EXPECT_LE(song_seconds(p), 300.0);
  for (size_t i = 0; i < p.orders.size(); i++) {
    // Has to stop the test, because the order is used as an index on the next line.
    ASSERT_LT(p.orders[i], p.patterns);
    EXPECT_EQ(p.pattern_rows[p.orders[i]], rows_at((int)i)) << "position " << i;
  }
  // The opening black at most 3 s, the finale's scene (positions 20 on) at
  // most 25 s.
  EXPECT_LE(rows_at(0) * p.speed * 2.5 / p.bpm, 3.0);
  int finale = 0;
  // 64 + 64 + 32 = 160 rows, at 156.25 ms a row exactly the 25 s allowed.
  for (int i = 20; i < kPositions; i++) finale += rows_at(i);
  EXPECT_LE(finale * p.speed * 2.5 / p.bpm, 25.0);
  // No jump, break or tempo change: every position is whole beats of even
  // rows and the song runs once from its first position to its last.
  EXPECT_EQ(p.effects.count(0x0b), 0u);
  EXPECT_EQ(p.effects.count(0x0d), 0u);
  EXPECT_EQ(p.effects.count(0x0f), 0u);
  EXPECT_EQ(p.effects.count(0x0e), 0u);  // no pattern loop or delay either
  EXPECT_GT(p.notes, 1000);
  printf("%d positions, %d patterns, %d channels, speed %d at %d BPM: %.2f s a position, %.2f s in all\n",
         p.song_length, p.patterns, p.channels, p.speed, p.bpm, position_seconds, song_seconds(p));
}

TEST(SongFile, HasTheSynthesisedInstruments) {
  const Parsed p = parse(read_file(song_path()));
  ASSERT_TRUE(p.ok) << p.error;
  // The first instrument whose name contains the word, or null. The pointer is into p.ins and
  // holds as long as p is left alone.
  auto find = [&](const char *name) -> const Parsed::Ins * {
    for (const auto &i : p.ins)
      if (i.name.find(name) != std::string::npos) return &i;
    return nullptr;
  };
  for (const char *name : {"kick", "snare", "hihat", "knock", "bass", "pad", "lead"}) {
    const Parsed::Ins *i = find(name);
    ASSERT_NE(i, nullptr) << name;
    EXPECT_GT(i->frames, 1000u) << name;
    EXPECT_GT(i->peak, 8000) << name;
    // Only a sample of -32768 can reach 32768, so this rules out the negative rail.
    EXPECT_LT(i->peak, 32768) << name;
  }
  // Sustaining sounds loop; the drums ring out once.
  for (const char *name : {"bass", "pad", "lead"}) EXPECT_TRUE(find(name)->looped) << name;
  // The pointers are used unchecked because the first loop has already left the test if any of
  // these names is missing.
  for (const char *name : {"kick", "snare", "hihat", "knock"}) EXPECT_FALSE(find(name)->looped) << name;
  for (const auto &i : p.ins) EXPECT_TRUE(i.sixteen) << i.name;
  printf("instruments:");
  for (const auto &i : p.ins) printf(" %s (%u frames%s)", i.name.c_str(), i.frames, i.looped ? ", looped" : "");
  printf("\n");
}

// Two fresh runs are compared with each other, which shows output that varies from run to run, and
// then with the built song, which shows a file that no longer matches its composer.
TEST(SongFile, ComposerWritesTheSameBytesEveryTime) {
  const std::vector<uint8_t> built = read_file(song_path());
  ASSERT_FALSE(built.empty());
  const kvo_test::TempDir dir("kvo-composer");
  ASSERT_FALSE(dir.path().empty());
  const std::string a = dir.path() + "/a.xm", b = dir.path() + "/b.xm";
  for (const std::string &out : {a, b}) {
    const kvo_test::RunResult r = kvo_test::Run({COMPOSER_PATH, out});
    ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
  }
  const std::vector<uint8_t> ra = read_file(a), rb = read_file(b);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra, built);
}

TEST(SongFile, LibmikmodLoadsItWithTheExpectedPositions) {
  MikMod_RegisterAllDrivers();
  MikMod_RegisterAllLoaders();
  char alias[] = "nosound";
  // Has to be set after the drivers are registered and before MikMod_Init, which opens the device
  // it names.
  md_device = (UWORD)MikMod_DriverFromAlias(alias);
  char params[] = "";
  ASSERT_EQ(MikMod_Init(params), 0) << MikMod_strerror(MikMod_errno);
  std::string path = song_path();
  // At most 64 voices, and 0 so that the loader does not go looking for hidden patterns.
  MODULE *m = Player_Load(&path[0], 64, 0);
  ASSERT_NE(m, nullptr) << MikMod_strerror(MikMod_errno);
  EXPECT_EQ(m->numpos, kPositions);
  EXPECT_EQ(m->numchn, 12);
  const Parsed p = parse(read_file(song_path()));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(m->initspeed, p.speed);
  EXPECT_EQ(m->inittempo, p.bpm);
  EXPECT_GE(m->numins, 7);
  // pattrows is indexed by pattern number, so the position goes through the order list first.
  for (int i = 0; i < m->numpos; i++) EXPECT_EQ(m->pattrows[m->positions[i]], rows_at(i)) << "position " << i;
  // The module is freed while the library is still set up, hence before MikMod_Exit.
  Player_Free(m);
  MikMod_Exit();
}

// Runs a program in the working folder; everything it prints, standard
// output then standard error, with carriage returns as line ends.
std::string run(const std::vector<std::string> &argv) {
  const kvo_test::RunResult r = kvo_test::Run(argv, {}, 300000);
  std::string out = r.out;
  // Keeps the last line of standard output from running into the first of standard error, as
  // complaints works line by line.
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += r.err;
  // The word "error" makes complaints pick this line up, so a failing exit status needs no check
  // of its own in the tests.
  if (r.status != 0) out += "exit status " + std::to_string(r.status) + " (error)\n";
  for (char &c : out)
    if (c == '\r') c = '\n';
  return out;
}

bool on_path(const char *tool) { return !kvo_test::FindOnPath(tool).empty(); }

// Words that a player prints when a file is not right.
std::string complaints(const std::string &out) {
  static const std::regex bad("warn|error|fail|unsupported|invalid|corrupt|truncat|can't|cannot|unknown",
                              std::regex::icase);
  std::string found;
  std::string line;
  // Runs one step past the last character so that a final line without a line end is searched too.
  for (size_t i = 0; i <= out.size(); i++) {
    if (i == out.size() || out[i] == '\n') {
      if (std::regex_search(line, bad)) found += line + "\n";
      line.clear();
    } else {
      line += out[i];
    }
  }
  return found;
}

double ours() { return song_seconds(parse(read_file(song_path()))); }

TEST(SongFile, XmpPlaysItToTheEnd) {
  if (!on_path("xmp")) GTEST_SKIP() << "xmp is not installed";
  const std::string dir = enter_scratch_dir(true);
  ASSERT_FALSE(dir.empty());
  const std::string raw = dir + "/xmp.raw";
  const std::string out = run({"xmp", "--nocmd", "--norc", "-d", "file", "-o", raw, "aac.xm"});
  // Read into memory and deleted before the checks, so that an ASSERT leaving the test early does
  // not leave the large file behind.
  const std::vector<uint8_t> pcm = read_file(raw);
  unlink(raw.c_str());
  EXPECT_EQ(complaints(out), "") << out;
  EXPECT_NE(out.find("Loading aac.xm"), std::string::npos) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Module length: *([0-9]+) patterns"))) << out;
  EXPECT_EQ(std::stoi(m[1]), kPositions);
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Channels *: *([0-9]+)"))) << out;
  EXPECT_EQ(std::stoi(m[1]), 12);
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Duration *: *([0-9]+)min([0-9]+)s"))) << out;
  // xmp reports whole seconds, so 217.5 s can be off by half a second; the tolerance of 1 s covers
  // that.
  const double reported = std::stoi(m[1]) * 60.0 + std::stoi(m[2]);
  EXPECT_LT(fabs(reported - ours()), 1.0) << reported << " s";
  // Played to the end: 16-bit stereo at 44100 Hz.
  const double played = pcm.size() / 4.0 / 44100.0;
  // The raw file is taken as having no header, so its whole size counts: 38367000 bytes are
  // 9591750 frames, or 217.5 s.
  EXPECT_LT(fabs(played - ours()), 1.0) << played << " s";
  printf("xmp: %d orders, duration %.0f s, %.3f s played; ours %.3f s\n", kPositions, reported,
         played, ours());
}

TEST(SongFile, Openmpt123PlaysItToTheEnd) {
  if (!on_path("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::string dir = enter_scratch_dir(true);
  ASSERT_FALSE(dir.empty());
  const std::string info = run({"openmpt123", "--info", "aac.xm"});
  EXPECT_EQ(complaints(info), "") << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Orders\\.*: *([0-9]+)"))) << info;
  EXPECT_EQ(std::stoi(m[1]), kPositions);
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Channels\\.*: *([0-9]+)"))) << info;
  EXPECT_EQ(std::stoi(m[1]), 12);
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Duration\\.*: *([0-9]+):([0-9.]+)"))) << info;
  // The seconds may have a fraction here, hence stod: 3:37.500 is 217.5.
  const double reported = std::stoi(m[1]) * 60.0 + std::stod(m[2]);
  EXPECT_LT(fabs(reported - ours()), 1.0) << reported << " s";

  const std::string out = run({"openmpt123", "--render", "--force", "--output-type", "wav",
                               "--samplerate", "44100", "--no-float", "aac.xm"});
  EXPECT_EQ(complaints(out), "") << out;
  const std::vector<uint8_t> wav = read_file(dir + "/aac.xm.wav");
  unlink((dir + "/aac.xm.wav").c_str());
  // 44 bytes is the smallest usual header: 12 for RIFF, 24 for the format chunk and 8 for the data
  // chunk's head.
  ASSERT_GT(wav.size(), 44u) << out;
  // The data chunk of the WAV file: its size over 4 bytes a frame.
  size_t at = 12;
  // Stays 0 when no data chunk is found, and the length check below then fails.
  uint32_t data = 0;
  while (at + 8 <= wav.size()) {
    const uint32_t len = u32(wav, at + 4);
    if (memcmp(&wav[at], "data", 4) == 0) {
      data = len;
      break;
    }
    // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  const double played = data / 4.0 / 44100.0;
  EXPECT_LT(fabs(played - ours()), 1.0) << played << " s";
  printf("openmpt123: %d orders, duration %.3f s, %.3f s played; ours %.3f s\n", kPositions,
         reported, played, ours());
}

}  // namespace

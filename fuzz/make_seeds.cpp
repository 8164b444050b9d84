// fuzz_seeds DIR: writes the seed inputs that no other part of the build
// makes: small PNGs of every colour type LodePNG reads (DIR/png) and a tiny
// XM, MOD, S3M and IT module (DIR/module), each written byte by byte here.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <lodepng.h>

namespace {

typedef std::vector<unsigned char> bytes;

bool write_file(const std::string &path, const bytes &b) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return (fclose(f) == 0) && ok;
}

void put8(bytes &b, size_t at, unsigned v) { b[at] = (unsigned char)v; }
void put16le(bytes &b, size_t at, unsigned v) { b[at] = (unsigned char)v, b[at + 1] = (unsigned char)(v >> 8); }
void put32le(bytes &b, size_t at, uint32_t v) {
  put16le(b, at, v & 0xffff);
  put16le(b, at + 2, v >> 16);
}
void put16be(bytes &b, size_t at, unsigned v) { b[at] = (unsigned char)(v >> 8), b[at + 1] = (unsigned char)v; }
void putstr(bytes &b, size_t at, const char *s) { memcpy(&b[at], s, strlen(s)); }

// One cycle of a square wave, signed 8-bit.
bytes square(size_t n) {
  bytes s(n);
  for (size_t i = 0; i < n; i++) s[i] = (unsigned char)(i < n / 2 ? 0x40 : 0xc0);
  return s;
}

// ---- PNG ----

struct png_case {
  const char *name;
  LodePNGColorType type;
  unsigned depth;
  unsigned width, height;
  unsigned interlace;
};

bool write_pngs(const std::string &dir) {
  const png_case cases[] = {
      {"rgba8_4x4", LCT_RGBA, 8, 4, 4, 0},      {"rgb8_3x5", LCT_RGB, 8, 3, 5, 0},
      {"grey8_8x8", LCT_GREY, 8, 8, 8, 0},      {"grey1_9x3", LCT_GREY, 1, 9, 3, 0},
      {"grey16_2x2", LCT_GREY, 16, 2, 2, 0},    {"greyalpha8_4x2", LCT_GREY_ALPHA, 8, 4, 2, 0},
      {"palette2_5x5", LCT_PALETTE, 2, 5, 5, 0}, {"palette8_16x16", LCT_PALETTE, 8, 16, 16, 0},
      {"rgba16_2x3", LCT_RGBA, 16, 2, 3, 0},    {"rgba8_interlaced_9x9", LCT_RGBA, 8, 9, 9, 1},
      {"rgba8_1x1", LCT_RGBA, 8, 1, 1, 0},      {"rgba8_64x64", LCT_RGBA, 8, 64, 64, 0},
  };
  bool ok = true;
  for (const png_case &c : cases) {
    std::vector<unsigned char> rgba((size_t)c.width * c.height * 4);
    for (unsigned y = 0; y < c.height; y++)
      for (unsigned x = 0; x < c.width; x++) {
        unsigned char *p = &rgba[((size_t)y * c.width + x) * 4];
        const bool on = ((x + y) & 1) != 0;
        p[0] = p[1] = p[2] = on ? 255 : 0;  // two levels: fits every type
        if (c.type == LCT_RGBA || c.type == LCT_GREY_ALPHA) p[3] = on ? 255 : 128;
        else p[3] = 255;
        if (c.type == LCT_RGB || c.type == LCT_RGBA || c.type == LCT_PALETTE) p[0] = on ? 200 : 10;
      }
    LodePNGState state;
    lodepng_state_init(&state);
    state.encoder.auto_convert = 0;
    state.info_png.color.colortype = c.type;
    state.info_png.color.bitdepth = c.depth;
    state.info_png.interlace_method = c.interlace;
    if (c.type == LCT_PALETTE) {
      lodepng_palette_add(&state.info_png.color, 10, 0, 0, 255);
      lodepng_palette_add(&state.info_png.color, 200, 255, 255, 255);
      lodepng_palette_add(&state.info_raw, 10, 0, 0, 255);
      lodepng_palette_add(&state.info_raw, 200, 255, 255, 255);
    }
    unsigned char *png = nullptr;
    size_t size = 0;
    const unsigned err = lodepng_encode(&png, &size, rgba.data(), c.width, c.height, &state);
    lodepng_state_cleanup(&state);
    if (err) {
      fprintf(stderr, "fuzz_seeds: %s: %s\n", c.name, lodepng_error_text(err));
      ok = false;
      continue;
    }
    ok &= write_file(dir + "/" + c.name + ".png", bytes(png, png + size));
    free(png);
  }
  return ok;
}

// ---- MOD: 31 samples, "M.K.", 4 channels ----

bytes tiny_mod() {
  const size_t header = 20 + 31 * 30 + 2 + 128 + 4;
  const int patterns = 2;
  const bytes sample = square(64);
  bytes b(header + patterns * 1024 + sample.size(), 0);
  putstr(b, 0, "kvo fuzz seed");
  // Sample 1: 32 words, finetune 0, volume 64, looped whole.
  putstr(b, 20, "square");
  put16be(b, 20 + 22, (unsigned)sample.size() / 2);
  put8(b, 20 + 25, 64);
  put16be(b, 20 + 26, 0);
  put16be(b, 20 + 28, (unsigned)sample.size() / 2);
  for (int i = 1; i < 31; i++) put16be(b, 20 + i * 30 + 28, 1);  // empty samples: loop length 1
  const size_t song = 20 + 31 * 30;
  put8(b, song, 2);  // two positions: 0 1 (a break on the last one would loop the song)
  put8(b, song + 1, 127);
  put8(b, song + 2, 0);
  put8(b, song + 3, 1);
  putstr(b, song + 2 + 128, "M.K.");
  // A note: sample s, period p, effect e, parameter v.
  auto cell = [&](int pat, int row, int ch, unsigned s, unsigned period, unsigned e, unsigned v) {
    const size_t at = header + (size_t)pat * 1024 + (size_t)row * 16 + (size_t)ch * 4;
    b[at] = (unsigned char)((s & 0xf0) | (period >> 8));
    b[at + 1] = (unsigned char)period;
    b[at + 2] = (unsigned char)(((s & 0x0f) << 4) | e);
    b[at + 3] = (unsigned char)v;
  };
  cell(0, 0, 0, 1, 428, 0xF, 0x04);   // C-2, speed 4
  cell(0, 4, 1, 1, 320, 0x0, 0x37);   // arpeggio
  cell(0, 8, 2, 1, 214, 0x1, 0x02);   // portamento up
  cell(0, 12, 3, 1, 856, 0x4, 0x47);  // vibrato
  cell(0, 16, 0, 0, 0, 0xA, 0x04);    // volume slide down
  cell(0, 20, 1, 1, 428, 0x3, 0x08);  // tone portamento
  cell(0, 24, 2, 1, 254, 0xC, 0x20);  // set volume
  cell(0, 28, 3, 0, 0, 0xE, 0x91);    // retrigger
  cell(0, 40, 0, 1, 381, 0x9, 0x01);  // sample offset
  cell(0, 48, 1, 0, 0, 0xD, 0x16);    // pattern break to row 16
  cell(1, 16, 0, 1, 508, 0x7, 0x34);  // tremolo
  cell(1, 32, 2, 1, 160, 0xE, 0xC2);  // note cut
  cell(1, 63, 3, 0, 0, 0xF, 0x7D);    // tempo 125
  memcpy(&b[header + patterns * 1024], sample.data(), sample.size());
  return b;
}

// ---- S3M: one sample, one pattern ----

bytes tiny_s3m() {
  const int orders = 2, instruments = 1, patterns = 1;
  const size_t ins_at = 0x70;    // 96 + orders + pointers, rounded up to 16
  const size_t pat_at = 0xC0;    // after the 80-byte instrument
  bytes pat;
  auto row_end = [&]() { pat.push_back(0); };
  auto note = [&](int ch, unsigned n, unsigned ins, int vol, int cmd, unsigned info) {
    unsigned what = (unsigned)ch | 32;
    if (vol >= 0) what |= 64;
    if (cmd >= 0) what |= 128;
    pat.push_back((unsigned char)what);
    pat.push_back((unsigned char)n);
    pat.push_back((unsigned char)ins);
    if (vol >= 0) pat.push_back((unsigned char)vol);
    if (cmd >= 0) pat.push_back((unsigned char)cmd), pat.push_back((unsigned char)info);
  };
  for (int row = 0; row < 64; row++) {
    if (row == 0) note(0, 0x40, 1, 64, 1, 4);        // C-4, Axx speed 4
    if (row == 8) note(1, 0x47, 1, 32, 8, 0x44);     // G-4, Hxx vibrato
    if (row == 16) note(0, 0x50, 1, -1, 4, 0x0F);    // C-5, Dxx volume slide
    if (row == 24) note(1, 0x44, 1, -1, 10, 0x37);   // E-4, Jxx arpeggio
    if (row == 32) note(0, 254, 0, -1, -1, 0);       // note off
    if (row == 40) note(1, 0x42, 1, 48, 7, 0x10);    // D-4, Gxx tone portamento
    if (row == 48) note(0, 0x40, 1, -1, 19, 0xC3);   // Sxx: note cut
    if (row == 56) note(1, 0x40, 1, -1, 3, 0x00);    // Cxx pattern break
    row_end();
  }
  const bytes sample = square(128);
  const size_t pat_size = 2 + pat.size();
  const size_t smp_at = (pat_at + pat_size + 15) / 16 * 16;
  bytes b(smp_at + sample.size(), 0);
  putstr(b, 0, "kvo fuzz seed");
  put8(b, 28, 0x1A);
  put8(b, 29, 16);
  put16le(b, 32, orders);
  put16le(b, 34, instruments);
  put16le(b, 36, patterns);
  put16le(b, 38, 0);
  put16le(b, 40, 0x1320);
  put16le(b, 42, 2);  // unsigned samples
  putstr(b, 44, "SCRM");
  put8(b, 48, 64);
  put8(b, 49, 6);
  put8(b, 50, 125);
  put8(b, 51, 0xB0);
  for (int c = 0; c < 32; c++) put8(b, 64 + c, c < 2 ? (c == 0 ? 0 : 8) : 255);
  put8(b, 96, 0);
  put8(b, 97, 255);
  put16le(b, 96 + orders, (unsigned)(ins_at / 16));
  put16le(b, 96 + orders + 2, (unsigned)(pat_at / 16));
  // The instrument.
  put8(b, ins_at, 1);
  putstr(b, ins_at + 1, "SQUARE.SMP");
  put8(b, ins_at + 13, (unsigned)((smp_at / 16) >> 16));
  put16le(b, ins_at + 14, (unsigned)((smp_at / 16) & 0xffff));
  put32le(b, ins_at + 16, (uint32_t)sample.size());
  put32le(b, ins_at + 20, 0);
  put32le(b, ins_at + 24, (uint32_t)sample.size());
  put8(b, ins_at + 28, 64);
  put8(b, ins_at + 31, 1);  // looped
  put32le(b, ins_at + 32, 8363);
  putstr(b, ins_at + 48, "square");
  putstr(b, ins_at + 76, "SCRS");
  put16le(b, pat_at, (unsigned)pat_size);
  memcpy(&b[pat_at + 2], pat.data(), pat.size());
  for (size_t i = 0; i < sample.size(); i++) b[smp_at + i] = (unsigned char)(sample[i] ^ 0x80);
  return b;
}

// ---- IT: sample mode, one sample, one pattern, a song message ----

bytes tiny_it() {
  const int orders = 2, samples = 1, patterns = 1;
  const char message[] = "kvo fuzz seed\r";
  const size_t smp_hdr = 192 + orders + 4 * (samples + patterns);
  const size_t pat_at = smp_hdr + 80;
  bytes pat;
  auto cell = [&](int ch, unsigned note, unsigned ins, int vol, int cmd, unsigned info) {
    unsigned mask = 1;
    if (ins) mask |= 2;  // instrument 0 is not an instrument: left out
    if (vol >= 0) mask |= 4;
    if (cmd >= 0) mask |= 8;
    pat.push_back((unsigned char)((ch + 1) | 128));
    pat.push_back((unsigned char)mask);
    pat.push_back((unsigned char)note);
    if (ins) pat.push_back((unsigned char)ins);
    if (vol >= 0) pat.push_back((unsigned char)vol);
    if (cmd >= 0) pat.push_back((unsigned char)cmd), pat.push_back((unsigned char)info);
  };
  const int rows = 32;
  for (int row = 0; row < rows; row++) {
    if (row == 0) cell(0, 60, 1, 64, 1, 4);      // C-5, Axx speed 4
    if (row == 4) cell(1, 67, 1, 32, 8, 0x44);   // G-5, Hxx vibrato
    if (row == 8) cell(0, 64, 1, 40, 4, 0x0F);   // E-5, Dxx volume slide
    if (row == 12) cell(1, 72, 1, 20, 10, 0x37); // C-6, Jxx arpeggio
    if (row == 16) cell(0, 62, 1, 64, 7, 0x10);  // D-5, Gxx tone portamento
    if (row == 20) cell(1, 255, 0, -1, -1, 0);   // note off
    if (row == 24) cell(0, 60, 1, 64, 19, 0xC2); // Sxx note cut
    if (row == 28) cell(1, 65, 1, 64, 20, 0x90); // Txx tempo
    pat.push_back(0);
  }
  const bytes sample = square(256);
  const size_t msg_at = pat_at + 8 + pat.size();
  const size_t smp_at = msg_at + sizeof message - 1;
  bytes b(smp_at + sample.size(), 0);
  putstr(b, 0, "IMPM");
  putstr(b, 4, "kvo fuzz seed");
  put16le(b, 30, 0x1004);
  put16le(b, 32, orders);
  put16le(b, 34, 0);
  put16le(b, 36, samples);
  put16le(b, 38, patterns);
  put16le(b, 40, 0x0214);
  put16le(b, 42, 0x0214);
  put16le(b, 44, 1 | 8);  // stereo, linear slides
  put16le(b, 46, 1);      // a song message
  put8(b, 48, 128);
  put8(b, 49, 48);
  put8(b, 50, 6);
  put8(b, 51, 125);
  put8(b, 52, 128);
  put16le(b, 54, sizeof message - 1);
  put32le(b, 56, (uint32_t)msg_at);
  for (int c = 0; c < 64; c++) put8(b, 64 + c, c < 2 ? 32 : 32 | 128);
  for (int c = 0; c < 64; c++) put8(b, 128 + c, 64);
  put8(b, 192, 0);
  put8(b, 193, 255);
  put32le(b, 192 + orders, (uint32_t)smp_hdr);
  put32le(b, 192 + orders + 4, (uint32_t)pat_at);
  putstr(b, smp_hdr, "IMPS");
  putstr(b, smp_hdr + 4, "SQUARE.SMP");
  put8(b, smp_hdr + 17, 64);
  put8(b, smp_hdr + 18, 1 | 16);  // sample present, looped
  put8(b, smp_hdr + 19, 64);
  putstr(b, smp_hdr + 20, "square");
  put8(b, smp_hdr + 46, 1);  // signed
  put32le(b, smp_hdr + 48, (uint32_t)sample.size());
  put32le(b, smp_hdr + 52, 0);
  put32le(b, smp_hdr + 56, (uint32_t)sample.size());
  put32le(b, smp_hdr + 60, 8363);
  put32le(b, smp_hdr + 72, (uint32_t)smp_at);
  put16le(b, pat_at, (unsigned)pat.size());
  put16le(b, pat_at + 2, rows);
  memcpy(&b[pat_at + 8], pat.data(), pat.size());
  memcpy(&b[msg_at], message, sizeof message - 1);
  memcpy(&b[smp_at], sample.data(), sample.size());
  return b;
}

// ---- XM: one instrument of one looped sample, two patterns ----

bytes tiny_xm() {
  bytes b(336, 0);
  putstr(b, 0, "Extended Module: ");
  putstr(b, 17, "kvo fuzz seed");
  put8(b, 37, 0x1A);
  putstr(b, 38, "kvo fuzz seeds");
  put16le(b, 58, 0x0104);
  put32le(b, 60, 276);  // header size from here, order table included
  put16le(b, 64, 3);    // song length: 0 1 0
  put16le(b, 66, 0);    // restart
  put16le(b, 68, 4);    // channels
  put16le(b, 70, 2);    // patterns
  put16le(b, 72, 1);    // instruments
  put16le(b, 74, 1);    // linear frequencies
  put16le(b, 76, 4);    // speed
  put16le(b, 78, 125);  // BPM
  put8(b, 80, 0);
  put8(b, 81, 1);
  put8(b, 82, 0);
  auto append = [&](const bytes &more) { b.insert(b.end(), more.begin(), more.end()); };
  // Patterns: packed cells, a full cell (note, instrument, volume, effect,
  // parameter) or an empty one (0x80).
  for (int p = 0; p < 2; p++) {
    bytes data;
    const int rows = p == 0 ? 32 : 16;
    for (int row = 0; row < rows; row++)
      for (int ch = 0; ch < 4; ch++) {
        int note = 0, ins = 0, vol = 0, fx = 0, par = 0;
        if (ch == 0 && row % 8 == 0) note = 49 + row / 8, ins = 1, vol = 0x50;  // C-4 and up
        if (ch == 1 && row == 4) note = 56, ins = 1, fx = 0x4, par = 0x46;      // vibrato
        if (ch == 2 && row == 6) note = 61, ins = 1, fx = 0x0, par = 0x37;      // arpeggio
        if (ch == 3 && row == 10) note = 44, ins = 1, fx = 0x3, par = 0x10;     // tone portamento
        if (ch == 1 && row == 12) note = 97;                                     // key off
        if (ch == 2 && row == 14) fx = 0xA, par = 0x0F;                          // volume slide
        if (ch == 3 && row == 20) fx = 0x14, par = 0x02;                         // Kxx key off at tick 2
        if (p == 1 && ch == 0 && row == 15) fx = 0xF, par = 0x06;                // speed 6
        if (note || ins || vol || fx || par) {
          data.push_back(0x9F);  // all five follow
          data.push_back((unsigned char)note);
          data.push_back((unsigned char)ins);
          data.push_back((unsigned char)vol);
          data.push_back((unsigned char)fx);
          data.push_back((unsigned char)par);
        } else {
          data.push_back(0x80);
        }
      }
    bytes h(9, 0);
    put32le(h, 0, 9);
    put16le(h, 5, rows);
    put16le(h, 7, (unsigned)data.size());
    append(h);
    append(data);
  }
  // The instrument: header of 263 bytes, one 40-byte sample header.
  bytes ins(263, 0);
  put32le(ins, 0, 263);
  putstr(ins, 4, "square");
  put16le(ins, 27, 1);
  put32le(ins, 29, 40);
  // Volume envelope: two points, on.
  put16le(ins, 129, 0), put16le(ins, 131, 64);
  put16le(ins, 133, 32), put16le(ins, 135, 16);
  put8(ins, 225, 2);   // volume points
  put8(ins, 233, 1);   // volume envelope on
  put16le(ins, 239, 256);  // fadeout
  append(ins);
  const bytes wave = square(64);
  bytes smp(40, 0);
  put32le(smp, 0, (uint32_t)wave.size());
  put32le(smp, 4, 0);
  put32le(smp, 8, (uint32_t)wave.size());
  put8(smp, 12, 64);
  put8(smp, 14, 1);    // forward loop
  put8(smp, 15, 128);  // panning
  putstr(smp, 18, "square");
  append(smp);
  // Sample data as deltas.
  signed char prev = 0;
  for (unsigned char v : wave) {
    b.push_back((unsigned char)((signed char)v - prev));
    prev = (signed char)v;
  }
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  for (const std::string &d : {dir, dir + "/png", dir + "/module"})
    if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
      fprintf(stderr, "fuzz_seeds: cannot make %s\n", d.c_str());
      return 1;
    }
  bool ok = write_pngs(dir + "/png");
  ok &= write_file(dir + "/module/tiny.mod", tiny_mod());
  ok &= write_file(dir + "/module/tiny.s3m", tiny_s3m());
  ok &= write_file(dir + "/module/tiny.it", tiny_it());
  ok &= write_file(dir + "/module/tiny.xm", tiny_xm());
  return ok ? 0 : 1;
}

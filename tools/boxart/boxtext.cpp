// Text form of box-art files: dump (bytes to text) and parse (text to sprites).
#include "boxtext.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Copies the bits rather than converting the value. Comparing bits tells -0 from 0 and makes a NaN
// equal to itself, which == on floats does not.
uint32_t float_bits(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

float bits_float(uint32_t b) {
  float f;
  memcpy(&f, &b, sizeof f);
  return f;
}

// Two digits a byte with blanks between: bytes 0, 255 give "00 ff". The longest piece, a blank and
// two digits, just fits buf with its NUL; n of 0 gives an empty string.
std::string hex(const unsigned char *p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, i ? " %02x" : "%02x", p[i]);
    s += buf;
  }
  return s;
}

// A name that can stand unquoted: printable, no blank, quote or '#'.
bool plain_name(const std::string &name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 127 || c == '"' || c == '#' || c == '\\') return false;
  return true;
}

// The inverse of the quoted branch of split: what is escaped here must be decoded there. An empty
// name comes out as "", and a newline byte as \x0a, so a name cannot break the line.
std::string quote_name(const std::string &name) {
  if (plain_name(name)) return name;
  std::string s = "\"";
  for (unsigned char c : name) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += (char)c;
    } else if (c < ' ' || c >= 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    } else {
      s += (char)c;
    }
  }
  return s + "\"";
}

// A word of the input as an error quotes it: in single quotes, control
// bytes escaped, and cut to its first kExcerpt bytes with its length told,
// so that a line holding megabytes of one word gives a short message.
const size_t kExcerpt = 40;

std::string excerpt(const std::string &word) {
  const std::string part = word.substr(0, kExcerpt);
  std::string s = "'";
  for (unsigned char c : part) {
    if (c < ' ' || c >= 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    } else {
      s += (char)c;
    }
  }
  s += "'";
  if (word.size() > kExcerpt) s += "... (" + std::to_string(word.size()) + " bytes)";
  return s;
}

std::string mode_text(int mode) {
  switch (mode) {
    case BOXANIM_NONE: return "none";
    case BOXANIM_JITTER: return "jitter";
    case BOXANIM_PULSE: return "pulse";
    // A mode without a name is written as its number, which parse_sprite accepts for mode=.
    default: return std::to_string(mode);
  }
}

// Leaves out a key exactly when parse_sprite would fill in the same value for it. A default
// changed in one of the two must change in the other, or a dumped file no longer builds to the
// same bytes.
std::string sprite_line(const boxart_ver2_t &it) {
  const extra_t e = boxart_get_extra(&it);
  const int x = it.x1, y = it.y1;
  const float scale = it.scale, rot = it.rotation;
  std::string s = "sprite " + std::to_string(x) + " " + std::to_string(y);
  if (float_bits(scale) != float_bits(1.0f)) s += " scale=" + boxtext_float(scale);
  // Tests the bits, so a rotation of -0 is still written out and keeps its sign bit.
  if (float_bits(rot) != 0) s += " rot=" + boxtext_float(rot);
  if (e.delta_rot != 0) s += " spin=" + std::to_string(e.delta_rot);
  if (e.animationmode != BOXANIM_NONE) s += " mode=" + mode_text(e.animationmode);
  // The defaults of home and base are the sprite's own position and scale, not fixed numbers: with
  // scale 2, a scale1 of 2 is left out and a scale1 of 1 gives base=1.
  if (e.x1 != x || e.y1 != y) s += " home=" + std::to_string(e.x1) + "," + std::to_string(e.y1);
  if (float_bits(e.scale1) != float_bits(scale)) s += " base=" + boxtext_float(e.scale1);
  if (e.timing != 0) s += " timing=" + std::to_string(e.timing);
  if (e.extra1 != 0) s += " extra1=" + std::to_string(e.extra1);
  if (e.extra2 != 0) s += " extra2=" + std::to_string(e.extra2);
  return s;
}

// ---- parsing helpers ----

struct line_error {
  // The message without file name and line number, which boxtext_parse puts in front when it
  // catches the error.
  std::string what;
};

bool parse_int(const std::string &t, int32_t *out) {
  if (t.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long long v = strtoll(t.c_str(), &end, 10);
  // The whole text must be used up, so "12a" and "-" fail. errno catches what overflows long long,
  // and the two bounds catch the rest; *out is written only on success.
  if (*end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int32_t)v;
  return true;
}

int32_t need_int(const std::string &key, const std::string &t) {
  int32_t v;
  if (!parse_int(t, &v))
    throw line_error{key + ": " + excerpt(t) + " is not a whole number in the 32-bit range"};
  return v;
}

float need_float(const std::string &key, const std::string &t) {
  if (t.compare(0, 4, "f32:") == 0) {
    const std::string h = t.substr(4);
    char *end = nullptr;
    errno = 0;
    const unsigned long v = strtoul(h.c_str(), &end, 16);
    // At most 8 digits keeps the value within 32 bits even where unsigned long is wider. The signs
    // are refused here because strtoul itself takes them. Example: f32:3f800000 gives 1.0.
    if (h.empty() || h.size() > 8 || *end != 0 || errno != 0 || h[0] == '-' || h[0] == '+')
      throw line_error{key + ": " + excerpt(t) + " needs up to 8 hex digits after f32:"};
    return bits_float((uint32_t)v);
  }
  if (!t.empty()) {
    errno = 0;
    char *end = nullptr;
    const float f = strtof(t.c_str(), &end);
    if (*end == 0 && end != t.c_str()) {
      // Only a finite number too large to hold is refused, such as 1e99. The word inf sets no
      // ERANGE and passes, as boxtext_float writes it, and a number too small is taken as strtof
      // rounds it.
      if (errno == ERANGE && isinf(f)) throw line_error{key + ": " + excerpt(t) + " is too large for a float"};
      return f;
    }
  }
  throw line_error{key + ": " + excerpt(t) + " is not a number"};
}

// Splits a line into words; a word starting with '"' runs to the closing
// quote with \\, \" and \xHH escapes. '#' outside quotes ends the line.
// Quoted words come back with a leading '"' marker and their decoded bytes.
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      i++;
      continue;
    }
    if (c == '#') break;
    if (c == '"') {
      // The marker keeps "" apart from no word at all, and keeps a quoted "frame" from being taken
      // for the keyword.
      std::string w = "\"";
      i++;
      for (;;) {
        if (i >= n) throw line_error{"unterminated quoted name"};
        const char d = line[i++];
        if (d == '"') break;
        if (d != '\\') {
          w += d;
          continue;
        }
        if (i >= n) throw line_error{"unterminated quoted name"};
        const char esc = line[i++];
        if (esc == '\\' || esc == '"') {
          // Both digits must lie within the line. \x00 is decoded like the others, so a NUL can
          // get into a word here; parse_frame turns it down.
          w += esc;
        } else if (esc == 'x' && i + 2 <= n && isxdigit((unsigned char)line[i]) &&
                   isxdigit((unsigned char)line[i + 1])) {
          w += (char)strtoul(line.substr(i, 2).c_str(), nullptr, 16);
          i += 2;
        } else {
          throw line_error{"bad escape in quoted name (use \\\\, \\\" or \\xHH)"};
        }
      }
      if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
        throw line_error{"text right after a closing quote"};
      words.push_back(w);
      continue;
    }
    const size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
      if (line[i] == '"') throw line_error{"a quote inside a word"};
      i++;
    }
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool is_quoted(const std::string &w) { return !w.empty() && w[0] == '"'; }
std::string unquoted(const std::string &w) { return is_quoted(w) ? w.substr(1) : w; }

int32_t parse_frame(const std::vector<std::string> &words) {
  if (words.size() < 2) throw line_error{"frame: missing the frame name"};
  if (words.size() > 2) throw line_error{"frame: one name expected, got more words after it"};
  const std::string name = unquoted(words[1]);
  // The empty name means no frame and is answered without a lookup.
  if (name.empty()) return -1;
  // Must come before the lookup: c_str() would end at the NUL and a shorter name would be looked
  // up.
  if (name.find('\0') != std::string::npos) throw line_error{"frame: a name cannot hold a NUL byte"};
  if (name.size() > BOXART_NAME_LEN - 1)
    throw line_error{"frame: name " + excerpt(name) + " is longer than 31 bytes"};
  const int32_t f = kvo_findframe(name.c_str());
  if (f < 0) throw line_error{"frame: \"" + name + "\" is not a frame of the atlas (\"\" means no frame)"};
  return f;
}

// Shown in the unknown-key error; keep it in step with the chain of keys in parse_sprite.
const char *const sprite_keys = "scale, rot, spin, mode, home, base, timing, extra1, extra2";

boxart_ver2_t parse_sprite(const std::vector<std::string> &words) {
  if (words.size() < 3) throw line_error{"sprite: expected X and Y after 'sprite'"};
  for (size_t k = 1; k < words.size(); k++)
    if (is_quoted(words[k])) throw line_error{"sprite: unexpected quoted text"};
  const int32_t x = need_int("x", words[1]);
  const int32_t y = need_int("y", words[2]);
  float scale = 1.0f, rot = 0.0f, base = 0.0f;
  // The home position starts as the sprite's own, so it needs no flag to tell whether home= was
  // given.
  int32_t spin = 0, mode = BOXANIM_NONE, hx = x, hy = y, timing = 0, e1 = 0, e2 = 0;
  bool has_base = false;
  std::vector<std::string> seen;
  for (size_t k = 3; k < words.size(); k++) {
    const std::string &w = words[k];
    // Splits at the first '='. An empty key is an error; an empty value goes on to the key's own
    // reader, which refuses it.
    const size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0)
      throw line_error{"sprite: expected key=value, got " + excerpt(w)};
    const std::string key = w.substr(0, eq), val = w.substr(eq + 1);
    for (const std::string &s : seen)
      if (s == key) throw line_error{"sprite: key " + excerpt(key) + " given twice"};
    seen.push_back(key);
    if (key == "scale") {
      scale = need_float(key, val);
    } else if (key == "rot") {
      rot = need_float(key, val);
    } else if (key == "spin") {
      spin = need_int(key, val);
    } else if (key == "mode") {
      if (val == "none") mode = BOXANIM_NONE;
      else if (val == "jitter") mode = BOXANIM_JITTER;
      else if (val == "pulse") mode = BOXANIM_PULSE;
      else if (!parse_int(val, &mode))
        throw line_error{"mode: " + excerpt(val) + " is not none, jitter, pulse or a whole number"};
    } else if (key == "home") {
      const size_t comma = val.find(',');
      if (comma == std::string::npos) throw line_error{"home: expected X,Y, got " + excerpt(val)};
      hx = need_int("home", val.substr(0, comma));
      hy = need_int("home", val.substr(comma + 1));
    } else if (key == "base") {
      base = need_float(key, val);
      has_base = true;
    } else if (key == "timing") {
      timing = need_int(key, val);
    } else if (key == "extra1") {
      e1 = need_int(key, val);
    } else if (key == "extra2") {
      e2 = need_int(key, val);
    } else {
      throw line_error{"sprite: unknown key " + excerpt(key) + " (keys: " + sprite_keys + ")"};
    }
  }
  boxart_ver2_t it;
  // Clears the bytes that no assignment below reaches, so that equal text gives equal item bytes.
  memset(&it, 0, sizeof it);
  it.itemtype = BOXART_SPRITE;
  it.x1 = x;
  it.y1 = y;
  it.scale = scale;
  it.rotation = rot;
  extra_t e;
  e.delta_rot = spin;
  e.animationmode = mode;
  e.extra1 = e1;
  e.extra2 = e2;
  e.x1 = hx;
  e.y1 = hy;
  // Settled after the loop because the keys may come in any order and scale= may follow base=. The
  // flag is needed since 0 is a valid base.
  e.scale1 = has_base ? base : scale;
  e.timing = timing;
  boxart_set_extra(&it, &e);
  return it;
}

}  // namespace

// Tries ever longer forms and returns the first that strtof reads back to the same bits. NaN is
// handled first, in hex, because a decimal cannot carry its bits.
std::string boxtext_float(float f) {
  char buf[64];
  if (isnan(f)) {
    snprintf(buf, sizeof buf, "f32:%08x", (unsigned)float_bits(f));
    return buf;
  }
  if (isinf(f)) return f > 0 ? "inf" : "-inf";
  const uint32_t want = float_bits(f);
  if (fabsf(f) < 1e9f) {
    // Plain notation first, with the fewest decimals: 0.1f gives "0", which fails, then "0.1",
    // which matches. A tiny value such as 1e-12f comes out as zeros each time and falls through to
    // the exponent form.
    for (int d = 0; d <= 9; d++) {
      snprintf(buf, sizeof buf, "%.*f", d, (double)f);
      if (float_bits(strtof(buf, nullptr)) == want) return buf;
    }
  }
  // Nine significant digits are enough to tell any two finite floats apart, so this normally ends
  // with a match.
  for (int p = 1; p <= 9; p++) {
    snprintf(buf, sizeof buf, "%.*g", p, (double)f);
    if (float_bits(strtof(buf, nullptr)) == want) return buf;
  }
  snprintf(buf, sizeof buf, "f32:%08x", (unsigned)want);
  return buf;
}

std::string boxtext_dump(const unsigned char *data, size_t size) {
  std::string out;
  size_t pos = 0;
  bool have_frame = false;
  // More than BOXART_NAME_LEN bytes left means that the kind byte and a full name field can be
  // read without another check. What is left over after the loop is reported as trailing bytes.
  while (size - pos > BOXART_NAME_LEN) {
    const unsigned char *p = data + pos;
    const size_t remain = size - pos;
    const unsigned char kind = p[0];
    if (kind == BOXART_FRAMENAME) {
      size_t len = 0;
      while (len < BOXART_NAME_LEN && p[1 + len] != 0) len++;
      std::string name((const char *)p + 1, len);
      out += "frame " + quote_name(name);
      std::vector<std::string> notes;
      if (len == BOXART_NAME_LEN) {
        notes.push_back("no NUL: the reader looks up the first 31 bytes");
        // Cuts the name to what the reader looks up, so that the atlas check below asks about the
        // same name. The frame line already holds the full field.
        name.resize(BOXART_NAME_LEN - 1);
      }
      bool tail = false;
      // Starts at the terminating NUL, which adds nothing. A field filled to the end has no tail,
      // and the loop does not run.
      for (size_t k = len; k < BOXART_NAME_LEN; k++) tail |= p[1 + k] != 0;
      if (tail) notes.push_back("bytes after the name: " + hex(p + 1 + len, BOXART_NAME_LEN - len));
      // With an empty frame pool every name would seem to be missing, so the remark is made only
      // when frames are loaded.
      if (!name.empty() && kvo_frames > 0 && kvo_findframe(name.c_str()) < 0)
        notes.push_back("not a frame of the atlas: the sprites below get no frame");
      for (size_t k = 0; k < notes.size(); k++) out += (k ? "; " : "  # ") + notes[k];
      out += "\n";
      have_frame = true;
      pos += BOXART_FRAMENAME_SIZE;
    } else if (kind == BOXART_SPRITE && remain >= BOXART_SPRITE_SIZE) {
      if (!have_frame) {
        out += "# no frame name yet: the reader draws the sprites below with frame 0\n";
        // Set though no name was read, so that the remark appears once and not above each sprite.
        have_frame = true;
      }
      boxart_ver2_t it;
      boxart_decode_sprite(p, &it);
      out += sprite_line(it) + "\n";
      pos += BOXART_SPRITE_SIZE;
    } else {
      // Steps over one sprite item's length, or what is left if that is less, so pos never passes
      // size. A sprite kind gets here only when its item is cut short.
      const size_t n = remain < BOXART_SPRITE_SIZE ? remain : BOXART_SPRITE_SIZE;
      if (kind == BOXART_SPRITE)
        out += "# sprite item cut short at the end (" + std::to_string(n) +
               " bytes), dropped by the reader: " + hex(p, n) + "\n";
      else
        out += "# record of kind " + std::to_string(kind) + ", skipped by the reader: " + hex(p, n) +
               "\n";
      pos += n;
    }
  }
  if (pos < size)
    out += "# " + std::to_string(size - pos) + " trailing bytes, ignored by the reader: " +
           hex(data + pos, size - pos) + "\n";
  return out;
}

size_t boxtext_filesize(const std::vector<boxtext_sprite> &sprites) {
  size_t n = 0;
  for (size_t i = 0; i < sprites.size(); i++) {
    // A name record is counted where the frame changes, not once per distinct frame: frames 3, 3,
    // 5, 3 need three name records and four sprite items.
    if (i == 0 || sprites[i].frame != sprites[i - 1].frame) n += BOXART_FRAMENAME_SIZE;
    n += BOXART_SPRITE_SIZE;
  }
  return n;
}

// All or nothing: the list is emptied first and again on an error, so a caller never gets part of
// a file. error is left alone on success.
bool boxtext_parse(const std::string &text, const std::string &filename,
                   std::vector<boxtext_sprite> *sprites, std::string *error) {
  sprites->clear();
  bool have_frame = false;
  int32_t frame = 0;
  size_t bytes = 0;
  size_t start = 0;
  int lineno = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    lineno++;
    try {
      if (line.find('\0') != std::string::npos) throw line_error{"a NUL byte in the text"};
      const std::vector<std::string> words = split(line);
      if (words.empty()) continue;
      const std::string &kw = words[0];
      if (kw == "frame") {
        frame = parse_frame(words);
        have_frame = true;
      } else if (kw == "sprite") {
        if (!have_frame) throw line_error{"sprite before any frame line"};
        boxtext_sprite s;
        s.frame = frame;
        s.line = lineno;
        s.item = parse_sprite(words);
        // The same count as boxtext_filesize, kept as the lines are read. A frame line costs
        // nothing by itself; its record counts only once a sprite uses a frame other than the last
        // sprite's.
        if (sprites->empty() || sprites->back().frame != frame) bytes += BOXART_FRAMENAME_SIZE;
        bytes += BOXART_SPRITE_SIZE;
        if (bytes > BOXART_MAX_FILESIZE)
          throw line_error{"the file would grow past " + std::to_string(BOXART_MAX_FILESIZE) +
                           " bytes, more than the reader reads"};
        sprites->push_back(s);
      } else {
        throw line_error{"unknown record " + excerpt(unquoted(kw)) + " (expected frame or sprite)"};
      }
    } catch (const line_error &e) {
      *error = filename + ":" + std::to_string(lineno) + ": " + e.what;
      sprites->clear();
      return false;
    }
  }
  return true;
}

int boxtext_place(const std::vector<boxtext_sprite> &sprites) {
  // The pool's count before anything is added. An empty list therefore returns the current count,
  // and -1 means that no sprite could be created.
  const int first = (int)kvo_sprites;
  for (const boxtext_sprite &s : sprites) {
    kvo_sprite_t *sp = kvo_sprite_create();
    if (sp == nullptr) return -1;
    const boxart_ver2_t it = s.item;
    sp->visible = 1;
    sp->frame = (uint32_t)s.frame;
    sp->x1 = it.x1;
    sp->y1 = it.y1;
    sp->scale = it.scale;
    sp->rotation = it.rotation;
    // extra runs parallel to the pool: the sprite's offset in kvo_sprite is also the index of its
    // record.
    extra[sp - kvo_sprite] = boxart_get_extra(&it);
  }
  return first;
}

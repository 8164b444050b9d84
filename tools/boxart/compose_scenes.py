#!/usr/bin/env python3
"""Composes the demo's fourteen scene files and writes their text form to
data/<name>.txt (the build turns each into data/<name>.dat with `boxart build`).

Run from anywhere: python3 tools/boxart/compose_scenes.py [--boxart PATH] [--out DIR] [scene ...]
Edit the compositions here, not in data/*.txt, and run it again; then look at
them with `boxart render` (see tools/boxart/render_scenes.sh).

Placement works on the centre of a sprite's drawn picture: `put` turns a
centre into the sprite position the renderer expects (the top-left corner of
the untrimmed source picture), using the demo's atlas table as the built
boxart tool lists it (`boxart frames`; PATH, or build/boxart by default).
The texts go to data/ of the source tree, or to DIR.
"""
import math
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = [os.path.join(ROOT, "data")]  # where the texts go (--out)
W, H = 640, 360


def read_frames(boxart):
    """Frame name -> (xoffset, yoffset, width, height, source_width), from
    `boxart frames`."""
    if not os.access(boxart, os.X_OK):
        sys.exit("compose_scenes: no boxart tool at %s (build it, or pass --boxart PATH)" % boxart)
    try:
        listing = subprocess.run([boxart, "frames"], check=True, capture_output=True,
                                 text=True).stdout
    except subprocess.CalledProcessError as e:
        sys.exit("compose_scenes: %s frames failed: %s" % (boxart, e.stderr.strip()))
    lines = listing.splitlines()
    if len(lines) < 2:
        sys.exit("compose_scenes: %s frames listed no frames" % boxart)
    header = lines[0].split("\t")
    rows = {}
    for line in lines[1:]:
        f = dict(zip(header, line.split("\t")))
        rows[f["name"]] = tuple(int(f[k]) for k in ("xoffset", "yoffset", "width", "height",
                                                     "source_width"))
    return rows


FRAMES = {}  # filled from the boxart tool before any scene is composed

# The compositions give every scale for a picture of its design width (the
# source widths below, 100 for the plain boxes and balls). The atlas paints
# the pictures that the scenes draw large bigger than that, so that no atlas
# pixel covers more than 1.5 screen pixels at 1920 x 1080 (three screen
# pixels a virtual one: a drawn scale of at most 0.5); put() turns a design
# scale into the scale of the painted picture.
DESIGN_WIDTH = {
    "32star001.png": 32, "32white002.png": 32, "ball0.png": 100, "black0.png": 40,
    "blacksmooth0.png": 100, "blue2.png": 100, "bluesun0.png": 80, "bluesun1.png": 80,
    "brightorange0.png": 20, "cyanstar0.png": 40, "flare2.png": 80, "flare3.png": 47,
    "green2.png": 100, "red2.png": 100, "redstart0.png": 40, "smallstar0.png": 40,
    "smallstar1.png": 40, "stamp0.png": 40, "stamp1.png": 40, "stamp2.png": 40,
    "stamp3.png": 40, "stamp4.png": 40, "stamp5.png": 40, "star1.png": 40,
}
MAX_SCALE = 0.5


def magnification(frame):
    return FRAMES[frame][4] / float(DESIGN_WIDTH.get(frame, FRAMES[frame][4]))


def num(v, digits=3):
    s = ("%.*f" % (digits, v)).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# Where each file with pulses is shown: its scene's first and last order
# positions in the schedule (demo/app/schedule.cpp).
STAY = {"heart": (11, 11), "tovrik": (12, 12), "eyezandrel": (13, 13), "darkclouds": (15, 15),
        "redspin": (17, 19), "redspin2": (20, 22)}
# libmikmod mixes a tick in whole sample frames: at 44100 Hz and 96 BPM 1148
# of them, not 1148.4375, so the song runs ahead of the 25-ms tics and a beat
# r rows into the song (of speed 6 each) comes this many tics times r early.
# A file's pulses are set that much earlier, taken at the middle of its
# stay, so that they peak on the beats heard there.
TICS_EARLY_PER_ROW = 6 * (44100 * 2.5 / 96 - 44100 * 125 // (96 * 50)) / 44100 / 0.025
# The song's first position is 16 rows, the others 64 (the last is cut, but
# nothing follows it).
def rows_before(p):
    return 0 if p <= 0 else 16 + 64 * (p - 1)


def beat_lead(name):
    first, last = STAY.get(name, (0, 0))
    middle = (rows_before(first) + rows_before(last + 1)) / 2.0
    return int(round(TICS_EARLY_PER_ROW * middle))


class Scene:
    def __init__(self, name, about):
        self.name = name
        self.lead = beat_lead(name)
        self.lines = ["# %s" % line if line else "#" for line in about.strip().split("\n")]
        self.lines.append("# Written by tools/boxart/compose_scenes.py: change the composition there.")
        self.lines.append("")
        self.frame = None
        self.count = 0
        self.placed = []  # (frame, x, y, largest scale, rot, spin) of every sprite

    def comment(self, text):
        self.lines.append("")
        self.lines.append("# " + text)

    def put(self, frame, cx, cy, scale=1.0, rot=0.0, spin=0, mode=None, home=None, base=None,
            timing=0):
        """One sprite whose picture is centred on (cx, cy), `scale` (and
        `base`) given for the picture at its design width. A pulse adds 0.5
        to the drawn scale whatever the picture's size, so a pulsing sprite
        swells from nothing (base 0) to MAX_SCALE: its picture is painted at
        the size it peaks at."""
        xo, yo, w, h, _ = FRAMES[frame]
        m = magnification(frame)
        scale = min(MAX_SCALE, scale / m)
        k = scale
        if mode == "pulse":
            base = 0.0
            k = scale = base + 0.25  # centred at the middle of its swing
        if rot != 0 or spin != 0:
            # rotated quads turn about (hw + xoffset - 1, hh + yoffset - 1)
            x = cx - k * ((w >> 1) + xo - 1)
            y = cy - k * ((h >> 1) + yo - 1)
        else:
            x = cx - k * (xo + w / 2.0)
            y = cy - k * (yo + h / 2.0)
        x, y = int(round(x)), int(round(y))
        if frame != self.frame:
            self.lines.append("frame " + frame)
            self.frame = frame
        s = "sprite %d %d" % (x, y)
        if scale != 1.0:
            s += " scale=" + num(scale)
        if rot != 0:
            s += " rot=" + num(rot, 1)
        if spin:
            s += " spin=%d" % spin
        if mode:
            s += " mode=" + mode
        if home is not None:
            s += " home=%d,%d" % home
        if mode == "pulse":
            timing += self.lead
            if base != scale:
                s += " base=" + num(base)
            if timing:
                s += " timing=%d" % timing
        self.lines.append(s)
        self.count += 1
        self.placed.append((frame, x, y, base + 0.5 if mode == "pulse" else scale, rot, spin))
        return (x, y)

    def write(self):
        path = os.path.join(OUT[0], self.name + ".txt")
        with open(path, "w") as f:
            f.write("\n".join(self.lines).rstrip() + "\n")
        shown = os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path
        print("%-12s %4d sprites -> %s" % (self.name, self.count, shown))


# ---- a 5 x 7 pixel font for spelling names with boxes ----

GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", ".#.#.", ".#.#.", ".#.#.", "..#..", "..#.."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
}


def text_pixels(text, cx, cy, cell, gap_cols=1, cell_y=None):
    """Centres of the lit pixels of text: (letter index, column, row, x, y);
    cell_y (default cell) is the rows' pitch, for letters taller than wide."""
    cell_y = cell if cell_y is None else cell_y
    cols = len(text) * 5 + (len(text) - 1) * gap_cols
    left = cx - cols * cell / 2.0 + cell / 2.0
    top = cy - 7 * cell_y / 2.0 + cell_y / 2.0
    out = []
    for li, ch in enumerate(text):
        g = GLYPHS[ch]
        for r in range(7):
            for c in range(5):
                if g[r][c] == "#":
                    col = li * (5 + gap_cols) + c
                    out.append((li, c, r, left + col * cell, top + r * cell_y))
    return out


# The title-safe area: the middle 90 % of the screen, where every credit
# stays whole on any display that crops its edges.
SAFE = (W * 0.05, H * 0.05, W * 0.95, H * 0.95)


def check_title_safe(s):
    """Stops the composer when a sprite of s reaches outside the title-safe
    area (rotating and pulsing sprites at their largest extent)."""
    for frame, x, y, k, rot, spin in s.placed:
        xo, yo, w, h, _ = FRAMES[frame]
        if rot or spin:
            r = k * math.hypot(w, h) / 2
            cx, cy = x + k * ((w >> 1) + xo - 1), y + k * ((h >> 1) + yo - 1)
            box = (cx - r, cy - r, cx + r, cy + r)
        else:
            box = (x + k * xo, y + k * yo, x + k * (xo + w), y + k * (yo + h))
        if box[0] < SAFE[0] or box[1] < SAFE[1] or box[2] > SAFE[2] or box[3] > SAFE[3]:
            sys.exit("compose_scenes: %s: %s at (%d, %d) leaves the title-safe area"
                     % (s.name, frame, x, y))


def golden_spiral(n, c, cx, cy, squash=1.0):
    """Sunflower points: point i at radius c*sqrt(i), golden angle apart."""
    ga = math.pi * (3 - math.sqrt(5))
    return [(cx + c * math.sqrt(i + 0.5) * math.cos(i * ga),
             cy + squash * c * math.sqrt(i + 0.5) * math.sin(i * ga)) for i in range(n)]


# ---- the scenes ----

def hello2():
    s = Scene("hello2", """
Opening picture ("fade"): shown from the first tic while the screen climbs
from black to near white. HELLO in pixel letters of soft coloured boxes that
tremble (jitter), two big suns turning behind it, stars spinning around.""")
    s.comment("two large blue suns behind the word, turning slowly")
    s.put("bluesun0.png", 110, 180, 2.4, rot=10, spin=1)
    s.put("bluesun1.png", 530, 180, 2.4, rot=-20, spin=-1)
    s.comment("HELLO: one colour a letter, every pixel trembling")
    colours = ["orange0.png", "blue0.png", "green0.png", "blue0.png", "orange0.png"]
    for li, c, r, x, y in text_pixels("HELLO", 320, 180, 20):
        s.put(colours[li], x, y, 0.185, mode="jitter")
    s.comment("stars, spinning both ways")
    stars = [("star1.png", 60, 56, 1.0, 3), ("smallstar0.png", 590, 50, 1.6, -4),
             ("cyanstar0.png", 44, 306, 1.6, 3), ("star1.png", 596, 308, 0.9, -3),
             ("32star001.png", 230, 48, 1.0, 2), ("32star001.png", 420, 316, 1.1, -3),
             ("smallstar0.png", 300, 320, 1.2, 5), ("cyanstar0.png", 350, 38, 1.3, -5),
             ("smallstar1.png", 470, 60, 1.4, 6), ("smallstar1.png", 160, 300, 1.4, -6)]
    for f, x, y, k, spin in stars:
        s.put(f, x, y, k, rot=spin, spin=spin)
    s.write()


def jojo2():
    s = Scene("jojo2", """
"jojo" (white): the first twenty sprites stay shown - the petals of a
sunflower; from the twenty-first on, one sprite more appears on every row of
the song: the seeds, small stamps in rainbow spirals, growing from the middle
outwards until they meet the petals, 172 over the scene's three patterns.""")
    s.comment("the twenty always shown: petals around the flower head")
    for i in range(20):
        a = i * 2 * math.pi / 20
        x = 320 + 262 * math.cos(a)
        y = 180 + 148 * math.sin(a)
        # star points every 72 degrees: turn one of them outwards
        s.put("star1.png", x, y, 1.15, rot=math.degrees(a) + 90.5)
    s.comment("the seeds, one a row, from the centre outwards: gold, orange, red, blue")
    pts = [(320 + 1.55 * (x - 320), y) for x, y in golden_spiral(172, 10.4, 320, 180, squash=0.9)]
    for i, (x, y) in enumerate(pts):
        t = math.sqrt(i + 0.5) / math.sqrt(172)
        if t < 0.32:
            s.put("smallstar0.png", x, y, 1.0 + 0.3 * t, rot=(i * 37) % 72 + 0.5)
        elif t < 0.55:
            s.put("brightorange0.png", x, y, 0.95, rot=(i * 23) % 90 + 0.5)
        elif t < 0.78:
            s.put("ball0.png", x, y, 0.16)
        else:
            s.put("ball1.png", x, y, 0.17)
    s.write()


def knock2():
    s = Scene("knock2", """
"knock" (white): the scene shows the first 4, then 8, 16 and 32 sprites as
the row count rises. A quilt that grows outward from the middle: a 2 x 2
block, a 4 x 2 band, a 4 x 4 square, then the full 8 x 4 quilt.""")
    cell = 72
    order = []
    for i in range(8):
        for j in range(4):
            dx = abs(i - 3.5) - 0.5
            dy = abs(j - 1.5) - 0.5
            if dx == 0 and dy == 0:
                step = 0
            elif dx <= 1 and dy == 0:
                step = 1
            elif dx <= 1:
                step = 2
            else:
                step = 3
            order.append((step, i, j))
    order.sort()
    tiles = {0: ["red2.png"], 1: ["stamp1.png", "stamp3.png"], 2: ["blue2.png", "green2.png"],
             3: ["stamp0.png", "stamp2.png", "stamp4.png", "stamp5.png"]}
    for n, (step, i, j) in enumerate(order):
        if n in (0, 4, 8, 16):
            s.comment("step %d: sprites %d to %d" % (step + 1, n, [3, 7, 15, 31][step]))
        x = W / 2 + (i - 3.5) * cell
        y = H / 2 + (j - 1.5) * cell
        choice = tiles[step]
        f = choice[(i + j) % len(choice)]
        if f.startswith("stamp"):
            s.put(f, x, y, 1.72)
        else:
            s.put(f, x, y, 0.7)
    s.write()


def beattemp():
    s = Scene("beattemp", """
"beat1" (black): every sprite is revealed in turn, one every two rows. A
level meter: eight columns of lit blocks, built column by column from the
bottom - green, then orange, red at the top.""")
    heights = [4, 6, 8, 5, 3, 2, 3, 1]
    assert sum(heights) == 32
    col_w, pitch = 72, 38
    for c, hgt in enumerate(heights):
        x = W / 2 + (c - 3.5) * col_w
        s.comment("column %d" % (c + 1))
        for b in range(hgt):
            y = 330 - b * pitch
            if b < 4:
                s.put("green0.png", x, y, 0.36)
            elif b < 6:
                s.put("orange0.png", x, y, 0.36)
            else:
                s.put("red1.png", x, y, 0.34)
    s.write()


def beat2():
    s = Scene("beat2", """
"beat2" (black): revealed one sprite every two rows. A spiral galaxy built
from its hot core outwards along two arms: a blue sun, then stars that grow
smaller towards the rim.""")
    s.put("bluesun0.png", 320, 180, 2.4)
    s.put("flare3.png", 320, 180, 1.5)
    for i in range(30):
        arm = i % 2
        t = (i // 2) / 14.0
        ang = arm * math.pi + 0.4 + t * 1.6 * math.pi
        r = 55 * math.exp(t * math.log(5.6))
        x = 320 + 1.32 * r * math.cos(ang)
        y = 180 + 0.58 * r * math.sin(ang)
        if t < 0.3:
            f, k = "cyanstar0.png", 2.3 - 1.5 * t
        elif t < 0.7:
            f, k = "32star001.png", 1.5 - 0.5 * t
        else:
            f, k = "smallstar0.png", 2.0 - 0.6 * t
        if i in (12, 13, 22, 23):
            f, k = "flare3.png", 1.2
        s.put(f, x, y, k, rot=math.degrees(ang) + 0.5)
    s.write()


def beat3():
    s = Scene("beat3", """
"beat3" (white): revealed one sprite every two rows. A sunrise: seven rays
of coloured boxes fan out from the horizon, one ray after another from the
left, each from the sun outwards; then the sun itself comes up.""")
    bands = [("blue0.png", 100, 0.3), ("green0.png", 148, 0.36), ("orange0.png", 200, 0.42),
             ("red2.png", 256, 0.47)]
    n = 7
    for i in range(n):
        a = math.radians(168 - i * 26)
        s.comment("ray %d" % (i + 1))
        for f, r, k in bands:
            s.put(f, 320 + 1.15 * r * math.cos(a), 336 - r * math.sin(a), k,
                  rot=90 - math.degrees(a) + 0.5)
    s.comment("the sun")
    s.put("smallstar0.png", 236, 300, 1.3, rot=20)
    s.put("smallstar0.png", 404, 300, 1.3, rot=-20)
    s.put("flare2.png", 320, 318, 2.1)
    s.put("star1.png", 320, 318, 1.7)
    s.write()


def cloud(s, rnd, cx, cy, w, h, beat):
    """A storm cumulus of lit vapour puffs: small ones along a flat base,
    bigger ones heaped higher towards the middle, drawn base first so that
    the pale crowns lie over the darker belly. The crown billows: one puff in
    three swells from nothing every two beats, on beat `beat` of the two, the
    nearer the middle the sooner."""
    n = max(4, int(w / 30))
    for k in range(n):
        t = (k + 0.5) / n
        x = cx - w / 2 + t * w
        s.put("black0.png", x, cy + h * 0.3 + rnd.uniform(-4, 4), rnd.uniform(1.0, 1.3))
    crown = []
    for k in range(n):
        t = rnd.uniform(0.15, 0.85)
        bump = math.sin(t * math.pi)
        crown.append((bump, t, rnd.uniform(0.6, 1.0), rnd.uniform(0.85, 1.1)))
    for j, (bump, t, lift, size) in enumerate(sorted(crown)):
        x = cx - w / 2 + t * w
        y = cy + h * 0.3 - h * 0.75 * bump * lift
        k = (0.9 + 1.3 * bump) * size
        if j % 3:
            s.put("black0.png", x, y, k)
        else:
            s.put("black0.png", x, y, k, mode="pulse", timing=-25 * beat - int(3 * (1 - bump)))


def rain(s, rnd, cx, cy, w, h, beat):
    """Rain falling from a cloud: slanting columns of streaks in which a
    swell runs downwards, three tics a drop, so that the drops are seen to
    fall; each column starts at its top on beat `beat` of a two-beat cycle."""
    columns = max(2, int(w / 55))
    for k in range(columns):
        x = cx - w / 2 + (k + rnd.uniform(0.2, 0.8)) * w / columns
        y = cy + h * 0.45 + rnd.uniform(0, 20)
        drop = 0
        while y < 342:
            s.put("water1.png", x, y, 0.02, rot=-33, mode="pulse",
                  timing=-25 * ((beat + k) % 2) - 3 * drop)
            x -= 6
            y += 30
            drop += 1


def darkclouds():
    s = Scene("darkclouds", """
"lead1" (white): storm clouds of lit vapour puffs whose crowns billow on the
beat, with rain falling from them: swells that run down slanting columns of
streaks.""")
    import random
    rnd = random.Random(11)
    clouds = [(150, 78, 240, 90), (470, 62, 280, 100), (318, 158, 210, 80), (570, 180, 150, 60),
              (74, 196, 140, 60)]
    s.comment("rain first, so that the clouds hang in front of it")
    drops = random.Random(3)
    for ci, (cx, cy, w, h) in enumerate(clouds):
        rain(s, drops, cx, cy, w, h, ci % 2)
    for ci, (cx, cy, w, h) in enumerate(clouds):
        s.comment("cloud %d" % (ci + 1))
        cloud(s, rnd, cx, cy, w, h, ci % 2)
    s.write()


def lead2():
    s = Scene("lead2", """
"lead2" (white): revealed one sprite every row, 128 rows in all - the two
patterns of the scene. A double helix drawn from left to right, a red and a
blue strand winding round each other; near beads larger than far ones.""")
    n = 64
    beads = []  # (column, depth, frame, x, y, scale)
    for i in range(n):
        t = i / (n - 1)
        x = 28 + t * 584
        ph = t * 3.0 * 2 * math.pi
        da = math.cos(ph)
        beads.append((i, da, "ball0.png", x, 180 + 132 * math.sin(ph), 0.22 + 0.08 * da))
        beads.append((i, -da, "ball1.png", x, 180 - 132 * math.sin(ph), 0.22 - 0.08 * da))
    # File order is draw order and reveal order: left to right, but a near
    # bead comes a few columns late, after the far beads beside it that it
    # must cover; checked below for every pair of beads that overlap.
    order = sorted(beads, key=lambda b: (b[0] + 5.0 * b[1], b[1]))
    radius = {b: FRAMES[b[2]][2] / magnification(b[2]) * b[5] / 2 for b in beads}
    for j, far in enumerate(order):
        for near in order[:j]:
            if near[1] > far[1] + 1e-9 and \
                    math.hypot(near[3] - far[3], near[4] - far[4]) < radius[near] + radius[far]:
                sys.exit("compose_scenes: lead2: a far bead covers a near one at column %d"
                         % far[0])
    for _, _, f, x, y, k in order:
        s.put(f, x, y, k)
    s.write()


def heart():
    s = Scene("heart", """
"heart" (white): a heart of red stars that beats - two stars in three swell
from nothing on the beat, the beat running out from the middle, between
stars that hold still - with a few sparks spinning around it.""")
    step = 16
    for gy in range(-10, 11):
        for gx in range(-11, 12):
            x, y = gx * step, gy * step
            u, v = x / 138.0, -y / 138.0 + 0.15
            if (u * u + v * v - 1) ** 3 - u * u * v ** 3 < 0:
                d = math.hypot(x, y)
                if (gx + gy) % 3 == 0:
                    s.put("redstart0.png", 320 + x, 175 + y, 0.9, rot=(gx * 7) % 72 + 0.5)
                else:
                    s.put("redstart0.png", 320 + x, 175 + y, 0.9, mode="pulse",
                          timing=-int(max(0.0, d - step) / 8))
    s.comment("sparks around it, spinning")
    for x, y, k, spin in ((70, 48, 1.5, 5), (570, 48, 1.5, -5), (54, 180, 1.2, -4),
                          (586, 180, 1.2, 4), (90, 310, 1.5, 6), (550, 310, 1.5, -6),
                          (180, 300, 1.0, -5), (460, 300, 1.0, 5), (190, 60, 1.0, 4),
                          (450, 60, 1.0, -4)):
        s.put("redstart0.png", x, y, k, rot=spin, spin=spin)
    s.write()


def tovrik():
    s = Scene("tovrik", """
"cred1" (white): TOVRIK in pixel letters of red and blue balls, each turning
on the spot, with stars spinning above and below that swell on the beat: the
row above on one beat, the row below on the next, from the middle outwards.""")
    for li, c, r, x, y in text_pixels("TOVRIK", 320, 180, 16, cell_y=24):
        f = "ball0.png" if li % 2 == 0 else "ball1.png"
        s.put(f, x, y, 0.2, rot=1, spin=5 if (c + r) % 2 else -5)
    s.comment("the star rows: a beat apart, each rippling out from its middle star")
    for i in range(9):
        x = 320 + (i - 4) * 58
        ripple = -2 * abs(i - 4)
        s.put("star1.png" if i % 2 == 0 else "cyanstar0.png", x, 44, 0.5 if i % 2 == 0 else 0.9,
              rot=1, spin=4 if i % 2 else -4, mode="pulse", timing=ripple)
        s.put("star1.png" if i % 2 == 1 else "cyanstar0.png", x, 306, 0.5 if i % 2 == 1 else 0.9,
              rot=1, spin=-4 if i % 2 else 4, mode="pulse", timing=-25 + ripple)
    check_title_safe(s)
    s.write()


def ferolin():
    s = Scene("ferolin", """
"cred2" (black): FEROLIN in pixel boxes, white-hot at the top and amber
below, always shown; the last nine
sprites, a row of blue lights under the name, light up one after another on
every row and start again after the ninth.""")
    for li, c, r, x, y in text_pixels("FEROLIN", 320, 118, 14, cell_y=19):
        s.put("white1.png" if r < 2 else "orange0.png", x, y, 0.145 if r < 2 else 0.15)
    s.comment("the nine lights that the scene reveals in turn")
    for i in range(9):
        s.put("flare3.png", 320 + (i - 4) * 62, 306, 1.3)
    check_title_safe(s)
    s.write()


def eyezandrel():
    s = Scene("eyezandrel", """
"cred3" (white): EYEZANDREL in small dark boxes that turn on the spot, under
a pair of eyes whose pupils dart about in clean dark sockets.""")
    for ex in (250, 390):
        s.put("black0.png", ex, 88, 2.5)
        s.put("32white002.png", ex, 88, 2.6)
        s.put("ball1.png", ex, 88, 0.42, mode="jitter")
    colours = [("blue1.png", 0.08), ("black5.png", 0.08)]
    for li, c, r, x, y in text_pixels("EYEZANDREL", 320, 270, 9.6, cell_y=15):
        f, k = colours[li % 2]
        s.put(f, x, y, k + 0.01, rot=1, spin=3 if li % 2 else -3)
    check_title_safe(s)
    s.write()


def ring(s, frame, n, rx, ry, k, spin, phase=0.0, cx=320, cy=180, rot_step=0.0):
    for i in range(n):
        a = phase + i * 2 * math.pi / n
        s.put(frame, cx + rx * math.cos(a), cy + ry * math.sin(a), k, rot=1 + i * rot_step,
              spin=spin)


def redspin():
    s = Scene("redspin", """
"hal1" (white): the red eye - a glowing red ball in a dark housing - in
rings of red boxes and stars that spin both ways. The eye's glint turns; a
swell runs round the ring of stars from its top every other beat; the corner
boxes breathe every two beats, one pair a beat.""")
    s.put("blacksmooth0.png", 320, 180, 1.45, rot=45, spin=1)
    s.put("ball0.png", 320, 180, 1.05)
    s.put("flare2.png", 320, 180, 1.2, rot=1, spin=-2)
    s.comment("inner ring: brushed red boxes")
    ring(s, "red2.png", 12, 150, 128, 0.3, 4, rot_step=7.5)
    s.comment("outer ring: red stars the other way, swelling in a wave round the ring")
    for i in range(22):
        a = 0.14 + i * 2 * math.pi / 22
        s.put("redstart0.png", 320 + 212 * math.cos(a - math.pi / 2),
              180 + 160 * math.sin(a - math.pi / 2), 1.4, rot=1 + i * 16, spin=-6,
              mode="pulse", base=1.1, timing=-25 - min(i, 22 - i))
    s.comment("corners: big brushed red boxes, half off the screen, turning slowly")
    for n, (x, y, spin) in enumerate(((20, 20, 1), (620, 20, -1), (620, 340, 1), (20, 340, -1))):
        s.put("red2.png", x, y, 0.8, rot=20 * spin, spin=spin, mode="pulse", base=0.6,
              timing=-25 * n)
    s.write()


def redspin2():
    s = Scene("redspin2", """
"hal2" (black): the finale - the red eye glowing on black at the heart of a
red vortex: three spiral arms of red boxes that shrink outwards, every box
turning, each arm the other way from its neighbour, in a ring of red stars
that swells on every other beat, a wave running both ways round it from the
top; embers tremble round the vortex, a ring of white stars turns against the
arms, and the eye's glint turns.""")
    s.comment("outer ring of red stars, drawn first, behind the vortex")
    for i in range(30):
        a = i * 2 * math.pi / 30
        s.put("redstart0.png", 320 + 300 * math.cos(a - math.pi / 2),
              180 + 172 * math.sin(a - math.pi / 2), 1.5, rot=1 + i * 13, spin=6,
              mode="pulse", base=1.2, timing=-min(i, 30 - i) // 2)
    for arm in range(3):
        s.comment("spiral arm %d" % (arm + 1))
        for k in range(16):
            t = k / 15.0
            a = arm * 2 * math.pi / 3 + t * 0.95 * math.pi
            r = 66 + t * 190
            f = "red1.png" if k % 2 == 0 else "red2.png"
            s.put(f, 320 + 1.1 * r * math.cos(a), 180 + 0.6 * r * math.sin(a), 0.3 - 0.18 * t,
                  rot=math.degrees(a) + 0.5, spin=(4 + arm) * (1 if k % 2 else -1))
    s.comment("embers thrown off the vortex, trembling where they hang")
    import random
    rnd = random.Random(20)
    for i in range(28):
        a = i * 2 * math.pi / 28 + rnd.uniform(-0.1, 0.1)
        r = rnd.uniform(0.55, 0.9)
        x, y = 320 + 280 * r * math.cos(a), 180 + 150 * r * math.sin(a)
        s.put("brightorange0.png" if i % 3 else "orange0.png", x, y,
              0.8 if i % 3 else 0.13, rot=(i * 29) % 90 + 0.5, mode="jitter")
    s.comment("an inner ring of white stars turning against the arms")
    for i in range(10):
        a = i * 2 * math.pi / 10
        s.put("smallstar1.png", 320 + 128 * math.cos(a), 180 + 84 * math.sin(a), 1.0,
              rot=1 + i * 36, spin=-7)
    s.comment("the eye")
    s.put("ball0.png", 320, 180, 1.1)
    s.put("flare2.png", 320, 180, 1.6, rot=1, spin=3)
    s.write()


SCENES = [hello2, jojo2, knock2, beattemp, beat2, beat3, darkclouds, lead2, heart, tovrik,
          ferolin, eyezandrel, redspin, redspin2]

if __name__ == "__main__":
    args = sys.argv[1:]
    def option(name, default):
        if name not in args:
            return default
        i = args.index(name)
        if i + 1 >= len(args):
            sys.exit("compose_scenes: %s needs a value" % name)
        value = args[i + 1]
        del args[i:i + 2]
        return value

    boxart = option("--boxart", os.path.join(ROOT, "build", "boxart"))
    OUT[0] = option("--out", OUT[0])
    if not os.path.isdir(OUT[0]):
        sys.exit("compose_scenes: %s is not a folder" % OUT[0])
    FRAMES.update(read_frames(boxart))
    only = set(args)
    for make in SCENES:
        if not only or make.__name__ in only:
            make()

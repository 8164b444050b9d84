#!/usr/bin/env python3
"""Checks the shape of the show as a viewer meets it, from a capture, the
scene files and the atlas table.

    scripts/show-shape.py CAPTURE_DIR [--boxart PATH] [--data DIR]

For each scene run of the capture (its timeline.tsv: frame, ms, tics, track,
row, scene, ...) it prints how long the scene stays and, for the scene's file
(data/NAME.txt, or DIR), the most screen pixels that one atlas pixel covers
at 1920 x 1080 (the virtual screen is 640 x 360: three screen pixels a
virtual one, times the sprite's largest scale; a pulsing sprite's largest is
its base + 0.5) and how much of the title-safe area (the middle 90 % of the
screen) the picture spans and covers, every sprite shown, unrotated, a
pulsing one at the middle of its swing. The frame sizes come from
`boxart frames`, the scene files from `boxart scenes` (PATH, or build/boxart).

It fails (status 1, a line for each) when:
  - the opening black lasts more than 3 s (the first frame of a scene other
    than "black" comes later than that);
  - a scene stays more than 30 s, or the last one more than 25 s;
  - a scene's sprites draw more than 1.5 screen pixels per atlas pixel;
  - a scene's picture spans less than 85 % of the title-safe width or height,
    or covers less than 15 % of its area ("black" and "hello" have none).
An input it cannot read is one line and status 1.
"""
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
W, H = 640, 360
SCREEN_PER_VIRTUAL = 1080 / H
SAFE = (W * 0.05, H * 0.05, W * 0.95, H * 0.95)
LIMITS = {"opening": 3.0, "scene": 30.0, "last": 25.0, "px": 1.5, "span": 0.85, "cover": 0.15}


def die(msg):
    sys.exit("show-shape: " + msg)


def option(args, name, default):
    if name not in args:
        return default
    i = args.index(name)
    if i + 1 >= len(args):
        die("%s needs a value" % name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def tool(boxart, what):
    try:
        out = subprocess.run([boxart, what], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        die("cannot list the %s with %s: %s" % (what, boxart, e))
    lines = out.splitlines()
    head = lines[0].split("\t") if lines else []
    return [dict(zip(head, line.split("\t"))) for line in lines[1:]]


def sprites(path, frames):
    """[(frame, x, y, largest scale, middle scale)] of a scene's text form."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    out, frame = [], None
    for n, line in enumerate(lines, 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "frame":
            frame = words[1] if len(words) > 1 else None
            continue
        if words[0] != "sprite":
            continue
        try:
            x, y = int(words[1]), int(words[2])
            keys = dict(w.split("=", 1) for w in words[3:] if "=" in w)
            scale = float(keys.get("scale", "1"))
            base = float(keys.get("base", keys.get("scale", "1")))
        except (IndexError, ValueError):
            die("%s:%d: unreadable sprite line" % (path, n))
        if frame not in frames:
            die("%s:%d: %s is no frame of the atlas" % (path, n, frame))
        if keys.get("mode") == "pulse":
            out.append((frame, x, y, base + 0.5, base + 0.25))
        else:
            out.append((frame, x, y, scale, scale))
    return out


def fill(placed, frames):
    """(span of the title-safe width, of its height, share of its area
    covered) by the sprites' drawn rectangles."""
    x0, y0, x1, y1 = (int(v) for v in SAFE)
    covered = [bytearray(x1 - x0) for _ in range(y1 - y0)]
    lo_x, lo_y, hi_x, hi_y = W, H, 0, 0
    for frame, x, y, _, k in placed:
        xo, yo, w, h = frames[frame]
        a = (max(x0, int(x + k * xo)), max(y0, int(y + k * yo)))
        b = (min(x1, int(x + k * (xo + w) + 0.999)), min(y1, int(y + k * (yo + h) + 0.999)))
        if a[0] >= b[0] or a[1] >= b[1]:
            continue
        lo_x, lo_y, hi_x, hi_y = min(lo_x, a[0]), min(lo_y, a[1]), max(hi_x, b[0]), max(hi_y, b[1])
        for row in range(a[1], b[1]):
            covered[row - y0][a[0] - x0:b[0] - x0] = b"\x01" * (b[0] - a[0])
    area = sum(sum(r) for r in covered) / float((x1 - x0) * (y1 - y0))
    span_w = max(0, hi_x - lo_x) / float(x1 - x0)
    span_h = max(0, hi_y - lo_y) / float(y1 - y0)
    return span_w, span_h, area


def read_runs(folder):
    """[(scene, first ms, ms after its last frame)] of a capture."""
    path = os.path.join(folder, "timeline.tsv")
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    head = lines[0].split("\t") if lines else []
    if "ms" not in head or "scene" not in head:
        die("%s: its header lacks ms or scene" % path)
    runs, step = [], 0
    for n, line in enumerate(lines[1:], 2):
        cells = dict(zip(head, line.split("\t")))
        try:
            ms, scene = int(cells["ms"]), cells["scene"]
        except (KeyError, ValueError):
            die("%s:%d: unreadable line" % (path, n))
        if runs:
            step = ms - runs[-1][2]
        if runs and runs[-1][0] == scene:
            runs[-1][2] = ms
        else:
            runs.append([scene, ms, ms])
    if not runs:
        die("%s: no frames" % path)
    # A run lasts until the next one's first frame; the last one a frame more.
    out = []
    for i, (scene, first, last) in enumerate(runs):
        end = runs[i + 1][1] if i + 1 < len(runs) else last + step
        out.append((scene, first, end))
    return out


def main(argv):
    args = list(argv)
    boxart = option(args, "--boxart", os.path.join(ROOT, "build", "boxart"))
    data = option(args, "--data", os.path.join(ROOT, "data"))
    if len(args) != 1:
        die("usage: show-shape.py CAPTURE_DIR [--boxart PATH] [--data DIR]")
    runs = [r for r in read_runs(args[0]) if r[0] != "-"]
    frames = {f["name"]: tuple(int(f[k]) for k in ("xoffset", "yoffset", "width", "height"))
              for f in tool(boxart, "frames")}
    files = {s["scene"]: os.path.splitext(os.path.basename(s["file"]))[0]
             for s in tool(boxart, "scenes") if s["file"] != "-"}
    bad = []
    opening = next((first for scene, first, _ in runs if scene != "black"), None)
    if opening is None or opening / 1000.0 > LIMITS["opening"]:
        bad.append("the opening black lasts %s" % ("the whole show" if opening is None
                                                    else "%.2f s" % (opening / 1000.0)))
    print("opening black: %.2f s" % ((opening or 0) / 1000.0))
    print("%-6s %7s %9s %6s %6s %6s" % ("scene", "stays", "px/texel", "span-w", "span-h", "cover"))
    for i, (scene, first, end) in enumerate(runs):
        seconds = (end - first) / 1000.0
        limit = LIMITS["last"] if i == len(runs) - 1 else LIMITS["scene"]
        if seconds > limit + 1e-6:
            bad.append("%s stays %.2f s, more than %g s" % (scene, seconds, limit))
        if scene not in files:
            print("%-6s %6.2fs %9s" % (scene, seconds, "-"))
            continue
        placed = sprites(os.path.join(data, files[scene] + ".txt"), frames)
        px = max((p[3] for p in placed), default=0) * SCREEN_PER_VIRTUAL
        span_w, span_h, cover = fill(placed, frames)
        print("%-6s %6.2fs %9.2f %5.0f%% %5.0f%% %5.0f%%" % (scene, seconds, px, 100 * span_w,
                                                           100 * span_h, 100 * cover))
        if px > LIMITS["px"] + 1e-6:
            bad.append("%s draws %.2f screen px per atlas px at 1080p" % (scene, px))
        if min(span_w, span_h) < LIMITS["span"] or cover < LIMITS["cover"]:
            bad.append("%s fills %.0f%% x %.0f%% of the title-safe area, %.0f%% covered"
                       % (scene, 100 * span_w, 100 * span_h, 100 * cover))
    for line in dict.fromkeys(bad):
        print("show-shape: " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

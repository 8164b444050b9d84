#!/usr/bin/env python3
"""Checks that the pulses of the scene files peak on the beat of the song.

    scripts/beat-check.py CAPTURE_DIR [--boxart PATH] [--data DIR]

A pulsing sprite is largest when (timing + tics) % 50 == 0: every 50 tics,
two beats of 25 tics. A figure is a run of pulsing sprites between two
comment blocks of its scene's text file (data/NAME.txt, or DIR) whose
timings lie together (no gap of more than 3 tics between them: a ripple);
its ripple starts with its largest timing, the first of it to peak. For every scene run of the
capture (its timeline.tsv: frame, ms, tics, track, row, scene, ...) and every
figure of the scene's file, each tic at which the figure's first sprite
peaks is found in the timeline, and the nearest tic at which a beat row (a
row divisible by 4) begins: the peak is on the beat when that is at most one
tic away. The scene table (which file each scene shows) comes from
`boxart scenes` (PATH, or build/boxart by default).

Prints one line a figure, and exits 0 when every peak is on the beat, 1 when
any is not or the input cannot be read (one line saying why).
"""
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def die(msg):
    sys.exit("beat-check: " + msg)


def option(args, name, default):
    if name not in args:
        return default
    i = args.index(name)
    if i + 1 >= len(args):
        die("%s needs a value" % name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def scene_files(boxart):
    """scene -> file name stem, from `boxart scenes`."""
    try:
        out = subprocess.run([boxart, "scenes"], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        die("cannot list the scenes with %s: %s" % (boxart, e))
    table = {}
    for line in out.splitlines()[1:]:
        scene, file, _ = line.split("\t")
        if file != "-":
            table[scene] = os.path.splitext(os.path.basename(file))[0]
    return table


def figures(path):
    """[(title, [timing, ...])]: the figures of pulsing sprites of a text
    file, titled by the first line of the comment block above them."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    sections, title, current, in_comment = [], "(top)", [], False
    for line in lines:
        line = line.strip()
        if line.startswith("#"):
            if not in_comment:
                if current:
                    sections.append((title, current))
                title, current = line.lstrip("# ") or title, []
            in_comment = True
            continue
        if line:
            in_comment = False
        words = line.split()
        if not words or words[0] != "sprite":
            continue
        keys = dict(w.split("=", 1) for w in words[3:] if "=" in w)
        if keys.get("mode") == "pulse":
            try:
                current.append(int(keys.get("timing", "0")))
            except ValueError:
                die("%s: timing %r is not a whole number" % (path, keys["timing"]))
    if current:
        sections.append((title, current))
    out = []
    for title, timings in sections:
        values = sorted(set(timings), reverse=True)
        start = 0
        for i in range(1, len(values) + 1):
            if i == len(values) or values[i - 1] - values[i] > 3:
                out.append((title, values[start:i]))
                start = i
    return out


def read_timeline(folder):
    path = os.path.join(folder, "timeline.tsv")
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    head = lines[0].split("\t") if lines else []
    need = ("tics", "row", "scene")
    if any(k not in head for k in need):
        die("%s: its header lacks one of %s" % (path, ", ".join(need)))
    rows = []
    for n, line in enumerate(lines[1:], 2):
        cells = dict(zip(head, line.split("\t")))
        try:
            rows.append((int(cells["tics"]), int(cells["row"]), cells["scene"]))
        except (KeyError, ValueError):
            die("%s:%d: unreadable line" % (path, n))
    return rows


def main(argv):
    args = list(argv)
    boxart = option(args, "--boxart", os.path.join(ROOT, "build", "boxart"))
    data = option(args, "--data", os.path.join(ROOT, "data"))
    if len(args) != 1:
        die("usage: beat-check.py CAPTURE_DIR [--boxart PATH] [--data DIR]")
    timeline = read_timeline(args[0])
    files = scene_files(boxart)

    # One entry a tic: the row and scene of its first frame.
    at = {}
    for tic, row, scene in timeline:
        at.setdefault(tic, (row, scene))
    tics = sorted(at)
    # The tics at which a beat row begins.
    beats = [t for i, t in enumerate(tics)
             if at[t][0] % 4 == 0 and (i == 0 or at[tics[i - 1]][0] != at[t][0])]

    def nearest_beat(t):
        lo, hi = 0, len(beats)
        while lo < hi:
            mid = (lo + hi) // 2
            if beats[mid] < t:
                lo = mid + 1
            else:
                hi = mid
        near = [beats[j] for j in (lo - 1, lo) if 0 <= j < len(beats)]
        return min((b - t for b in near), key=abs) if near else None

    cache, bad, checked = {}, 0, 0
    print("%-7s %-48s %6s %5s %5s %6s" % ("scene", "figure", "ripple", "peaks", "off", "worst"))
    for scene in dict.fromkeys(s for _, _, s in timeline):
        if scene not in files:
            continue
        stem = files[scene]
        if stem not in cache:
            cache[stem] = figures(os.path.join(data, stem + ".txt"))
        in_scene = [t for t in tics if at[t][1] == scene]
        for title, timings in cache[stem]:
            lead = max(timings)
            peaks = [t for t in in_scene if (lead + t) % 50 == 0]
            offsets = [nearest_beat(t) for t in peaks]
            off = [o for o in offsets if o is None or abs(o) > 1]
            worst = max((abs(o) for o in offsets if o is not None), default=0)
            checked += len(peaks)
            bad += len(off)
            name = "%s [%d]" % (title[:40], lead)
            print("%-7s %-48s %6d %5d %5d %6d" % (scene, name, lead - min(timings), len(peaks),
                                                 len(off), worst))
    print("%d peaks checked, %d off the beat (more than one tic from a beat row)" % (checked, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Counts, scene by scene, the frames of a capture that repeat the frame
before them: the moments where nothing on the screen moves.

    scripts/count-repeats.py CAPTURE_DIR [--tolerance N] [--all]

CAPTURE_DIR is a capture folder (KVO_CAPTURE): its timeline.tsv names the
scene of every frame, and the frames are its frame-NNNNNN.png files or, when
there are none, its demo.mp4 decoded by ffmpeg. PNG frames compare exactly
(their pixel data, byte for byte); video frames compare by their largest
difference of luma or chroma, and count as a repeat at or below the
tolerance (default 2 levels of 255), which the codec's noise stays within.

A frame is a repeat when it equals the frame before it in the same run of
one scene; the first frame of a run is never one. Prints one line a scene, in
the order of the show, and the totals. --all lists every scene, also those
without a repeat. Exit status 0, or 1 with a one-line message when the
capture cannot be read.
"""
import os
import re
import subprocess
import sys
import zlib


def die(msg):
    sys.exit("count-repeats: " + msg)


def read_timeline(folder):
    """[(frame, scene)] from timeline.tsv, in frame order."""
    path = os.path.join(folder, "timeline.tsv")
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    if not lines:
        die("%s: empty" % path)
    head = lines[0].split("\t")
    if "frame" not in head or "scene" not in head:
        die("%s: no frame and scene columns in its header" % path)
    fi, si = head.index("frame"), head.index("scene")
    rows = []
    for n, line in enumerate(lines[1:], 2):
        cells = line.split("\t")
        if len(cells) != len(head):
            die("%s:%d: %d cells, the header has %d" % (path, n, len(cells), len(head)))
        try:
            rows.append((int(cells[fi]), cells[si]))
        except ValueError:
            die("%s:%d: frame %r is not a number" % (path, n, cells[fi]))
    return rows


def png_pixels(path):
    """The decompressed image data of a PNG: equal for equal pictures."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        die("%s: %s" % (path, e.strerror))
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        die("%s: not a PNG" % path)
    pos, header, idat = 8, b"", []
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + size
    try:
        return header + zlib.decompress(b"".join(idat))
    except zlib.error:
        die("%s: damaged image data" % path)


def png_changes(folder, frames):
    """{frame: True when it differs from frame - 1}, from the PNG frames."""
    changed, last = {}, None
    for n in frames:
        path = os.path.join(folder, "frame-%06d.png" % n)
        if not os.path.exists(path):
            die("%s: missing (timeline.tsv lists frame %d)" % (path, n))
        pix = png_pixels(path)
        changed[n] = last is None or pix != last
        last = pix
    return changed


def video_changes(path, count, tolerance):
    """{frame: True when it differs from frame - 1 beyond the tolerance}."""
    # tblend's first output is frame 2 less frame 1; signalstats measures
    # each difference picture (plane by plane, so colour alone counts too).
    graph = ("tblend=all_mode=difference,signalstats,"
             "metadata=print:file=-")
    cmd = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path, "-an",
           "-vf", graph, "-f", "null", "-"]
    try:
        run = subprocess.run(cmd, capture_output=True, text=True)
    except OSError as e:
        die("cannot run ffmpeg: %s" % e.strerror)
    if run.returncode != 0:
        die("ffmpeg could not decode %s: %s" % (path, run.stderr.strip().splitlines()[-1:]))
    maxima, cur = [], None
    for line in run.stdout.splitlines():
        if line.startswith("frame:"):
            cur = {}
            maxima.append(cur)
        m = re.match(r"lavfi\.signalstats\.(YMAX|UMAX|VMAX)=(\d+)", line)
        if m and cur is not None:
            cur[m.group(1)] = int(m.group(2))
    if len(maxima) + 1 != count:
        die("%s has %d frames, timeline.tsv %d" % (path, len(maxima) + 1, count))
    changed = {1: True}
    for i, m in enumerate(maxima):
        diff = max(m.get("YMAX", 255), m.get("UMAX", 255), m.get("VMAX", 255))
        changed[i + 2] = diff > tolerance
    return changed


def main(argv):
    args = list(argv)
    show_all = "--all" in args
    if show_all:
        args.remove("--all")
    tolerance = 2
    if "--tolerance" in args:
        i = args.index("--tolerance")
        try:
            tolerance = int(args[i + 1])
        except (IndexError, ValueError):
            die("--tolerance needs a whole number")
        del args[i:i + 2]
    if len(args) != 1:
        die("usage: count-repeats.py CAPTURE_DIR [--tolerance N] [--all]")
    folder = args[0]
    if not os.path.isdir(folder):
        die("%s is not a folder" % folder)
    rows = read_timeline(folder)
    frames = [n for n, _ in rows]
    if frames != list(range(1, len(frames) + 1)):
        die("timeline.tsv: frames are not numbered 1, 2, 3, ...")
    if os.path.exists(os.path.join(folder, "frame-%06d.png" % 1)):
        changed, source = png_changes(folder, frames), "PNG frames"
    elif os.path.exists(os.path.join(folder, "demo.mp4")):
        changed = video_changes(os.path.join(folder, "demo.mp4"), len(frames), tolerance)
        source = "demo.mp4, tolerance %d" % tolerance
    else:
        die("%s holds neither frame-000001.png nor demo.mp4" % folder)

    order, total, repeats = [], {}, {}
    prev_scene = None
    for n, scene in rows:
        if scene not in total:
            order.append(scene)
            total[scene] = repeats[scene] = 0
        total[scene] += 1
        if scene == prev_scene and not changed[n]:
            repeats[scene] += 1
        prev_scene = scene
    print("%-8s %7s %8s %6s   (%s)" % ("scene", "frames", "repeats", "share", source))
    for s in order:
        if repeats[s] or show_all:
            print("%-8s %7d %8d %5.1f%%" % (s, total[s], repeats[s], 100.0 * repeats[s] / total[s]))
    t, r = sum(total.values()), sum(repeats.values())
    print("%-8s %7d %8d %5.1f%%" % ("all", t, r, 100.0 * r / t if t else 0.0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

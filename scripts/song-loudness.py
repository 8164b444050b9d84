#!/usr/bin/env python3
"""The song's loudness, position by position and scene by scene.

  scripts/song-loudness.py CAPTURE_DIR     a recording's music.wav and timeline.tsv
  scripts/song-loudness.py SONG.xm         the module rendered by openmpt123 (or xmp)
  scripts/song-loudness.py SONG.xm --wav OUT.wav   ... and keeps the render

Prints, in dBFS, the RMS and peak of every order position, then of every
section (the positions one scene of the schedule plays under, from the
timeline or from demo/app/schedule.cpp), the spread between the quietest and
the loudest section after the first two, and the longest stretch over which
the loudness of each beat stays within 3 dB (a section that holds flat).
A module's positions are timed from its header (speed, BPM, rows per
pattern); a module that changes its tempo in a pattern is refused.
Only Python's standard library: no numpy on a fresh machine.
"""
import array
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(msg):
    print(f"song-loudness: {msg}", file=sys.stderr)
    sys.exit(1)


def read_wav(path):
    """Interleaved 16-bit samples, the rate and the channel count."""
    try:
        w = wave.open(path, "rb")
    except (OSError, wave.Error, EOFError) as e:
        fail(f"{path}: not a readable WAV file ({e})")
    with w:
        if w.getsampwidth() != 2:
            fail(f"{path}: {8 * w.getsampwidth()}-bit samples, only 16-bit is read")
        ch, rate = w.getnchannels(), w.getframerate()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    return data, rate, ch


class Song:
    """Interleaved 16-bit samples with their channel count and rate."""

    def __init__(self, path):
        self.data, self.rate, self.ch = read_wav(path)

    def frames(self):
        return len(self.data) // self.ch

    def level(self, t0, t1):
        """RMS and peak in dBFS over [t0, t1) seconds, every channel counted."""
        a = max(0, int(t0 * self.rate)) * self.ch
        b = min(self.frames(), int(t1 * self.rate)) * self.ch
        if b <= a:
            return -math.inf, -math.inf
        part = self.data[a:b]
        s = sum(v * v for v in part)
        peak = max(max(part), -min(part))
        return db(math.sqrt(s / len(part))), db(peak)


def db(v):
    return 20 * math.log10(v / 32768.0) if v > 0 else -math.inf


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def module_timing(path):
    """Start time of each order position (seconds) and the song's end,
    from the header of an XM module that keeps its speed and tempo."""
    try:
        with open(path, "rb") as f:
            b = f.read()
    except OSError as e:
        fail(f"{path}: {e.strerror}")
    if len(b) < 336 or b[:17] != b"Extended Module: ":
        fail(f"{path}: not an XM module")
    header = 60 + u32(b, 60)
    length, channels, npat = u16(b, 64), u16(b, 68), u16(b, 70)
    speed, bpm = u16(b, 76), u16(b, 78)
    if not speed or not bpm:
        fail(f"{path}: speed {speed}, BPM {bpm}")
    orders = list(b[80:80 + length])
    rows, at = [], header
    for _ in range(npat):
        if at + 9 > len(b):
            fail(f"{path}: a pattern header runs past the end")
        hlen, nrows, size = u32(b, at), u16(b, at + 5), u16(b, at + 7)
        data = b[at + hlen:at + hlen + size]
        if tempo_changes(data, channels):
            fail(f"{path}: a pattern changes the speed or tempo; its positions cannot be timed "
                 "from the header (record the show and give the capture folder)")
        rows.append(nrows)
        at += hlen + size
    row_s = speed * 2.5 / bpm
    starts, t = [], 0.0
    for o in orders:
        if o >= npat:
            fail(f"{path}: order {o} names no pattern")
        starts.append(t)
        t += rows[o] * row_s
    return starts, t, speed, bpm


def tempo_changes(data, channels):
    """Whether packed pattern data holds an Fxx effect."""
    i = 0
    while i < len(data):
        c = data[i]
        if c & 0x80:
            i += 1
            fields = [None] * 5
            for k in range(5):
                if c & (1 << k):
                    fields[k] = data[i] if i < len(data) else 0
                    i += 1
        else:
            fields = list(data[i:i + 5])
            i += 5
        if len(fields) == 5 and fields[3] == 0x0F and fields[4]:
            return True
    return False


def schedule_scenes():
    """Position -> scene name, from the demo's schedule table."""
    try:
        with open(os.path.join(TOP, "demo/app/schedule.cpp")) as f:
            text = f.read()
    except OSError:
        return {}
    return {int(p): n for p, n in re.findall(r'\{\s*(\d+)\s*,\s*"(\w+)"\s*\}', text)}


def render(module, keep):
    """The module rendered to a WAV file: openmpt123, else xmp."""
    work = tempfile.mkdtemp(prefix="song-loudness-")
    try:
        src = os.path.join(work, "song.xm")
        shutil.copyfile(module, src)
        if shutil.which("openmpt123"):
            cmd = ["openmpt123", "--quiet", "--render", "--no-float", "--samplerate", "44100",
                   "--repeat", "0", src]
            out = src + ".wav"
        elif shutil.which("xmp"):
            out = os.path.join(work, "song.wav")
            cmd = ["xmp", "--quiet", "--nocmd", "-f", "44100", "-o", out, src]
        else:
            fail("neither openmpt123 nor xmp is installed (scripts/install-deps.sh --test)")
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(out):
            fail(f"{cmd[0]} could not render {module}: {(r.stderr or r.stdout).strip()}")
        if keep:
            try:
                shutil.copyfile(out, keep)
            except OSError as e:
                fail(f"{keep}: the render could not be kept ({e.strerror})")
        return Song(out), cmd[0]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def capture_timing(folder):
    """Position starts and scenes from a capture's timeline.tsv: a position
    starts in the first frame that shows it (within a frame of it), and
    plays under the scene most of its frames show (the switch comes a frame
    after the position)."""
    path = os.path.join(folder, "timeline.tsv")
    try:
        with open(path) as f:
            lines = f.read().strip().split("\n")[1:]
    except OSError as e:
        fail(f"{path}: {e.strerror}")
    starts, counts, end = {}, {}, 0.0
    for line in lines:
        f = line.split("\t")
        if len(f) < 6:
            fail(f"{path}: a line with {len(f)} fields, 8 expected")
        ms, track, scene = int(f[1]), int(f[3]), f[5]
        end = ms / 1000
        if track < 0:
            continue
        starts.setdefault(track, ms / 1000)
        c = counts.setdefault(track, {})
        c[scene] = c.get(scene, 0) + 1
    if not starts:
        fail(f"{path}: no song position")
    tracks = sorted(starts)
    # The position after the last one (the song's end) holds no music.
    if len(tracks) > 1 and sum(counts[tracks[-1]].values()) <= 2:
        end = starts[tracks[-1]]
        tracks.pop()
    scenes = {p: max(counts[t], key=counts[t].get) for p, t in enumerate(tracks)}
    return [starts[t] for t in tracks], end, scenes


def flat_stretch(song, starts, end, beat_s):
    """The longest run of beats whose loudness stays within a 3 dB band,
    from the end of position 1 on (the intro may hold still): its length in
    seconds and where it starts."""
    t = starts[2] if len(starts) > 2 else 0.0
    beats = []
    while t + beat_s <= end:
        beats.append((t, song.level(t, t + beat_s)[0]))
        t += beat_s
    best, best_at, i = 0, 0.0, 0
    for i in range(len(beats)):
        lo = hi = beats[i][1]
        j = i
        while j + 1 < len(beats):
            v = beats[j + 1][1]
            if max(hi, v) - min(lo, v) > 3.0:
                break
            lo, hi, j = min(lo, v), max(hi, v), j + 1
        if (j - i + 1) * beat_s > best:
            best, best_at = (j - i + 1) * beat_s, beats[i][0]
    return best, best_at


def main(argv):
    args = argv[1:]
    keep = None
    if "--wav" in args:
        k = args.index("--wav")
        if k + 1 >= len(args):
            fail("--wav needs a file name")
        keep = args[k + 1]
        del args[k:k + 2]
    if len(args) != 1:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    src = args[0]
    beat_s = None
    if os.path.isdir(src):
        starts, end, scenes = capture_timing(src)
        song = Song(os.path.join(src, "music.wav"))
        end = min(end, song.frames() / song.rate)
        print(f"capture {src}: {len(starts)} positions, {end:.2f} s")
    elif os.path.isfile(src):
        starts, end, speed, bpm = module_timing(src)
        song, player = render(src, keep)
        table = schedule_scenes()
        scenes, current = {}, ""
        for p in range(len(starts)):
            current = table.get(p, current)
            scenes[p] = current
        beat_s = 4 * speed * 2.5 / bpm
        print(f"module {src}: {len(starts)} positions, speed {speed} at {bpm} BPM "
              f"(a row {1000 * beat_s / 4:.2f} ms, a beat of 4 rows {1000 * beat_s:.1f} ms), "
              f"{end:.2f} s, rendered by {player}")
    else:
        fail(f"{src}: no such file or folder")
    if beat_s is None:  # from the capture: the mean length of a position over 16 beats
        beat_s = (starts[-1] - starts[0]) / max(1, len(starts) - 1) / 16 if len(starts) > 1 else 0.5

    print("\npos  scene     start s   RMS dBFS  peak dBFS")
    for p, t0 in enumerate(starts):
        t1 = starts[p + 1] if p + 1 < len(starts) else end
        rms, peak = song.level(t0, t1)
        print(f"{p:3d}  {scenes.get(p, ''):8s} {t0:8.2f}  {rms:9.1f}  {peak:9.1f}")

    # Sections: consecutive positions under one scene.
    sections = []
    for p, t0 in enumerate(starts):
        name = scenes.get(p, "")
        if sections and sections[-1][0] == name and sections[-1][2] == p:
            sections[-1][2] = p + 1
        else:
            sections.append([name, p, p + 1])
    print("\nsection   positions  start s  length s  RMS dBFS  peak dBFS")
    levels = []
    for name, a, b in sections:
        t0, t1 = starts[a], starts[b] if b < len(starts) else end
        rms, peak = song.level(t0, t1)
        levels.append((rms, name, a))
        span = f"{a}" if b == a + 1 else f"{a}-{b - 1}"
        print(f"{name:9s} {span:>9s}  {t0:7.2f}  {t1 - t0:8.2f}  {rms:8.1f}  {peak:9.1f}")
    body = [lv for lv in levels if lv[2] >= 2 and lv[0] > -math.inf]
    if body:
        lo, hi = min(body), max(body)
        print(f"\nafter the intro: quietest {lo[1]} {lo[0]:.1f}, loudest {hi[1]} {hi[0]:.1f}: "
              f"{hi[0] - lo[0]:.1f} dB apart")
    whole = song.level(0, end)
    print(f"whole song: RMS {whole[0]:.1f} dBFS, peak {whole[1]:.1f} dBFS")
    flat, at = flat_stretch(song, starts, end, beat_s)
    print(f"longest stretch within 3 dB, beat by beat: {flat:.1f} s from {at:.1f} s")


if __name__ == "__main__":
    main(sys.argv)

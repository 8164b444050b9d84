"""The headless renders the machine's show is compared with, made on the host
by the build's own program: a capture's PNG frames, music.wav and
timeline.tsv (the method of tests/sound)."""
import os
import subprocess

import numpy as np

RATE = 44100


def capture(build, out, start, seconds, size, fps):
    """A capture from order position `start`, `seconds` long, PNG frames."""
    run = os.path.join(build, "run")
    env = {"KVO_VIDEO": "headless", "KVO_DISPLAYSIZE": size, "KVO_CAPTURE": os.path.abspath(out),
           "KVO_FPS": str(fps), "KVO_FRAMES": str(int(seconds * fps)), "KVO_START": str(start),
           "PATH": "/nonexistent", "HOME": os.environ.get("HOME", "/")}
    subprocess.run([os.path.abspath(os.path.join(build, "kvodemo"))], cwd=run, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return timeline(os.path.join(out, "timeline.tsv"))


def timeline(path):
    """(frame, ms, track, row, scene, sprites) per line."""
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            p = line.split()
            if len(p) >= 8:
                rows.append((int(p[0]), float(p[1]), int(p[3]), int(p[4]), p[5], int(p[6])))
    return rows


def frame_file(out, frame):
    names = sorted(n for n in os.listdir(out) if n.endswith(".png"))
    return os.path.join(out, names[frame]) if frame < len(names) else None


def rgb(path, size=None):
    """A picture file (PNG, PPM) as a height x width x 3 array, through ffmpeg."""
    probe = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24",
                            "-"], capture_output=True, check=True)
    w, h = size
    return np.frombuffer(probe.stdout, np.uint8).reshape(h, w, 3)


def wav_mono(path):
    data = open(path, "rb").read()
    s = np.frombuffer(data[44:], np.int16).astype(np.float32).reshape(-1, 2)
    return s.sum(axis=1) / 65536.0


def raw_mono(path):
    s = np.fromfile(path, np.int16).astype(np.float32).reshape(-1, 2)
    return s.sum(axis=1) / 65536.0

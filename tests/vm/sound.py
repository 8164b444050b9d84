"""Where the song lies in a recording, and when each moment of it was heard:
the method of tests/sound/hear_test.cpp (10 ms loudness bins for the coarse
place, then the samples around each moment), over numpy."""
import numpy as np

RATE = 44100
BIN = 441


def envelope(s):
    n = len(s) // BIN
    return np.sqrt(np.mean(s[:n * BIN].reshape(n, BIN) ** 2, axis=1))


def best_match(ref, rec, lo, hi):
    """The offset in [lo, hi] of rec at which ref correlates best: (offset, score)."""
    lo, hi = max(lo, 0), min(hi, len(rec) - len(ref))
    if hi < lo or not len(ref):
        return lo, 0.0
    seg = rec[lo:hi + len(ref)]
    xy = np.correlate(seg, ref, "valid")
    c = np.concatenate([[0.0], np.cumsum(seg.astype(np.float64) ** 2)])
    yy = c[len(ref):] - c[:-len(ref)]
    xx = float(np.sum(ref.astype(np.float64) ** 2))
    score = xy / np.sqrt(np.maximum(xx * yy, 1e-20))
    i = int(np.argmax(score))
    return lo + i, float(score[i])


class Heard:
    """The recording `rec` (first sample played at first_us) of the song
    `ref`; the lag is the recording's index of the song's sample 0."""

    def __init__(self, ref, rec, first_us, from_s=1.0, marks=None):
        self.ref, self.rec, self.first_us = ref, rec, first_us
        # (samples so far, delay, µs) per read: the time of a sample from the
        # read that brought it, past any samples an overrun lost before it.
        self.marks = np.array(marks if marks else [], dtype=np.float64).reshape(-1, 3)
        re_, ce = envelope(ref), envelope(rec)
        f = int(from_s * 100)
        n = min(len(re_) - f, len(ce)) - 100
        at, self.coarse_score = best_match(re_[f:f + n], ce, 0, len(ce) - n)
        self.coarse = (at - f) * BIN

    def lag(self, s):
        """The lag around song second s, to the sample: (lag, score). First by
        10 ms bins over three seconds within two seconds of the coarse lag
        (the output may have had gaps before s, which shift what follows),
        then by the samples of the 0.6 s that start just before s."""
        re_, ce = self._env()
        b0 = int(s * 100) - 50
        c = self.coarse // BIN
        at, _ = best_match(re_[max(b0, 0):max(b0, 0) + 300], ce, max(b0, 0) + c - 200, max(b0, 0) + c + 200)
        local = (at - max(b0, 0)) * BIN
        f = int((s - 0.1) * RATE)
        win = self.ref[f:f + int(0.6 * RATE)]
        at, score = best_match(win, self.rec, local + f - 2 * BIN, local + f + 2 * BIN)
        return at - f, score

    def _env(self):
        if not hasattr(self, "envs"):
            self.envs = envelope(self.ref), envelope(self.rec)
        return self.envs

    def heard_us(self, ms):
        """When song time ms was heard, its score, and whether the lag moved
        by more than 5 ms in the 1.5 s before (a gap in the output there)."""
        lag, score = self.lag(ms / 1000.0)
        before, _ = self.lag(ms / 1000.0 - 1.5)
        moved = abs(lag - before) > 0.005 * RATE
        idx = lag + ms * RATE / 1000.0
        if len(self.marks):
            i = min(int(np.searchsorted(self.marks[:, 0], idx)), len(self.marks) - 1)
            total, delay, t = self.marks[i]
            return t - (total + delay - idx) * 1e6 / RATE, score, moved
        return self.first_us + idx * 1e6 / RATE, score, moved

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

    def __init__(self, ref, rec, first_us, from_s=1.0):
        self.ref, self.rec, self.first_us = ref, rec, first_us
        re_, ce = envelope(ref), envelope(rec)
        f = int(from_s * 100)
        n = min(len(re_) - f, len(ce)) - 100
        at, self.coarse_score = best_match(re_[f:f + n], ce, 0, len(ce) - n)
        self.coarse = (at - f) * BIN

    def lag(self, s):
        """The lag around song second s, to the sample: (lag, score)."""
        f = int((s - 0.1) * RATE)
        win = self.ref[f:f + int(0.6 * RATE)]
        at, score = best_match(win, self.rec, self.coarse + f - 2 * BIN, self.coarse + f + 2 * BIN)
        return at - f, score

    def heard_us(self, ms):
        lag, score = self.lag(ms / 1000.0)
        return self.first_us + (lag + ms * RATE / 1000.0) * 1e6 / RATE, score

"""The checks, in the order they run against one boot of the machine. Each
reads what the real kernel says: the unit's state, the journal, the DRM
state through tests/vm/tools/scanout, the frame trace (KVO_TRACE_FILE)."""
import os
import re
import time

import numpy as np

import reference
import sound

TRACE = "/run/kvodemo/trace.tsv"
# The buffer is what the card granted around the 250 ms asked for.
SOUND_LINE = re.compile(r"kvodemo: sound: ALSA, 44100 Hz stereo, \d+ ms buffer")
TOOLS = "/mnt/host"


def trace(m):
    """The frame trace: (µs, track, row shown, track, row mixed, scene, sprites)."""
    rc, out = m.sh("cat %s 2>/dev/null" % TRACE)
    rows = []
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 7 and f[0].isdigit():
            rows.append((int(f[0]), int(f[1]), int(f[2]), int(f[3]), int(f[4]), f[5], int(f[6])))
    return rows


def unit(m, *props):
    rc, out = m.sh("systemctl show kvodemo -p " + " -p ".join(props))
    return dict(l.split("=", 1) for l in out.splitlines() if "=" in l)


def wait_for(fn, timeout, step=0.3):
    deadline = time.time() + timeout
    while True:
        v = fn()
        if v or time.time() > deadline:
            return v
        time.sleep(step)


def journal(m, since_us=0):
    """The unit's journal lines of this boot (after a monotonic time)."""
    rc, out = m.sh("journalctl -u kvodemo -b -o short-monotonic --no-pager")
    lines = []
    for line in out.splitlines():
        mm = re.match(r"\[\s*([0-9.]+)\] \S+ (.*)", line)
        if mm and float(mm.group(1)) * 1e6 >= since_us:
            lines.append(mm.group(2))
    return lines


def now_us(m):
    rc, out = m.sh("cut -d' ' -f1 /proc/uptime")
    return float(out) * 1e6


def main_pid(m):
    return int(unit(m, "MainPID").get("MainPID", "0"))


def scanout(m, ppm=None):
    rc, out = m.sh("%s/scanout %s" % (TOOLS, ppm or ""))
    info = {"status": rc, "text": out}
    for line in out.splitlines():
        f = line.split()
        if f[0] == "crtc" and len(f) >= 5:
            info["fb"], info["mode"] = int(f[3]), f[5]
        if f[0] == "connector":
            info["connector"] = f[2]
            if "preferred" in f:
                info["preferred"] = f[f.index("preferred") + 1]
    return info


def bound(args, seconds):
    """A time bound as said, stretched under emulation (args.scale)."""
    if args.scale == 1:
        return "%g s" % seconds
    return "%g s (%g s: %g times under emulation)" % (seconds, seconds * args.scale, args.scale)


def program_lines(lines):
    return [l for l in lines if "kvodemo" in l and ":" in l]


def run(args, m, check, up):
    """The checks on a machine booted to its agent (up: the guest's uptime
    then, None when it never answered)."""
    if up is None:
        check("the machine boots", False, "no agent; see %s/console.log" % args.work)
        return
    first = wait_for(lambda: trace(m), 60)
    u = unit(m, "ExecMainStartTimestampMonotonic", "NRestarts", "ActiveState")
    rc, sessions = m.sh("who")
    start_us = int(u.get("ExecMainStartTimestampMonotonic", "0") or 0)
    if first:
        after = (first[0][0] - start_us) / 1e6
        check("at boot the unit starts the show, nobody logged in, within %s" % bound(args, 10),
              start_us and after <= 10 * args.scale and not sessions.strip() and u.get("NRestarts") == "0",
              "first frame %.1f s after the unit started, %.1f s after the kernel; sessions: %s" %
              (after, first[0][0] / 1e6, sessions.strip() or "none"))
    else:
        check("at boot the unit starts the show", False, "no frame in 60 s; %s" % u)
        return
    lines = journal(m)
    errors = [l for l in lines if re.search(r"error|fail|cannot|not allowed|no ", l, re.I)
              and "kvodemo:" in l]
    said = " | ".join(l.split(": ", 1)[-1] for l in program_lines(lines))
    check("the journal has the sound line and no error", SOUND_LINE.search(said) and not errors,
          said or "the program said nothing")
    kept_for_next_start(args, m, check)

    # The mode, and how often it was set (the kernel's KMS debug log).
    s = scanout(m)
    setcrtc = setcrtc_count(m)
    check("the mode is the connector's preferred one, set once",
          s.get("mode") and s.get("mode") == s.get("preferred") and setcrtc == 1,
          "mode %s, preferred %s, %d SETCRTC" % (s.get("mode"), s.get("preferred"), setcrtc))
    flip_rate(m, check, s)
    second_instance(m, check)
    keys(m, check)
    heard_and_seen(args, m, check)
    vt_switch(m, check)
    hotplug(args, m, check)
    restart(m, check)
    stop(args, m, check)
    escape(m, check)
    crash(m, check)


def flip_rate(m, check, s):
    t0 = now_us(m)
    time.sleep(11)
    rows = frames_after(m, t0)
    hz = float(s.get("mode", "0@0").split("@")[1])
    if len(rows) < 2:
        check("page flips at the mode's rate", False, "%d frames in 11 s" % len(rows))
        return
    span = (rows[-1][0] - rows[0][0]) / 1e6
    rate = (len(rows) - 1) / span
    gaps = sorted(b[0] - a[0] for a, b in zip(rows, rows[1:]))
    check("page flips at the mode's rate within 2 %% over %.0f s" % span, abs(rate - hz) <= 0.02 * hz,
          "%.2f flips/s for a %g Hz mode; intervals %.1f ms median, %.1f ms longest" %
          (rate, hz, gaps[len(gaps) // 2] / 1e3, gaps[-1] / 1e3))


def frames_after(m, since_us):
    return [r for r in trace(m) if r[0] > since_us]


def second_instance(m, check):
    pid = main_pid(m)
    rc, out = m.sh("cd /tmp && KVO_VIDEO=kms KVO_AUDIO=none timeout 20 kvodemo </dev/null; echo \"status $?\"",
                   timeout=40)
    status = out.strip().splitlines()[-1] if out.strip() else ""
    said = [l for l in out.strip().splitlines()[:-1]]
    check("a second instance is refused with one line, status 1, the first undisturbed",
          status == "status 1" and len(said) == 1 and main_pid(m) == pid,
          "%s; %s" % (status, " | ".join(said)))


def keys(m, check):
    """Right goes to the next position, Space pauses and resumes."""
    t0 = now_us(m)
    m.key("right")
    moved = wait_for(lambda: [l for l in journal(m, t0) if "preview: position" in l], 10)
    t1 = now_us(m)
    m.key("spc")
    time.sleep(1.5)
    rows = frames_after(m, t1 + 500000)
    paused = len(rows) > 2 and len({r[1:3] for r in rows}) == 1
    m.key("spc")
    time.sleep(1.5)
    rows2 = frames_after(m, now_us(m) - 1000000)
    resumed = len({r[1:3] for r in rows2}) > 1
    check("arrows and Space act as under X11", moved and paused and resumed,
          "Right: %s; Space paused %s, resumed %s" % ((moved or ["nothing said"])[-1], paused, resumed))


def stop(args, m, check):
    rows = trace(m)
    program_fb = scanout(m).get("fb")
    rc, out = m.sh("systemctl stop kvodemo")
    u = unit(m, "Result", "ExecMainStatus", "ExecMainCode", "ActiveState",
             "ActiveExitTimestampMonotonic", "InactiveEnterTimestampMonotonic")
    # From the stop's start to the unit's end (its ExecStopPost included).
    took = (int(u.get("InactiveEnterTimestampMonotonic") or 0) -
            int(u.get("ActiveExitTimestampMonotonic") or 0)) / 1e6
    s = scanout(m)
    # The console's framebuffer is scanned out again: a pattern written into
    # /dev/fb0 is what the CRTC shows.
    rc, out = m.sh("size=$(($(cut -d, -f2 /sys/class/graphics/fb0/virtual_size) * "
                   "$(cat /sys/class/graphics/fb0/stride))); head -c $size /dev/urandom >/tmp/pattern; "
                   "cat /tmp/pattern >/dev/fb0; sleep 0.5; %s/scanout --compare /tmp/pattern" % TOOLS)
    mm = re.search(r"same (\d+) of (\d+)", out)
    shown = mm and int(mm.group(1)) >= 0.9 * int(mm.group(2))
    check("systemctl stop ends it within %s, a clean stop, the console scanned out again" %
          bound(args, 1),
          took <= 1 * args.scale and u.get("Result") == "success" and s.get("fb") != program_fb and shown,
          "%.2f s, result %s, status %s, fb %s then %s, fb0 %s" %
          (took, u.get("Result"), u.get("ExecMainStatus"), program_fb, s.get("fb"),
           mm.group(0) if mm else out.strip()))


def escape(m, check):
    m.sh("systemctl start kvodemo")
    t0 = now_us(m)
    if not wait_for(lambda: frames_after(m, t0), 30):
        check("Escape on the keyboard ends it", False, "the show did not start again")
        return
    m.key("esc")
    ended = wait_for(lambda: unit(m, "ActiveState").get("ActiveState") in ("inactive", "failed"), 10)
    u = unit(m, "Result", "ExecMainStatus", "ActiveState")
    check("Escape on the keyboard ends it", ended and u.get("ExecMainStatus") == "0",
          "state %s, status %s" % (u.get("ActiveState"), u.get("ExecMainStatus")))


def crash(m, check):
    m.sh("systemctl reset-failed kvodemo; systemctl start kvodemo")
    t0 = now_us(m)
    wait_for(lambda: frames_after(m, t0), 30)
    pid = main_pid(m)
    m.sh("kill -SEGV %d" % pid)
    restarted = wait_for(lambda: main_pid(m) not in (0, pid) and frames_after(m, now_us(m) - 2e6), 40)
    check("a SIGSEGV is restarted by the unit", restarted,
          "pid %d, then %d" % (pid, main_pid(m)))
    # A crash loop: crash each new process as it comes up.
    t1 = now_us(m)
    crashes = 0
    deadline = time.time() + 90
    while time.time() < deadline:
        u = unit(m, "ActiveState", "MainPID")
        if u.get("ActiveState") == "failed":
            break
        p = int(u.get("MainPID", "0"))
        if p and p != pid:
            m.sh("kill -SEGV %d" % p)
            crashes += 1
            pid = p
        time.sleep(0.3)
    lines = [l for l in journal(m, t1) if re.search(r"[Ss]tart request repeated too quickly|start-limit", l)]
    u = unit(m, "ActiveState", "Result")
    check("a crash loop is bounded, with a journal line",
          u.get("ActiveState") == "failed" and lines,
          "%d crashes, state %s, result %s; %s" % (crashes, u.get("ActiveState"), u.get("Result"),
                                                    lines[-1] if lines else "no line"))


def program_fbs(m, seconds=1.0):
    """The framebuffers the show flips between, seen over a while."""
    fbs = set()
    deadline = time.time() + seconds
    while time.time() < deadline:
        fbs.add(scanout(m).get("fb"))
    return fbs


def setcrtc_count(m):
    rc, out = m.sh("dmesg | grep -c 'drm_mode_setcrtc.*\\[CRTC'")
    return int(out.split()[0]) if out.split() else -1


# The reference of the sound and the picture: the show from position 4
# (jojo's last) through knock (position 5, its four knocks) into beat1.
START, SOUND_S = 4, 26.0
HELD_MS = 17  # tests/sound's target: a frame at 60 Hz
STILL = (5, 46, 63)  # knock's 32 boxes hold still from row 46 to the end


def heard_and_seen(args, m, check):
    refs = args.references.result()
    pid0 = main_pid(m)
    m.sh("mkdir -p /run/systemd/system/kvodemo.service.d && printf '[Service]\\nEnvironment=KVO_START=%d\\n' "
         ">/run/systemd/system/kvodemo.service.d/start.conf && systemctl daemon-reload && "
         # Stop, then start: a restart loses its start to the getty that the
         # unit's ExecStopPost starts on a clean stop (Conflicts=).
         "systemctl stop kvodemo; systemctl start kvodemo" % START)
    t0 = now_us(m)
    # The recorder comes second: snd-aloop gives its capture side the
    # format the playing side opened with. The show opens its output when the
    # music starts, which on a start the song's trial has not passed before
    # (this KVO_START) is after the trial, frames later: so its sound line.
    wait_for(lambda: frames_after(m, t0), 30)
    wait_for(lambda: any("sound: " in l for l in journal(m, t0)), 120, step=1)
    m.sh("(%s/record /tmp/rec.raw >/tmp/rec.txt 2>/tmp/rec.err &)" % TOOLS)
    shot, shown = None, None
    deadline = time.time() + 120
    while time.time() < deadline:
        rows = frames_after(m, t0)
        last = rows[-1] if rows else None
        if last and shot is None and last[1] == STILL[0] and STILL[1] <= last[2] < STILL[2] - 4:
            m.sh("%s/scanout /mnt/host/shot.ppm" % TOOLS)
            after = frames_after(m, last[0])
            shot, shown = (last, after[0] if after else last), True
        if last and last[5] == "beat1" and last[2] >= 30:
            break
        time.sleep(0.3)
    rows = frames_after(m, t0)
    with open(os.path.join(args.work, "trace-sound.tsv"), "w") as f:  # kept for a look afterwards
        f.writelines("\t".join(map(str, r)) + "\n" for r in rows)
    m.sh("pkill -TERM -x record; for i in $(seq 50); do pgrep -x record >/dev/null || break; sleep 0.1; done; "
         "cp /tmp/rec.raw /tmp/rec.raw.marks /mnt/host/; "
         "rm /run/systemd/system/kvodemo.service.d/start.conf; systemctl daemon-reload")
    rc, rec_txt = m.sh("cat /tmp/rec.txt /tmp/rec.err")
    lines = journal(m, t0)
    picture_check(args, check, refs, shot)
    sound_check(args, check, refs, rows, rec_txt, lines)


def picture_check(args, check, refs, shot):
    name = "the scan-out picture is the headless render of that frame"
    if not shot:
        check(name, False, "the show never reached %d:%02d" % STILL[:2])
        return
    tl = refs["picture"]
    frame = next((t for t in tl if (t[2], t[3]) >= STILL[:2]), None)
    got = reference.rgb(os.path.join(args.work, "share", "shot.ppm"), (1280, 800)).astype(np.int16)
    want = reference.rgb(reference.frame_file(refs["picture_dir"], frame[0]), (1280, 800)).astype(np.int16)
    d = np.abs(got - want)
    mean, far = float(d.mean()), float((d.max(axis=2) > 64).mean())
    check(name, mean <= 4 and far <= 0.03,
          "at %d:%02d, frame %d of the capture: mean difference %.2f, %.2f %% of pixels far off" %
          (shot[0][1], shot[0][2], frame[0], mean, 100 * far))


def sound_check(args, check, refs, rows, rec_txt, lines):
    name = "sound through ALSA hw into snd-aloop"
    try:
        first_us = float(rec_txt.split()[0])
        rec = reference.raw_mono(os.path.join(args.work, "share", "rec.raw"))
    except (ValueError, IndexError, OSError):
        check(name, False, "no recording: %s" % rec_txt.strip()[:300])
        return
    ref = refs["music"]
    marks = [tuple(map(float, l.split())) for l in
             open(os.path.join(args.work, "share", "rec.raw.marks")) if len(l.split()) == 3]
    heard = sound.Heard(ref, rec, first_us, marks=marks)
    # Stretches of jojo (position 4) and beat1 (6); knock draws back to
    # near silence, where a correlation says little.
    scores = [heard.lag(s)[1] for s in (2, 5, 8, 12, 16, 20)]
    # The moments: each scene switch and each knock's reveal, in the
    # capture's timeline (song time) and in the machine's trace (when shown).
    def moments(seq, scene_of, sprites_of):
        out, prev = [], None
        for r in seq:
            if prev is not None and scene_of(r) != scene_of(prev):
                out.append((scene_of(r), r))
            elif prev is not None and scene_of(r) == "knock" == scene_of(prev) and sprites_of(r) > sprites_of(prev):
                out.append(("knock", r))
            prev = r
        return out
    tl = refs["sound"]
    want = moments(tl, lambda t: t[4], lambda t: t[5])
    seen = moments(rows, lambda r: r[5], lambda r: r[6])
    # As in tests/sound: a moment just after a gap in the output (which the
    # program said) is shown, not counted.
    behind = any("fell behind" in l for l in lines)
    # A moment whose frame, or the one before it, was held up longer than a
    # frame (a busy emulator) says nothing of the sync: shown, not counted.
    index = {r[0]: i for i, r in enumerate(rows)}
    offsets, named = [], []
    for (what, t), (what2, r) in zip(want, seen):
        if what != what2:
            break
        us, score, moved = heard.heard_us(t[1] - tl[0][1])
        off = (r[0] - us) / 1000
        i = index[r[0]]
        held = max((rows[k][0] - rows[k - 1][0]) / 1000 for k in range(max(i - 1, 1), i + 1))
        if held > HELD_MS:
            named.append("%s %d:%02d %+.0f a frame took %.0f ms, not counted" % (what, t[2], t[3], off, held))
        elif behind and moved:
            named.append("%s %d:%02d %+.0f after a gap, not counted" % (what, t[2], t[3], off))
        else:
            offsets.append(off)
            named.append("%s %d:%02d %+.0f" % (what, t[2], t[3], off))
    said = SOUND_LINE.search(" ".join(lines))
    heard_ok = said and sorted(scores)[len(scores) // 2] > 0.9
    if not heard_ok and said and behind:  # as tests/sound: the output ran dry, and said so
        heard_ok = None
    check("sound through ALSA hw into snd-aloop: the song is there" +
          (" (skipped: the program said its output fell behind)" if heard_ok is None else ""),
          heard_ok,
          "correlation with the capture's music.wav %.3f..%.3f; recorder overruns %d" %
          (min(scores), max(scores), rec_txt.count("record:")))
    detail = ", ".join(named)
    if len(offsets) < 3:  # as tests/sound: too busy a machine is no judge
        check("picture and sound agree", None,
              "only %d moments free of held-up frames and gaps: %s" % (len(offsets), detail))
        return
    mean, worst = float(np.mean(np.abs(offsets))), float(np.max(np.abs(offsets)))
    check("picture and sound agree (mean <= 10 ms, worst <= 25 ms)", mean <= 10 and worst <= 25,
          "%d moments, mean %.1f ms, worst %.1f ms: %s" % (len(offsets), mean, worst, detail))


def vt_switch(m, check):
    pid = main_pid(m)
    fbs = program_fbs(m)
    t_away = now_us(m)
    rc, out = m.sh("chvt 2 && sleep 2")
    if rc != 0:
        check("a VT switch away and back: the show survives, picture back", False, "chvt: " + out.strip())
        return
    away = scanout(m).get("fb")
    rc, vt = m.sh("cat /sys/class/tty/tty0/active")
    t0 = now_us(m)
    flips_away = len([r for r in frames_after(m, t_away + 500000) if r[0] < t0])
    m.sh("chvt 1")
    back = wait_for(lambda: scanout(m).get("fb") in fbs and frames_after(m, t0 + 100000), 5)
    said = [l.split(": ", 1)[-1] for l in journal(m, t_away) if "kvodemo:" in l]
    check("a VT switch away and back: the show survives, picture back",
          back and main_pid(m) == pid and away not in fbs,
          "pid %d then %d; away: %s, fb %s (the show's %s), %d frames; back %s; said %s" %
          (pid, main_pid(m), vt.strip(), away, sorted(f for f in fbs if f), flips_away, bool(back),
           " | ".join(said) or "nothing"))


def hotplug(args, m, check):
    rc, path = m.sh("ls -d /sys/class/drm/card0-*/status | head -1")
    path = path.strip()
    pid = main_pid(m)
    fbs = program_fbs(m)
    before = setcrtc_count(m)
    t0 = now_us(m)
    m.sh("echo off >%s; sleep 3" % path)
    gone = [l for l in journal(m, t0) if "kvodemo:" in l and "sound:" not in l]
    t1 = now_us(m)
    m.sh("echo on >%s" % path)
    back_at = wait_for(lambda: scanout(m).get("fb") in fbs and frames_after(m, t1) and now_us(m), 10, 0.1)
    took = (back_at - t1) / 1e6 if back_at else None
    m.sh("echo detect >%s" % path)
    after = setcrtc_count(m)
    check("the connector forced off and on: one line, the mode set again, picture back within %s" %
          bound(args, 2),
          len(gone) == 1 and after == before + 1 and took is not None and took <= 2 * args.scale and main_pid(m) == pid,
          "said %s; SETCRTC %d then %d; picture back after %s s; pid %d then %d" %
          (gone or "nothing", before, after, "%.1f" % took if took is not None else "never",
           pid, main_pid(m)))


def kept_for_next_start(args, m, check):
    """The unit's cache folder (a dynamic user has no home) holds the
    record of the song's trial once the song plays, so that the next start
    does not play it through again."""
    listing = lambda: m.sh("ls -ln /var/cache/kvodemo/kvodemo/ 2>&1")[1]
    kept = wait_for(lambda: "module-" in listing(), 60 * args.scale)
    rc, who = m.sh("stat -c %u /var/cache/kvodemo/kvodemo/ 2>&1")
    check("the song's trial is on record for the next start, in the unit's cache folder",
          kept and who.strip() == str(unit(m, "UID").get("UID", "")),
          " ".join(listing().split())[:300])


def restart(m, check):
    """systemctl restart: stopped cleanly, and started again (the getty that
    a clean stop brings back to tty1 must not take the start's place)."""
    pid = main_pid(m)
    m.sh("systemctl restart kvodemo")
    t0 = now_us(m)
    again = wait_for(lambda: main_pid(m) not in (0, pid) and frames_after(m, t0), 20)
    u = unit(m, "ActiveState")
    rc, getty = m.sh("systemctl is-active getty@tty1")
    check("systemctl restart shows the show again", again,
          "pid %d then %d, %s; getty@tty1 %s" % (pid, main_pid(m), u.get("ActiveState"), getty.strip()))
    if not again:  # the checks after this one need the show
        m.sh("systemctl start kvodemo")
        t1 = now_us(m)
        wait_for(lambda: frames_after(m, t1), 20)

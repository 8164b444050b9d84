"""The checks of scripts/vm-test.sh, run against the show that the package's
unit starts at boot in the virtual machine (machine.py). One line a check,
then "N passed, N failed"; the exit status is 1 when one failed."""
import argparse
import concurrent.futures
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import machine  # noqa: E402
import checks  # noqa: E402

from checks import TRACE  # noqa: E402
# The rig's own addition to the packaged unit: the frame trace, kept across
# restarts so that each run's can be read.
DROP_IN = """[Service]
RuntimeDirectory=kvodemo
RuntimeDirectoryPreserve=yes
Environment=KVO_TRACE_FILE=%s
""" % TRACE

results = []


# Checks that fail for a known reason not yet fixed, by a part of their
# name, "|" between: KVO_VM_KNOWN="page flips|systemctl restart". Such a
# failure is printed as one and counted as skipped; such a check that
# passes says so, to be taken off the list.
KNOWN = [k for k in os.environ.get("KVO_VM_KNOWN", "").split("|") if k]


def check(name, ok, detail=""):
    """ok None: the check could not judge here (skipped, and says why)."""
    known = any(k in name for k in KNOWN)
    if ok is None:
        word = "skipped"
    elif ok:
        word = "ok (listed in KVO_VM_KNOWN, now passes)" if known else "ok"
    else:
        word = "FAILED, known (KVO_VM_KNOWN; skipped)" if known else "FAILED"
        if known:
            ok = None
    results.append(None if ok is None else bool(ok))
    print("%s: %s%s" % (word, name, " (%s)" % detail if detail else ""), flush=True)


def boot(args, accel):
    """The machine started and its agent answering: (machine, guest uptime),
    the uptime None when it never answered. A guest under TCG has been seen
    to stall in its early boot (soft lockups of systemd and udevd, nothing
    more on the console for minutes): such a boot is given up after 300 s
    and the machine started once more."""
    for attempt in (1, 2):
        m = machine.Machine(args.arch, args.cache, args.work, accel)
        up = m.wait_ready(300)
        if up is not None or attempt == 2:
            return m, up
        print("vm-test: the machine did not boot within 300 s (see console.log); starting it again",
              flush=True)
        m.stop(timeout=5)


def install(args, accel):
    """First boot: the package installed with apt from the shared folder, the
    unit enabled as the README says; then the machine is powered off."""
    m, up = boot(args, accel)
    if up is None:
        check("the machine boots", False, "no agent; see %s/console.log" % args.work)
        return False
    rc, out = m.sh("set -e; mount /mnt/host 2>/dev/null || true; "
                   "DEBIAN_FRONTEND=noninteractive apt-get install -y /mnt/host/%s; "
                   "mkdir -p /etc/systemd/system/kvodemo.service.d; "
                   "cat >/etc/systemd/system/kvodemo.service.d/rig.conf <<'EOF'\n%sEOF\n"
                   "systemctl enable kvodemo; sync" % (args.deb, DROP_IN), timeout=600)
    check("the package installs with apt and its unit is enabled", rc == 0,
          "booted to the agent in %.1f s of guest time" % up if rc == 0 else out[-500:])
    m.stop()
    return rc == 0


def references(args):
    """The headless captures the machine's picture and sound are held to."""
    import reference
    out = os.path.join(args.work, "reference")
    sound_dir, picture_dir = out + "/sound", out + "/picture"
    return {
        "sound": reference.capture(args.build, sound_dir, checks.START, checks.SOUND_S + 2, "160x90", 200),
        "music": reference.wav_mono(sound_dir + "/music.wav"),
        "picture": reference.capture(args.build, picture_dir, checks.STILL[0], 9.5, "1280x800", 10),
        "picture_dir": picture_dir,
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--arch", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--deb", required=True)
    ap.add_argument("--build", required=True)
    args = ap.parse_args()
    t0 = time.time()
    kvm = machine.kvm_boots(args.arch, args.cache, args.work)
    accel = "kvm" if kvm else "tcg,thread=multi"
    # The time bounds of the checks (10 s to start, 1 s to stop, 2 s for the
    # picture after a hotplug) are the Pi's; under TCG they are stretched as
    # the tests' hang bounds are under emulation (KVO_TEST_TIME_SCALE, else 3).
    args.scale = float(os.environ.get("KVO_TEST_TIME_SCALE") or (1 if kvm else 3))
    print("vm-test: %s guest under %s (a KVM probe %s)" %
          (args.arch, "KVM" if kvm else "TCG", "booted" if kvm else "did not reach the kernel's first line"),
          flush=True)
    pool = concurrent.futures.ThreadPoolExecutor(1)
    args.references = pool.submit(references, args)
    installed = install(args, accel)
    # The references were made while the first boot installed the package:
    # the checked boot has the machine to itself (its start is timed).
    args.references.result()
    if installed:
        m, up = boot(args, accel)
        try:
            checks.run(args, m, check, up)
        finally:
            m.stop()
    failed = results.count(False)
    print("vm-test: %.0f s wall" % (time.time() - t0))
    print("%d passed, %d failed, %d skipped" % (results.count(True), failed, results.count(None)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

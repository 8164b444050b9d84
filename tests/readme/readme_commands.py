#!/usr/bin/env python3
"""Every command block of the README, as a reader would type it.

readme_commands.py SOURCE_DIR BUILD_DIR

Reads the README's indented blocks (a block follows a blank line; list items
carry their continuation lines without one). A block of a program's output
(lines "program: text") or a formula is left alone; every other line is a
command, typed at the top of the tree, and must be runnable as written: no
placeholders left to fill in (SECONDS, [OPTION], <version>) outside its
comment, and a program that exists (a file of the tree or of the build, a
shell builtin, a program on PATH, or one the target system has).

The commands that can run here are run, in the README's order, in a scratch
copy of the tree's top (its scripts, docs and this build as build/), with
/tmp/ taken to a scratch folder and the show cut short (KVO_FRAMES) on the
headless layer without sound; a command that fails fails the test. Those
that cannot run here (they change the system, build or install for minutes,
serve for ever, or write into the tree) are only checked as written.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# Lines not run here, and why; matched on the command without its
# variable assignments.
NOT_HERE = [
    (r"^\./run\b|^\./test\b", "builds this tree and runs for minutes"),
    (r"^sudo\b|^sudoedit\b", "changes the system"),
    (r"^kvodemo\b", "the installed package's command"),
    (r"^scripts/(bench-|fuzz\.sh|soak\.sh)|^build/bench/|^bench/", "measures for minutes"),
    (r"^scripts/(build-web|cross-test|make-debs)\.sh", "builds and installs for minutes"),
    (r"^scripts/armv6-check\.sh", "compiles every source file again, for ARMv6"),
    (r"^cd build-web/site\b", "a web server that runs until stopped"),
    (r"^scripts/song-sonogram\.sh", "writes docs/sonogram.png into the tree"),
    (r"^scripts/compare-players\.sh", "a folder of the reader's own modules"),
]
# Programs that the system the README speaks of has, though this one may not.
SYSTEM_PROGRAMS = {"sudo", "sudoedit", "kvodemo", "systemctl", "usermod", "apt-get"}
BUILTINS = {"cd", "export", "set", "test", "echo"}
FRAMES = "40"


def blocks(text):
    """(line number, [lines]) of every indented block after a blank line."""
    out, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("    ") and lines[i].strip() and (i == 0 or not lines[i - 1].strip()):
            start, block = i + 1, []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                if lines[i].strip():
                    block.append(lines[i][4:])
                i += 1
            out.append((start, block))
        else:
            i += 1
    return out


def is_output_or_formula(block):
    first = block[0]
    return bool(re.match(r"^[\w.-]+: ", first) or first.startswith("Failed to") or " = " in first)


def command_part(line):
    """The line without its comment (a '#' after a blank, outside quotes)."""
    try:
        lexer = shlex.shlex(line, posix=True, punctuation_chars=False)
        lexer.whitespace_split = True
        lexer.commenters = "#"
        words = list(lexer)
    except ValueError:
        words = line.split()
    return words


def program_of(words):
    """The first word after the variable assignments."""
    for w in words:
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            return w
    return ""


def placeholders(words):
    bad = []
    for w in words:
        if re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            continue
        if re.search(r"[\[\]<>]", w) or re.match(r"^[A-Z][A-Z_]*$", w) or "..." in w:
            bad.append(w)
    return bad


def exists_as_program(program, top):
    if program in BUILTINS or program in SYSTEM_PROGRAMS:
        return True
    if "/" in program:
        path = os.path.join(top, program)
        return os.path.isfile(path) and os.access(path, os.X_OK)
    return shutil.which(program) is not None


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    scratch = tempfile.mkdtemp(prefix="kvo-readme-")
    failures, ran, checked = [], 0, 0
    try:
        top = os.path.join(scratch, "top")
        os.makedirs(top)
        os.makedirs(os.path.join(scratch, "tmp"))
        for name in os.listdir(source):
            if name not in ("build", ".git") and not name.startswith("build-"):
                os.symlink(os.path.join(source, name), os.path.join(top, name))
        os.symlink(build, os.path.join(top, "build"))
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("KVO_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"KVO_VIDEO": "headless", "KVO_DISPLAYSIZE": "320x180", "KVO_AUDIO": "none",
                    "KVO_FRAMES": FRAMES})
        for start, block in blocks(readme):
            if is_output_or_formula(block):
                continue
            for k, line in enumerate(block):
                where = "README.md:%d: %s" % (start + k, line.strip())
                words = command_part(line)
                if not words:
                    continue
                checked += 1
                bad = placeholders(words)
                if bad:
                    failures.append("%s\n    placeholders to fill in: %s" % (where, " ".join(bad)))
                    continue
                program = program_of(words)
                if not exists_as_program(program, top):
                    failures.append("%s\n    no program %s" % (where, program))
                    continue
                bare = " ".join(words[words.index(program):])
                if any(re.search(p, bare) for p, _ in NOT_HERE):
                    continue
                command = line.split(" #")[0].replace("/tmp/", os.path.join(scratch, "tmp") + "/")
                ran += 1
                try:
                    r = subprocess.run(["bash", "-c", command], cwd=top, env=env, timeout=600,
                                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
                    if r.returncode != 0:
                        failures.append("%s\n    status %d:\n%s" % (where, r.returncode,
                                                                   (r.stdout + r.stderr)[-2000:]))
                except subprocess.TimeoutExpired:
                    failures.append("%s\n    still running after 600 s" % where)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("README: %d commands as written, %d of them run here" % (checked, ran))
    for f in failures:
        print("FAILED " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

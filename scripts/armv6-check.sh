#!/usr/bin/env bash
# Shows that no code of ours needs more than ARMv6 with VFP, the processor
# of a Pi 1, Zero and Zero W (ARM1176JZF-S), where the show is built from
# source (./run): every source file of the library, the demo, its tools and
# examples is compiled by Debian's armhf cross compiler for -march=armv6
# -mfpu=vfp in ARM state (ARMv6 has no Thumb-2), with the native build's own
# flags. An instruction, intrinsic or inline assembly of ARMv7 or NEON would
# fail to compile; each object's build attributes are then checked to say
# ARMv6 and no NEON. Nothing is linked: Debian's armhf libraries are ARMv7
# (on the Pi, Raspberry Pi OS's own are ARMv6).
#   scripts/armv6-check.sh     (configures build/ when it has no compile commands)
# Needs g++-arm-linux-gnueabihf and the project's -dev packages of the host
# (their headers are architecture-independent).
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=arm-linux-gnueabihf-g++
command -v "$cxx" >/dev/null ||
  { echo "armv6-check: $cxx is missing: apt-get install g++-arm-linux-gnueabihf" >&2; exit 1; }
commands=build/compile_commands.json
[[ -f $commands ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
out=$(mktemp -d /tmp/kvo-armv6-XXXXXX)
trap 'rm -rf "$out"' EXIT
# One compile command a line: the cross compiler, ARMv6 flags, the host's
# headers after the cross sysroot's, an object of our own.
# The sources are those of the tree build/ was configured from.
top=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' build/CMakeCache.txt)
python3 - "$commands" "${top:-$PWD}" "$out" "$cxx" >"$out/commands" <<'PY'
import json, shlex, sys
commands, top, out, cxx = sys.argv[1:]
ours = ("kvolib/", "demo/", "tools/", "examples/")
seen = set()
for i, e in enumerate(json.load(open(commands))):
    rel = e["file"][len(top) + 1:] if e["file"].startswith(top + "/") else ""
    if not rel.startswith(ours) or rel in seen:
        continue
    seen.add(rel)
    args = shlex.split(e["command"]) if "command" in e else e["arguments"]
    kept, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a.startswith(("-march=", "-mtune=", "-mcpu=")):
            continue
        kept.append(a)
    flags = ["-march=armv6", "-mfpu=vfp", "-mfloat-abi=hard", "-marm",
             "-D_FILE_OFFSET_BITS=64", "-D_TIME_BITS=64", "-idirafter", "/usr/include"]
    obj = "%s/%d.o" % (out, i)
    print(rel + "\t" + shlex.join(["cd", e["directory"]]) + " && " +
          shlex.join([cxx] + flags + kept + ["-o", obj]) + "\t" + obj)
PY
total=$(wc -l <"$out/commands")
[[ $total -gt 0 ]] || { echo "armv6-check: no sources of ours in $commands" >&2; exit 1; }
failed=0
while IFS=$'\t' read -r file command obj; do
  if ! (eval "$command") >"$out/log" 2>&1; then
    echo "armv6-check: $file does not compile for ARMv6:"; head -20 "$out/log"; failed=$((failed + 1))
    continue
  fi
  attrs=$(arm-linux-gnueabihf-readelf -A "$obj")
  if ! grep -Eq 'Tag_CPU_arch: v6(K|KZ)?$' <<<"$attrs" || grep -q 'Tag_Advanced_SIMD_arch' <<<"$attrs"; then
    echo "armv6-check: $file: the object is not plain ARMv6:"; grep Tag_ <<<"$attrs"; failed=$((failed + 1))
  fi
done <"$out/commands"
if [[ $failed -gt 0 ]]; then
  echo "armv6-check: $failed of $total source files need more than ARMv6 with VFP"
  exit 1
fi
echo "armv6-check: all $total source files of kvolib, the demo, its tools and examples compile for ARMv6 with VFP (-march=armv6 -mfpu=vfp -marm)"

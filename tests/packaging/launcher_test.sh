#!/usr/bin/env bash
# The package's launcher (packaging/kvodemo-launcher.sh) run as installed,
# with its two installed paths pointed at a copy of the build's run folder
# and at the built program: the show runs in its assets' folder whatever
# folder it is started from, and a relative KVO_CAPTURE or KVO_TRACE_FILE
# names a file below the caller's folder, not the assets'.
#   launcher_test.sh SOURCE_DIR PROGRAM RUN_DIR
set -euo pipefail
src=$1 program=$2 run=$3
work=$(mktemp -d /tmp/kvo-launcher-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/share" "$work/lib" "$work/caller/sub"
cp -r "$run/." "$work/share/"
ln -s "$program" "$work/lib/kvodemo"
sed -e "s|/usr/share/kvodemo|$work/share|g" -e "s|/usr/lib/kvodemo/kvodemo|$work/lib/kvodemo|g" \
  "$src/packaging/kvodemo-launcher.sh" >"$work/kvodemo"
chmod +x "$work/kvodemo"
grep -q "$work/share" "$work/kvodemo" && grep -q "$work/lib/kvodemo" "$work/kvodemo" ||
  { echo "the launcher no longer names /usr/share/kvodemo and /usr/lib/kvodemo/kvodemo"; exit 1; }
before=$(cd "$work/share" && find . | sort)

fail=0
check() { # what, test...
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}

cd "$work/caller"
env -u DISPLAY KVO_VIDEO=headless KVO_DISPLAYSIZE=64x36 KVO_AUDIO=none KVO_FRAMES=5 \
  KVO_TRACE_FILE=sub/trace.tsv "$work/kvodemo" 2>"$work/err" || { echo "status $?"; cat "$work/err"; exit 1; }
check "the trace is below the caller's folder" test -s sub/trace.tsv
check "the trace has a line per frame" test "$(wc -l <sub/trace.tsv)" -eq 6

env -u DISPLAY KVO_VIDEO=headless KVO_DISPLAYSIZE=64x36 KVO_AUDIO=none KVO_FRAMES=3 KVO_FPS=10 \
  PATH=/nonexistent KVO_CAPTURE=sub/cap "$work/kvodemo" 2>"$work/err" || { echo "status $?"; cat "$work/err"; exit 1; }
check "the capture is below the caller's folder" test -s sub/cap/timeline.tsv

after=$(cd "$work/share" && find . | sort)
check "nothing is written into the assets' folder" test "$before" = "$after"
[[ $fail == 0 ]] && echo "launcher: relative KVO_TRACE_FILE and KVO_CAPTURE land below the caller's folder"
exit $fail

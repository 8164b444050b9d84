#!/usr/bin/env bash
# A long unattended run, as on a screen in a hall (not part of ./test).
#
#   scripts/soak.sh [-t SECONDS] [-o FILE.tsv] [-s WxH]
#       plays the show in real time, headless (KVO_VIDEO=headless) at 1280x720,
#       looping (KVO_LOOP=1), for SECONDS (default 3600), sampling the resident
#       memory and the open file descriptors every 10 s into FILE.tsv (default
#       build/soak/soak.tsv); then prints their lowest and highest values
#       after the first minute. Fails if the demo ends before the time is up,
#       if either figure after the first minute moves by more than
#       SOAK_RSS_SLACK_KB (default 16384) or any fd at all, or if the RSS
#       passes SOAK_RSS_MAX_KB (default 524288: a paced show needs far less).
#   scripts/soak.sh --capture [-s WxH] [-o DIR] [-t SECONDS]
#       records the whole show under the sanitizer build (build-asan/kvodemo,
#       KVO_CAPTURE=DIR, default build-asan/soak-capture) and fails on any
#       sanitizer report, a status other than 0, or no "written" line. With
#       -t, only the first SECONDS of the show (KVO_FRAMES at 60 frames/s).
#
# Builds what it runs (build/ or build-asan/, as ./test makes them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="" size=1280x720 out="" mode=realtime
while [[ $# -gt 0 ]]; do
  case $1 in
    -t) seconds=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    -s) size=$2; shift 2 ;;
    --capture) mode=capture; shift ;;
    *) sed -n '2,19p' "$0" >&2; exit 2 ;;
  esac
done
jobs=${SOAK_BUILD_JOBS:-8}

if [[ $mode == capture ]]; then
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKVO_SANITIZE=ON >/dev/null
  cmake --build "$root/build-asan" -j"$jobs" --target show >/dev/null
  dir=${out:-$root/build-asan/soak-capture}
  rm -rf "$dir"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  log=$dir.log
  start=$(date +%s)
  status=0
  frames=()
  [[ -n $seconds ]] && frames=(KVO_FRAMES=$((seconds * 60)))
  (cd "$root/build-asan/run" && env KVO_VIDEO=headless KVO_DISPLAYSIZE="$size" KVO_CAPTURE="$dir" \
    KVO_FPS=60 "${frames[@]}" ../kvodemo) >"$log" 2>&1 || status=$?
  echo "soak: whole-show capture at $size under the sanitizers: status $status in $(( $(date +%s) - start )) s"
  grep -a "written" "$log" | tr '\r' '\n' | grep written || true
  if [[ $status -ne 0 ]] || grep -aqE "Sanitizer|runtime error" "$log" || ! grep -aq "written" "$log"; then
    echo "soak: FAILED (see $log)"
    grep -aE "ERROR|SUMMARY|runtime error" "$log" | head -5
    exit 1
  fi
  echo "soak: no sanitizer report"
  exit 0
fi

seconds=${seconds:-3600}
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs" --target show >/dev/null
tsv=${out:-$root/build/soak/soak.tsv}
mkdir -p "$(dirname "$tsv")"
log=${tsv%.tsv}.log
(cd "$root/build/run" && exec env KVO_VIDEO=headless KVO_DISPLAYSIZE="$size" KVO_LOOP=1 ../kvodemo) \
  >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
echo "soak: kvodemo (pid $pid) in real time at $size, looping, for $seconds s; samples in $tsv"
printf "seconds\trss_kb\tfds\n" >"$tsv"
start=$(date +%s)
ended_early=0
while :; do
  now=$(( $(date +%s) - start ))
  if ! kill -0 "$pid" 2>/dev/null; then ended_early=1; break; fi
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
  [[ -n $rss ]] && printf "%d\t%d\t%d\n" "$now" "$rss" "$fds" >>"$tsv"
  [[ $now -ge $seconds ]] && break
  sleep $(( seconds - now < 10 ? (seconds - now > 0 ? seconds - now : 1) : 10 ))
done
status=0
if [[ $ended_early -eq 1 ]]; then
  wait "$pid" || status=$?
  echo "soak: FAILED: kvodemo ended after $now s with status $status (see $log)"
  tail -n 5 "$log"
  exit 1
fi
# Stopped from outside, as the show is: SIGTERM, and SIGKILL if that fails.
kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "soak: note: kvodemo did not end within 5 s of SIGTERM; killed"
  kill -KILL "$pid" 2>/dev/null || true
fi
wait "$pid" 2>/dev/null || true
trap - EXIT

# After the first minute: lowest and highest of each figure.
read -r n rmin rmax fmin fmax < <(awk -F'\t' 'NR > 1 && $1 >= 60 {
    n++; if (n == 1 || $2 < rmin) rmin = $2; if ($2 > rmax) rmax = $2;
    if (n == 1 || $3 < fmin) fmin = $3; if ($3 > fmax) fmax = $3 }
  END { print n + 0, rmin + 0, rmax + 0, fmin + 0, fmax + 0 }' "$tsv")
first=$(awk -F'\t' 'NR == 2 {print $2}' "$tsv")
echo "soak: RSS at start ${first:-?} kB"
if [[ $n -eq 0 ]]; then
  echo "soak: no samples after the first minute (run at least 70 s)"
  exit 0
fi
echo "soak: after the first minute ($n samples): RSS $rmin .. $rmax kB, open fds $fmin .. $fmax"
slack=${SOAK_RSS_SLACK_KB:-16384}
if (( rmax - rmin > slack || fmax != fmin )); then
  echo "soak: FAILED: not flat (RSS moved $(( rmax - rmin )) kB, allowed $slack; fds moved $(( fmax - fmin )))"
  exit 1
fi
maxkb=${SOAK_RSS_MAX_KB:-524288}
if (( rmax > maxkb )); then
  echo "soak: FAILED: flat, but at $rmax kB, over $maxkb kB"
  exit 1
fi
echo "soak: flat"

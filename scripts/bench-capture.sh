#!/usr/bin/env bash
# How fast the headless capture records: 20 s of show at 1280 x 720 to
# demo.mp4 and to PNG frames, and the whole show at 1920 x 1080 to demo.mp4.
# Prints for each the wall time, the cost of a frame and the ratio of show
# time to wall time (above 1: faster than real time), and the cores it ran
# on (run it under `taskset -c 0,1` for two).
#   scripts/bench-capture.sh [--build DIR] [--against DIR] [--fps N] [--skip-full] [--skip-png]
# DIR (default build) holds kvodemo and run/; --against runs every capture
# with the kvodemo of a second build as well, each right after this one's,
# and prints how many times faster this one is (a ratio measured side by
# side, on the same machine at the same moment); --fps sets KVO_FPS
# (default: the demo's own); --skip-full leaves out the whole show at
# 1080p, --skip-png the PNG frames.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
against=
fps=
full=1
png=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --skip-full) full=0; shift ;;
    --skip-png) png=0; shift ;;
    *) echo "bench-capture: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [[ $build == build ]]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j8 --target kvodemo show >/dev/null
fi
usable() {
  [[ -x $1/kvodemo && -d $1/run ]] || { echo "bench-capture: no $1/kvodemo and $1/run" >&2; exit 1; }
}
build=$(cd "$build" && pwd)
usable "$build"
if [[ -n $against ]]; then
  against=$(cd "$against" && pwd)
  usable "$against"
fi
ffmpeg=$(command -v ffmpeg || true)
[[ -n $ffmpeg ]] || { echo "bench-capture: needs ffmpeg on PATH for the mp4 runs" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "bench-capture: $(nproc) cores, ${KVO_CAPTURE_THREADS:+KVO_CAPTURE_THREADS=$KVO_CAPTURE_THREADS, }$build/kvodemo"
[[ -n $against ]] && echo "against $against/kvodemo"
printf '%-22s %-8s %7s %8s %9s %10s %9s\n' run build frames wall ms/frame "x real" MB

# One capture with one build: name, build folder, WxH, PATH (empty: PNG
# frames), frames (0: the whole show). Prints its line; its speed (show
# time over wall time) is left in $speed.
capture() {
  local name=$1 dir_build=$2 size=$3 path=$4 frames=$5 label=$6
  local dir=$work/$name
  local env=(PATH="$path" KVO_VIDEO=headless KVO_DISPLAYSIZE="$size" KVO_CAPTURE="$dir")
  [[ -n $fps ]] && env+=(KVO_FPS="$fps")
  [[ $frames -gt 0 ]] && env+=(KVO_FRAMES="$frames")
  local start end
  start=$(date +%s.%N)
  (cd "$dir_build/run" && env "${env[@]}" "$dir_build/kvodemo" 2>"$work/$name.err") ||
    { echo "bench-capture: $name failed: $(tail -n 1 "$work/$name.err")" >&2; exit 1; }
  end=$(date +%s.%N)
  # Frames made: the timeline's last line; each is 1 / rate s of show.
  local made bytes
  made=$(tail -n 1 "$dir/timeline.tsv" | cut -f 1)
  bytes=$(du -sb "$dir" | cut -f 1)
  speed=$(awk -v f="$made" -v s="$start" -v e="$end" -v r="$rate" 'BEGIN { print f / r / (e - s) }')
  awk -v n="$name" -v b="$label" -v f="$made" -v s="$start" -v e="$end" -v r="$rate" -v m="$bytes" 'BEGIN {
      w = e - s
      printf "%-22s %-8s %7d %7.1fs %8.1f %9.2fx %9.1f\n", n, b, f, w, w * 1000 / f, f / r / w, m / 1e6 }'
  rm -rf "$dir"
}

# The capture with this build, then (with --against) the other's, and the
# ratio of their speeds.
run() {
  local name=$1
  shift
  capture "$name" "$build" "$@" this
  local mine=$speed
  if [[ -n $against ]]; then
    capture "$name" "$against" "$@" against
    awk -v n="$name" -v a="$mine" -v b="$speed" 'BEGIN { printf "%-22s %-8s %39.2fx faster\n", n, "ratio", a / b }'
  fi
}

# 20 s of show: the frame count at the rate the capture runs at.
rate=${fps:-$(cd "$build/run" && env PATH= KVO_VIDEO=headless KVO_DISPLAYSIZE=64x36 \
  KVO_FRAMES=101 KVO_CAPTURE="$work/rate" "$build/kvodemo" 2>/dev/null &&
  awk -F'\t' '$1 == 101 { print int(100000 / $2 + 0.5) }' "$work/rate/timeline.tsv")}
rm -rf "$work/rate"
frames=$((20 * rate))
echo "at $rate fps; 20 s of show is $frames frames"
run "mp4 1280x720 20s" 1280x720 "$PATH" "$frames"
[[ $png == 1 ]] && run "png 1280x720 20s" 1280x720 "" "$frames"
[[ $full == 1 ]] && run "mp4 1280x720 show" 1280x720 "$PATH" 0
[[ $full == 1 ]] && run "mp4 1920x1080 show" 1920x1080 "$PATH" 0
exit 0

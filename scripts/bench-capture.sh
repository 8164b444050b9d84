#!/usr/bin/env bash
# How fast the headless capture records: 20 s of show at 1280 x 720 to
# demo.mp4 and to PNG frames, and the whole show at 1920 x 1080 to demo.mp4.
# Prints for each the wall time, the cost of a frame and the ratio of show
# time to wall time (above 1: faster than real time), and the cores it ran
# on (run it under `taskset -c 0,1` for two).
#   scripts/bench-capture.sh [--build DIR] [--fps N] [--skip-full]
# DIR (default build) holds kvodemo and run/; --fps sets KVO_FPS (default:
# the demo's own); --skip-full leaves out the whole show at 1080p.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
fps=
full=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --skip-full) full=0; shift ;;
    *) echo "bench-capture: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [[ $build == build ]]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j8 --target kvodemo >/dev/null
fi
build=$(cd "$build" && pwd)
[[ -x $build/kvodemo && -d $build/run ]] || { echo "bench-capture: no $build/kvodemo and $build/run" >&2; exit 1; }
ffmpeg=$(command -v ffmpeg || true)
[[ -n $ffmpeg ]] || { echo "bench-capture: needs ffmpeg on PATH for the mp4 runs" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "bench-capture: $(nproc) cores, ${KVO_CAPTURE_THREADS:+KVO_CAPTURE_THREADS=$KVO_CAPTURE_THREADS, }$build/kvodemo"
printf '%-22s %7s %8s %9s %10s\n' run frames wall ms/frame "x real"

# One capture: name, WxH, PATH (empty: PNG frames), frames (0: the whole show).
run() {
  local name=$1 size=$2 path=$3 frames=$4
  local dir=$work/$name
  local env=(PATH="$path" KVO_VIDEO=headless KVO_DISPLAYSIZE="$size" KVO_CAPTURE="$dir")
  [[ -n $fps ]] && env+=(KVO_FPS="$fps")
  [[ $frames -gt 0 ]] && env+=(KVO_FRAMES="$frames")
  local start end
  start=$(date +%s.%N)
  (cd "$build/run" && env "${env[@]}" "$build/kvodemo" 2>"$work/$name.err") ||
    { echo "bench-capture: $name failed: $(tail -n 1 "$work/$name.err")" >&2; exit 1; }
  end=$(date +%s.%N)
  # Frames made: the timeline's last line; each is 1 / rate s of show.
  local made
  made=$(tail -n 1 "$dir/timeline.tsv" | cut -f 1)
  awk -v n="$name" -v f="$made" -v s="$start" -v e="$end" -v r="$rate" 'BEGIN {
      w = e - s
      printf "%-22s %7d %7.1fs %8.1f %9.2fx\n", n, f, w, w * 1000 / f, f / r / w }'
  rm -rf "$dir"
}

# 20 s of show: the frame count at the rate the capture runs at.
rate=${fps:-$(cd "$build/run" && env PATH= KVO_VIDEO=headless KVO_DISPLAYSIZE=64x36 \
  KVO_FRAMES=101 KVO_CAPTURE="$work/rate" "$build/kvodemo" 2>/dev/null &&
  awk -F'\t' '$1 == 101 { print int(100000 / $2 + 0.5) }' "$work/rate/timeline.tsv")}
rm -rf "$work/rate"
frames=$((20 * rate))
echo "at $rate fps; 20 s of show is $frames frames"
run "mp4 1280x720 20s" 1280x720 "$PATH" "$frames"
run "png 1280x720 20s" 1280x720 "" "$frames"
[[ $full == 1 ]] && run "mp4 1920x1080 show" 1920x1080 "$PATH" 0
exit 0

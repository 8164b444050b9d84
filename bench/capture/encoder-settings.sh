#!/usr/bin/env bash
# The capture's H.264 settings against the ones it had before, on the same
# frames of the show: encoder time, file size and SSIM against the frames
# themselves, each pair encoded one right after the other (run it under
# `taskset -c 0,1` for two cores), and their ratios.
#   bench/capture/encoder-settings.sh [--build DIR] [--frames N] [--rounds R]
# DIR (default build) holds kvodemo and run/. The frames: N (default 200)
# of 1920 x 1080 from the start of each of five scenes (jojo, beat1, lead2,
# heart, hal1), recorded as PNG frames and turned into the raw YUV 4:2:0
# the capture pipes to ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
frames=200
rounds=2
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "encoder-settings: unknown argument $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
[[ -x $build/kvodemo && -d $build/run ]] || { echo "encoder-settings: no $build/kvodemo and $build/run" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "encoder-settings: needs ffmpeg on PATH" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Before: preset veryfast at CRF 18. Now (capture_video.cpp): preset
# ultrafast tuned for animation at CRF 21. Both on 4 threads, bit-exact.
before=(-preset veryfast -crf 18)
now=(-preset ultrafast -tune animation -crf 21)

n=0
mkdir "$work/all"
for start in 2 6 9 11 17; do
  (cd "$build/run" && env PATH= KVO_VIDEO=headless KVO_DISPLAYSIZE=1920x1080 KVO_START=$start \
    KVO_FRAMES="$frames" KVO_CAPTURE="$work/at-$start" "$build/kvodemo" 2>/dev/null)
  for f in "$work/at-$start"/frame-*.png; do
    n=$((n + 1))
    ln -s "$f" "$work/all/$(printf 'f%06d.png' $n)"
  done
done
ffmpeg -hide_banner -loglevel error -framerate 40 -i "$work/all/f%06d.png" \
  -vf scale=out_color_matrix=bt601:out_range=tv -pix_fmt yuv420p -f rawvideo "$work/frames.yuv"
raw=(-f rawvideo -pix_fmt yuv420p -s 1920x1080 -framerate 40 -i "$work/frames.yuv")
echo "encoder-settings: $n frames of 1920x1080, $(nproc) cores"

# One encode: prints seconds, bytes and SSIM.
encode() {
  local out=$work/$1.mp4
  shift
  local s e
  s=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -y "${raw[@]}" -c:v libx264 "$@" -threads 4 \
    -fflags +bitexact -flags +bitexact "$out"
  e=$(date +%s.%N)
  local ssim
  ssim=$(ffmpeg -hide_banner -nostats "${raw[@]}" -i "$out" -lavfi "[1:v][0:v]ssim" -f null - 2>&1 |
    sed -n 's/.*All:\([0-9.]*\).*/\1/p')
  echo "$(echo "$e - $s" | bc -l) $(stat -c %s "$out") $ssim"
}

printf '%-7s %-8s %9s %10s %9s\n' round settings seconds MB SSIM
tb=0 tn=0
for r in $(seq "$rounds"); do
  read -r sb bb qb < <(encode before "${before[@]}")
  read -r sn bn qn < <(encode now "${now[@]}")
  printf '%-7s %-8s %9.2f %10.2f %9.6f\n' "$r" before "$sb" "$(echo "$bb / 1000000" | bc -l)" "$qb"
  printf '%-7s %-8s %9.2f %10.2f %9.6f\n' "$r" now "$sn" "$(echo "$bn / 1000000" | bc -l)" "$qn"
  tb=$(echo "$tb + $sb" | bc -l)
  tn=$(echo "$tn + $sn" | bc -l)
done
awk -v tb="$tb" -v tn="$tn" -v bb="$bb" -v bn="$bn" -v qb="$qb" -v qn="$qn" 'BEGIN {
  printf "now against before: %.2fx faster, %.2fx the size, SSIM %+.6f\n", tb / tn, bn / bb, qn - qb }'

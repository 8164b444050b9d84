#!/usr/bin/env bash
# The show's player against libopenmpt on a folder of modules:
#   scripts/compare-players.sh DIR
# For each .xm, .mod, .s3m and .it in DIR the show records its music as it
# plays the module in place of aac.xm (a headless capture on virtual time at
# 40 frames a second, a frame for each 25 ms tic, from build/), and
# players_compare (tests/players, built with the tests) sets the capture's
# timeline.tsv and music.wav beside libopenmpt's play of the same file.
# One line per module:
#   gap_ms     largest gap between where a (position, row) starts in the
#              show and in libopenmpt, in ms (a frame is 25 ms)
#   unmatched  starts of a place that one side makes and the other does not
#   match      share of frames whose (position, row) are libopenmpt's
#   last_row   whether the last row libopenmpt plays is shown
#   likeness   spectral likeness of the show's music.wav to libopenmpt's
#              render (cosine of the sonograms; 1 the same)
#   clip_show, clip_ref   full-scale samples in each
#   show_ms, ref_ms       the show's capture and libopenmpt's song, in ms
# A module the show refuses (its trial fails) gets its line of why.
# Needs libopenmpt-dev (scripts/install-deps.sh --test) and a build with the
# tests: cmake --build build --target show players_compare.
# KVO_BUILD=FOLDER takes the programs and the run folder from that build
# (default build/); KVO_COMPARE_SHOW=PROGRAM runs another build's kvodemo
# in their place (with the run folder's atlas and scene files): a before
# and after.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
dir=${1:-}
[[ -n $dir && -d $dir ]] || { echo "usage: scripts/compare-players.sh DIR (a folder of modules)" >&2; exit 2; }
build=${KVO_BUILD:-$top/build}
show=${KVO_COMPARE_SHOW:-$build/kvodemo}
compare=$build/tests/players/players_compare
for f in "$show" "$compare" "$build/run/out.png"; do
  [[ -e $f ]] || { echo "compare-players: $f is missing: build first (cmake --build build --target show players_compare)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-24s %6s %9s %6s %8s %8s %9s %8s %8s %8s\n' module gap_ms unmatched match last_row likeness \
  clip_show clip_ref show_ms ref_ms
shopt -s nullglob nocaseglob
found=0
for m in "$dir"/*.xm "$dir"/*.mod "$dir"/*.s3m "$dir"/*.it; do
  found=1
  name=$(basename "$m")
  run=$work/run
  rm -rf "$run" "$work/capture"
  mkdir -p "$run"
  ln -s "$build/run/out.png" "$run/out.png"
  ln -s "$build/run/data" "$run/data"
  cp "$m" "$run/aac.xm"
  # No ffmpeg on PATH for the show: PNG frames, no film to encode.
  if ! (cd "$run" && env PATH=/nonexistent KVO_VIDEO=headless KVO_DISPLAYSIZE=64x36 KVO_FPS=40 \
          KVO_AUDIO=none KVO_CAPTURE="$work/capture" "$show" >"$work/log" 2>&1); then
    printf '%-24s the show failed: %s\n' "$name" "$(tail -1 "$work/log")"
    continue
  fi
  if grep -q "aac.xm: " "$work/log"; then
    printf '%-24s refused: %s\n' "$name" "$(grep -m1 "aac.xm: " "$work/log" | sed 's/.*aac.xm: //')"
    continue
  fi
  if ! line=$("$compare" "$m" "$work/capture" 40 2>&1); then
    printf '%-24s %s\n' "$name" "$line"
    continue
  fi
  IFS=$'\t' read -r gap unmatched match last like cs cr sm rm <<<"$line"
  printf '%-24s %6s %9s %6s %8s %8s %9s %8s %8s %8s\n' "$name" "$gap" "$unmatched" "$match" "$last" \
    "$like" "$cs" "$cr" "$sm" "$rm"
done
[[ $found -eq 1 ]] || { echo "compare-players: no .xm, .mod, .s3m or .it in $dir" >&2; exit 1; }

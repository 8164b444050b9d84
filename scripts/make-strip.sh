#!/usr/bin/env bash
# Makes docs/strip.png, the README's strip of the show: one frame of every
# scene, taken from a real capture of the built demo at 1920 x 1080.
#   scripts/make-strip.sh [build-folder] [--frames DIR]
# --frames DIR keeps the picked frames there at full size, one PNG a scene
# (NN-scene.png), for looking at each scene as a 1080p screen shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build frames=
while (($#)); do
  case $1 in
    --frames) [[ $# -ge 2 ]] || { echo "make-strip: --frames needs a folder" >&2; exit 2; }
              frames=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ -x $build/kvodemo ]] || { echo "make-strip: build the demo first (./run or ./test)" >&2; exit 1; }
command -v montage >/dev/null || { echo "make-strip: needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# PNG frames, not a video: an empty PATH keeps the capture from finding ffmpeg.
(cd "$build/run" && env PATH= KVO_VIDEO=headless KVO_DISPLAYSIZE=1920x1080 KVO_FPS=10 \
   KVO_CAPTURE="$work/cap" "$PWD/../kvodemo" 2>/dev/null)
# The frame three quarters into each scene's stay, when its picture has grown.
awk -F'\t' 'NR > 1 && $6 != "-" {
    if ($6 != cur) { if (cur != "") print cur "\t" first "\t" last; cur = $6; first = $1 }
    last = $1
  }
  END { print cur "\t" first "\t" last }' "$work/cap/timeline.tsv" > "$work/scenes.tsv"
args=()
[[ -z $frames ]] || mkdir -p "$frames"
n=0
while IFS=$'\t' read -r scene first last; do
  pick=$(( first + (last - first) * 3 / 4 ))
  frame="$work/cap/$(printf 'frame-%06d.png' "$pick")"
  args+=(-label "$scene" "$frame")
  n=$((n + 1))
  [[ -z $frames ]] || cp "$frame" "$frames/$(printf '%02d' "$n")-$scene.png"
done < "$work/scenes.tsv"
mkdir -p docs
montage "${args[@]}" -tile 4x -geometry 320x180+6+6 -background '#202020' -fill '#e0e0e0' \
  -pointsize 14 docs/strip.png
echo "make-strip: wrote docs/strip.png ($(wc -l < "$work/scenes.tsv") scenes)"

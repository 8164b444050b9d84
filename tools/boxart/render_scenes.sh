#!/usr/bin/env bash
# Renders every scene file of a build over its scene's background, for
# looking at them: render_scenes.sh BUILD_DIR [OUT_DIR] [TICS]
# Writes OUT_DIR/<name>.png (default BUILD_DIR/scene_renders) and, when
# ImageMagick's montage is there, OUT_DIR/all.png with all of them.
set -euo pipefail
build=${1:?usage: render_scenes.sh BUILD_DIR [OUT_DIR] [TICS]}
build=$(cd "$build" && pwd)
out=${2:-$build/scene_renders}
tics=${3:-0}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# name and the grey its scene clears to ("fade" climbs from 0 to 250).
scenes="hello2:250 jojo2:255 knock2:255 beattemp:0 beat2:0 beat3:255 darkclouds:255
lead2:255 heart:255 tovrik:255 ferolin:0 eyezandrel:255 redspin:255 redspin2:0"
cd "$build/run"
for entry in $scenes; do
  name=${entry%%:*}
  grey=${entry##*:}
  "$build/boxart" render "data/$name.dat" "$out/$name.png" --bg "$grey" --tics "$tics" >/dev/null
done
if command -v montage >/dev/null; then
  files=()
  for entry in $scenes; do files+=("$out/${entry%%:*}.png"); done
  montage "${files[@]}" -tile 4x -geometry 320x180+4+4 -background '#808080' "$out/all.png"
fi
echo "$out"

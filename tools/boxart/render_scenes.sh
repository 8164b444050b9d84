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
# The scenes that show a file, with the grey each clears to, from the
# demo's own scene table ("fade" climbs to its grey).
table=$("$build/boxart" scenes)
files=()
cd "$build/run"
while IFS=$'\t' read -r scene file grey; do
  [ "$scene" = scene ] && continue  # the header
  [ "$file" = - ] && continue       # a scene without sprites
  name=$(basename "$file" .dat)
  "$build/boxart" render "$file" "$out/$name.png" --bg "$grey" --tics "$tics" >/dev/null
  files+=("$out/$name.png")
done <<<"$table"
if command -v montage >/dev/null; then
  montage "${files[@]}" -tile 4x -geometry 320x180+4+4 -background '#808080' "$out/all.png"
fi
echo "$out"

#!/usr/bin/env bash
# The song's sonogram as a picture (docs/sonogram.png by default):
#   scripts/song-sonogram.sh [CAPTURE_DIR [OUT.png]]
# From a capture's music.wav (libmikmod's mix, as the show plays it); without
# a capture folder, the show's sound is recorded here first (a headless
# capture at 160x90, 2 frames a second, from build/, which must be built).
# Time runs left to right over the whole song, frequency up to 8 kHz on a
# linear scale, loudness in colour. Needs ffmpeg (scripts/install-deps.sh
# --capture).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
capture=${1:-}
out=${2:-docs/sonogram.png}
command -v ffmpeg >/dev/null || { echo "song-sonogram: needs ffmpeg (scripts/install-deps.sh --capture)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z $capture ]]; then
  [[ -x build/kvodemo && -f build/run/aac.xm ]] ||
    { echo "song-sonogram: build/kvodemo and build/run/aac.xm are missing: build first" >&2; exit 1; }
  capture=$work/capture
  # No ffmpeg on PATH for the show itself: PNG frames, no video to encode.
  (cd build/run && env PATH=/nonexistent KVO_VIDEO=headless KVO_DISPLAYSIZE=160x90 KVO_FPS=2 \
     KVO_CAPTURE="$capture" "$top/build/kvodemo" >"$work/capture.log" 2>&1) ||
    { tail -5 "$work/capture.log" >&2; exit 1; }
fi
[[ -f $capture/music.wav ]] || { echo "song-sonogram: $capture/music.wav: missing" >&2; exit 1; }
# Mono at 16 kHz keeps the analysis short; a palette keeps the file small.
ffmpeg -v error -y -i "$capture/music.wav" -filter_complex \
  "aresample=16000,pan=mono|c0=0.5*c0+0.5*c1,showspectrumpic=s=960x320:legend=1:scale=log:color=intensity,split[a][b];[a]palettegen=max_colors=64[p];[b][p]paletteuse=dither=none" \
  "$work/sonogram.png"
cp "$work/sonogram.png" "$out"
echo "song-sonogram: $out ($(stat -c %s "$out") bytes) from $capture/music.wav"

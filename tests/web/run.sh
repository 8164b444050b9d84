#!/usr/bin/env bash
# The show in a web browser, end to end: builds the page (scripts/build-web.sh),
# makes the native headless render of the same song positions, serves the
# page on 127.0.0.1 and plays it in headless Chromium (show_test.mjs).
# Installs Debian's chromium when it is missing. About a minute and a half
# once the builds are there.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
scripts/build-web.sh
if ! command -v chromium >/dev/null; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "tests/web: needs Debian's chromium: sudo apt-get install chromium" >&2
    exit 1
  fi
  echo "tests/web: installing chromium"
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends chromium
fi

# The native render: a headless capture at 640x360, 30 frames a second, as
# PNG frames (no ffmpeg on PATH), as far as the last position the test looks
# at (its song time from the song's header) and a second more.
cmake --build build-web/native -j8 --target kvodemo >/dev/null
last_ms=$(node --input-type=module -e "
  import { readSongTiming } from '$top/tests/web/song_timing.mjs';
  import { targets } from '$top/tests/web/targets.mjs';
  const t = targets[targets.length - 1];
  console.log(Math.ceil(readSongTiming(process.argv[1]).ms(t.track, t.row)));" build-web/native/run/aac.xm)
frames=$(((last_ms + 1000) * 30 / 1000))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd build-web/native/run && env PATH= KVO_VIDEO=headless KVO_DISPLAYSIZE=640x360 KVO_FPS=30 \
   KVO_FRAMES=$frames KVO_CAPTURE="$work/native" "$top/build-web/native/kvodemo" >"$work/native.log" 2>&1) ||
  { cat "$work/native.log" >&2; exit 1; }

node --experimental-websocket --no-warnings tests/web/show_test.mjs "$top/build-web/site" "$work/native" \
  "$top/build-web/native/run/aac.xm"

#!/usr/bin/env bash
# Builds the show for web browsers into build-web/site/: index.html,
# kvodemo.js, kvodemo.wasm and kvodemo.data (the atlas, the song and the
# scene files), a folder any static web server serves:
#   scripts/build-web.sh && cd build-web/site && python3 -m http.server
# It installs what it needs from Debian (emscripten, and what the native
# build needs to make the assets), makes the assets with the native tools
# (build-web/native/), and builds libmikmod and LodePNG for wasm from
# Debian's source packages of the versions installed natively, fetched with
# a private apt list into build-web/src/ (the system's apt set-up is left
# alone; nothing of them enters the repository).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-web
jobs=$(nproc)
[[ $jobs -gt 8 ]] && jobs=8

say() { echo "build-web: $*"; }

# ---- packages ----
scripts/install-deps.sh
need=()
for p in emscripten dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [[ ${#need[@]} -gt 0 ]]; then
  say "installing ${need[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "build-web: run as root, or first: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${need[@]}"
fi
# Debian's emscripten finds Debian's acorn through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# ---- the assets, made by the native tools ----
cmake -S . -B "$out/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out/native" -j"$jobs" --target atlas_png song_xm scene_files >/dev/null
assets=$out/native/run

# ---- Debian's sources of libmikmod and LodePNG, the native versions ----
version() { dpkg-query -W -f='${source:Version}' "$1:$(dpkg --print-architecture)"; }
mikmod_version=$(version libmikmod-dev)
lodepng_version=$(version liblodepng-dev)
src=$out/src
mkdir -p "$src" "$out/apt/lists/partial" "$out/apt/cache/archives/partial"
if [[ ! -f $src/libmikmod-$mikmod_version.stamp || ! -f $src/lodepng-$lodepng_version.stamp ]]; then
  say "fetching the sources of libmikmod $mikmod_version and lodepng $lodepng_version"
  # The deb lines of the system's own list, as deb-src lines.
  sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1 >"$out/apt/uri" || true
  uri=$(cat "$out/apt/uri")
  uri=${uri:-http://deb.debian.org/debian}
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >"$out/apt/sources.list" <<EOF
deb-src $uri $codename main
deb-src $uri $codename-updates main
deb-src ${uri%/debian}/debian-security $codename-security main
EOF
  apt_private=(-o "Dir::Etc::SourceList=$out/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o "Dir::State::Lists=$out/apt/lists" -o "Dir::Cache=$out/apt/cache"
               -o APT::Sandbox::User=root -o DPkg::Lock::Timeout=600)
  apt-get "${apt_private[@]}" -qq update
  rm -rf "$src"/*
  (cd "$src" && apt-get "${apt_private[@]}" -qq source --download-only \
     "libmikmod=$mikmod_version" "lodepng=$lodepng_version" >/dev/null)
  (cd "$src" && dpkg-source --no-check -x libmikmod_*.dsc libmikmod >/dev/null &&
                dpkg-source --no-check -x lodepng_*.dsc lodepng >/dev/null)
  touch "$src/libmikmod-$mikmod_version.stamp" "$src/lodepng-$lodepng_version.stamp"
fi

# ---- libmikmod for wasm: the software mixer and the loaders, no drivers
# (the show brings its own, on the browser's OpenAL) ----
mikmod=$out/mikmod
if [[ ! -f $mikmod/libmikmod.a ]]; then
  say "building libmikmod $mikmod_version for wasm"
  emcmake cmake -S "$src/libmikmod" -B "$mikmod" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DENABLE_THREADS=0 -DENABLE_DL=0 -DENABLE_DOC=0 \
    -DENABLE_ALSA=0 -DENABLE_PULSE=0 -DENABLE_OSS=0 -DENABLE_ESD=0 -DENABLE_NAS=0 -DENABLE_SDL=0 \
    -DENABLE_OPENAL=0 -DENABLE_STDOUT=0 -DENABLE_PIPE=0 -DENABLE_AIFF=0 -DENABLE_WAV=0 \
    -DENABLE_RAW=0 >"$out/mikmod.log" 2>&1 || { cat "$out/mikmod.log" >&2; exit 1; }
  cmake --build "$mikmod" -j"$jobs" --target mikmod-static >>"$out/mikmod.log" 2>&1 ||
    { tail -30 "$out/mikmod.log" >&2; exit 1; }
fi

# ---- the show ----
say "building the show"
site=$out/site
mkdir -p "$site"
emcmake cmake -S web -B "$out/show" -DCMAKE_BUILD_TYPE=Release \
  -DMIKMOD_SOURCE_DIR="$src/libmikmod" -DMIKMOD_WASM_LIBRARY="$mikmod/libmikmod.a" \
  -DLODEPNG_SOURCE_DIR="$src/lodepng" -DKVO_ASSET_DIR="$assets" -DSITE_DIR="$site" \
  >"$out/show.log" 2>&1 || { cat "$out/show.log" >&2; exit 1; }
cmake --build "$out/show" -j"$jobs" >>"$out/show.log" 2>&1 || { grep -B2 -A8 -i "error" "$out/show.log" | head -60 >&2; exit 1; }
say "the page is in $site ($(du -sk "$site" | cut -f1) KB): cd $site && python3 -m http.server"

# Shared by scripts/fuzz.sh and scripts/fuzz-check.sh (sourced, not run).
# The clang fuzz build lives in build-fuzz/ (or $FUZZ_BUILD).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
fuzz_targets=(boxart boxtext png module)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1:symbolize=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Configures and builds the fuzz targets, the seed maker and the seeds'
# sources (scene files, atlas, song) in $build. With "cov", also the PNG and
# module targets on instrumented LodePNG and libmikmod
# (fuzz/build-instrumented.sh, which needs Debian's archive the first time).
fuzz_build() {
  local extra=(-DFUZZ_INSTRUMENTED=)
  if [[ "${1:-}" == cov ]]; then
    "$root/fuzz/build-instrumented.sh" "$build/instrumented"
  fi
  if [[ -f $build/instrumented/lib/libmikmod.a && -f $build/instrumented/lib/libmikmod-plain.a &&
        -f $build/instrumented/lodepng.o ]]; then
    extra=(-DFUZZ_INSTRUMENTED="$build/instrumented")
  fi
  command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (apt-get install clang libclang-rt-dev)" >&2; return 1; }
  mkdir -p "$build/logs"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKVO_SANITIZE=ON \
    -DCMAKE_PROJECT_kvo_INCLUDE="$root/fuzz/fuzz.cmake" "${extra[@]}" >"$build/logs/cmake.log" 2>&1 ||
    { cat "$build/logs/cmake.log" >&2; return 1; }
  cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-8}" --target fuzz_all atlas_png song_xm scene_files \
    >"$build/logs/build.log" 2>&1 || { tail -n 30 "$build/logs/build.log" >&2; return 1; }
}

# The seed inputs of a target, made from the project's own files, into
# $build/seeds/<target>.
fuzz_seeds() {
  local t=$1 dir=$build/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  "$build/fuzz/fuzz_seeds" "$build/seeds/made" >/dev/null
  case $t in
    boxart) cp "$build"/run/data/*.dat "$dir/" ;;
    boxtext) cp "$root"/data/*.txt "$dir/" ;;
    png) cp "$build"/seeds/made/png/*.png "$build/run/out.png" "$dir/" ;;
    module) cp "$build"/seeds/made/module/* "$dir/" ;;  # aac.xm is past max_len: replayed on its own
  esac
}

# libFuzzer options of a target.
fuzz_options() {
  case $1 in
    boxart) echo "-max_len=64000" ;;
    boxtext) echo "-max_len=16384" ;;
    png) echo "-max_len=262144 -rss_limit_mb=4096" ;;
    module) echo "-max_len=65536 -rss_limit_mb=4096 -timeout=60" ;;
  esac
}

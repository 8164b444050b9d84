#!/usr/bin/env bash
# The side-by-side sprite benchmark: kvolib's default and indexed paths
# against SDL2's opengl, opengles2 and software renderers on the same
# sprites of the demo's atlas, 640 x 360 headless. Builds what is missing
# into build/ and prints the tables (takes about five minutes).
#   scripts/bench-sprites.sh [--rounds R] [--seconds S] [--no-callgrind] [--callgrind-frames F]
# llvmpipe's thread count is fixed so that the figures do not depend on the
# machine's core count: LP_NUM_THREADS=4 (a Pi's four cores) unless set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build >/dev/null
cmake --build build -j8 --target sprites_bench >/dev/null
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
exec build/bench/sprites/sprites_table "$@"

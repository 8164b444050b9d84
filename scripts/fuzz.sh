#!/usr/bin/env bash
# Runs the fuzz targets for a while and keeps what they find.
#
#   scripts/fuzz.sh [-t SECONDS] [-j CORES] [TARGET ...]
#
# TARGET is boxart, boxtext, png or module (default: all four, one after the
# other; start several scripts for several at once). Each runs SECONDS
# (default 600) in libFuzzer's fork mode on CORES processes (default 2).
# The PNG and module targets run on LodePNG and libmikmod built from Debian's
# source with the sanitizers inside (fuzz/build-instrumented.sh); every crash
# of the module target is tried again on Debian's own library, the one the
# demo links.
#
# Kept:
#   build-fuzz/corpus/TARGET    the working corpus, grown run after run
#   fuzz/corpus/TARGET          its coverage-minimised merge, in the repo,
#                               replayed by scripts/fuzz-check.sh
#   build-fuzz/crashes/TARGET   every crashing input libFuzzer saved
#   fuzz/fixtures/TARGET        one minimised input per distinct crash (its
#                               sanitizer report's kind and top frames), with
#                               the report beside it as NAME.txt
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"

seconds=600 cores=2
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) cores=$OPTARG ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${fuzz_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${fuzz_targets[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target '$t' (${fuzz_targets[*]})" >&2; exit 2; }
done

# One build at a time when several scripts start together.
mkdir -p "$build/logs"
(
  flock 9
  if [[ " ${targets[*]} " == *" module "* || " ${targets[*]} " == *" png "* ]]; then fuzz_build cov; else fuzz_build; fi
) 9>"$build/logs/build.lock"

# The binary that fuzzes a target.
binary() {
  if [[ -x $build/fuzz/fuzz_$1_cov ]]; then echo "$build/fuzz/fuzz_$1_cov"
  else echo "$build/fuzz/fuzz_$1"; fi
}

# kind and top three frames of a sanitizer report, as one line.
signature() {
  local kind frames
  kind=$(grep -m1 -oE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+( on address)?|runtime error: [a-z ]+|ERROR: [A-Za-z]+Sanitizer: [A-Za-z-]+" "$1" | sed 's/ on address//' || true)
  frames=$(grep -E "^ +#[0-9]+ 0x[0-9a-f]+ in " "$1" | grep -vE " in (__|_start|main$|fuzzer::|LLVMFuzzerTestOneInput|abort|raise|gsignal)" |
           head -3 | sed -E 's/.* in ([^ ]+) .*/\1/' | tr '\n' ' ')
  echo "${kind:-unknown}: ${frames:-?}"
}

# Minimises the crashes of a target and keeps one per signature.
keep_crashes() {
  local t=$1 bin=$2 crashes=$build/crashes/$1 fixtures=$root/fuzz/fixtures/$1
  mkdir -p "$fixtures"
  declare -A have=()
  for txt in "$fixtures"/*.txt "$fixtures"/*/*.txt; do
    [[ -f $txt ]] && have["$(head -1 "$txt")"]=1
  done
  for c in "$crashes"/crash-* "$crashes"/leak-* "$crashes"/timeout-*; do
    [[ -f $c ]] || continue
    local report=$c.report
    # Twice: some libmikmod bugs show only on a second load in a process.
    [[ -f $report ]] || "$bin" $(fuzz_options "$t") -runs=2 "$c" >"$report" 2>&1 || true
    local sig
    sig=$(signature "$report")
    [[ -n ${have["$sig"]:-} ]] && continue
    have["$sig"]=1
    local small=$c.min
    "$bin" $(fuzz_options "$t") -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$small" "$c" \
      >/dev/null 2>&1 || true
    [[ -s $small ]] || cp "$c" "$small"
    local name
    name=$(echo "$sig" | sed -E 's/^[^:]*(Sanitizer|libFuzzer|runtime error): //; s/[^A-Za-z0-9]+/-/g; s/^-|-$//g' | cut -c1-60)
    if [[ $t == module ]]; then
      # Where the demo's check wants it: does it end Debian's own library?
      if "$build/fuzz/fuzz_module" $(fuzz_options module) -runs=1 "$small" >/dev/null 2>&1; then
        name=reads-out-of-bounds/$name
      else
        name=kills-the-player/$name
      fi
      mkdir -p "$fixtures/$(dirname "$name")"
    fi
    cp "$small" "$fixtures/$name"
    {
      echo "$sig"
      echo "found by $(basename "$bin") on $(date -u +%F), from $(basename "$c"), minimised to $(stat -c %s "$small") bytes"
      if [[ $t == module ]]; then
        if "$build/fuzz/fuzz_module" $(fuzz_options module) -runs=1 "$small" >"$small.system" 2>&1; then
          echo "Debian's libmikmod (as the demo links it): no crash"
        else
          echo "Debian's libmikmod (as the demo links it): crashes: $(signature "$small.system")"
        fi
      fi
      echo
      "$bin" $(fuzz_options "$t") -runs=2 "$small" 2>&1 | grep -E "ERROR|SUMMARY|runtime error|^ +#[0-9]" | head -20 || true
    } >"$fixtures/$name.txt"
    echo "fuzz.sh: $t: new crash kept as fuzz/fixtures/$t/$name ($sig)"
  done
}

for t in "${targets[@]}"; do
  bin=$(binary "$t")
  fuzz_seeds "$t"
  work=$build/corpus/$t kept=$root/fuzz/corpus/$t crashes=$build/crashes/$t
  mkdir -p "$work" "$kept" "$crashes"
  echo "fuzz.sh: $t: $(basename "$bin") for ${seconds}s on $cores cores"
  start=$(date +%s)
  # Crashes, leaks and timeouts are saved and the run goes on.
  (cd "$crashes" && "$bin" $(fuzz_options "$t") -fork="$cores" -max_total_time="$seconds" \
    -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -artifact_prefix="$crashes/" \
    -print_final_stats=1 "$work" "$build/seeds/$t" "$kept" >"$build/fuzz-$t.log" 2>&1) || true
  echo "$t $(date -u +%FT%TZ) $(( $(date +%s) - start )) s x $cores cores" >>"$build/fuzz-hours.tsv"
  grep -E "^#[0-9]+" "$build/fuzz-$t.log" | tail -1 || true
  # The kept corpus: the working one merged down to the inputs that add
  # coverage beyond the seeds (which are made again each time), at most
  # 32 KB each; bigger ones stay in the working corpus.
  fresh=$(mktemp -d) small=$(mktemp -d)
  cp "$build/seeds/$t"/* "$fresh/"
  cp "$kept"/* "$small/" 2>/dev/null || true
  find "$work" -type f -size -32k -exec cp {} "$small/" \;
  # (Ten seconds of song per module is plenty to tell the coverage apart.)
  FUZZ_MODULE_SECONDS=10 "$bin" $(fuzz_options "$t") -merge=1 -artifact_prefix="$crashes/" "$fresh" "$small" >"$build/merge-$t.log" 2>&1 || true
  for s in "$build/seeds/$t"/*; do rm -f "$fresh/$(basename "$s")"; done
  if [[ -n $(ls -A "$fresh") ]]; then
    rm -rf "$kept" && mkdir -p "$kept" && cp "$fresh"/* "$kept/"
  fi
  rm -rf "$fresh" "$small"
  echo "fuzz.sh: $t: corpus $(ls "$kept" | wc -l) inputs in fuzz/corpus/$t"
  keep_crashes "$t" "$bin"
done

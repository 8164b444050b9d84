#!/usr/bin/env bash
# The fuzzing part of ./test, in seconds rather than hours:
#   1. builds the fuzz targets (clang, sanitizers; build-fuzz/ or $FUZZ_BUILD);
#   2. replays every input of fuzz/corpus/TARGET, the seeds and every crash
#      fixture of fuzz/fixtures/TARGET in the target (the song aac.xm, past the
#      module target's input size, through the module vetting tool);
#   3. vets every damaged module of fuzz/fixtures/module with the module
#      vetting tool on the instrumented libmikmod (none may "play", the tool
#      must survive them) and the seeds (all must play); then plays every
#      damaged module of fuzz/fixtures/module as "aac.xm" in the
#      demo, which must go on with its show (status 0, no sanitizer report)
#      and, for a module that crashes the library, say so in one line: see
#      "THE MUSIC'S VETTING" below;
#   4. fuzzes each target for FUZZ_CHECK_SECONDS (default 20) on one core each,
#      all four at once. A crash in the project's code fails; one inside
#      libmikmod (the system's, as the demo links it) is a known kind, listed
#      in fuzz/fixtures/module/README.md, and is only reported.
# Options through the environment:
#   KVODEMO=PATH            the demo to play the damaged modules with (default
#                           build-asan/kvodemo, else build/kvodemo)
#   FUZZ_CHECK_SECONDS=N    length of each short run (0: none)
#   FUZZ_CHECK_SHOW=0       skip step 3
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"
seconds=${FUZZ_CHECK_SECONDS:-20}
failures=0 checks=0
pass() { checks=$((checks + 1)); echo "fuzz-check: ok: $*"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "fuzz-check: FAILED: $*"; }

mkdir -p "$build/logs"
# With the instrumented libmikmod (Debian's source, fetched once) when it can
# be had; without it, the vetting check of step 3 is left out.
(
  flock 9
  fuzz_build cov 2>"$build/logs/cov.err" || { cat "$build/logs/cov.err"; fuzz_build; }
) 9>"$build/logs/build.lock"
logs=$build/logs/check
# Ten seconds of song per module input: the corpus replays in seconds.
export FUZZ_MODULE_SECONDS=${FUZZ_MODULE_SECONDS:-10}
rm -rf "$logs" && mkdir -p "$logs"

# ---- 2. replay ----
for t in "${fuzz_targets[@]}"; do
  fuzz_seeds "$t"
  bin=$build/fuzz/fuzz_$t
  fixtures=()
  if [[ $t != module ]]; then
    for f in "$root/fuzz/fixtures/$t"/*; do
      [[ -f $f && $f != *.txt && $f != *.md ]] && fixtures+=("$f")
    done
  fi
  mkdir -p "$root/fuzz/corpus/$t"
  n=$(( $(ls "$root/fuzz/corpus/$t" | wc -l) + $(ls "$build/seeds/$t" | wc -l) ))
  if "$bin" $(fuzz_options "$t") -runs=0 "$root/fuzz/corpus/$t" "$build/seeds/$t" >"$logs/replay-$t.log" 2>&1; then
    pass "$t: $n corpus and seed inputs replayed"
  else
    fail "$t: a corpus or seed input fails (see $logs/replay-$t.log)"
    grep -E "ERROR|SUMMARY|^ +#[0-9]" "$logs/replay-$t.log" | head -12
  fi
  if [[ ${#fixtures[@]} -gt 0 ]]; then
    if "$bin" $(fuzz_options "$t") "${fixtures[@]}" >"$logs/fixtures-$t.log" 2>&1; then
      pass "$t: ${#fixtures[@]} crash fixtures replayed"
    else
      fail "$t: a crash fixture crashes again (see $logs/fixtures-$t.log)"
      grep -E "Running:|ERROR|SUMMARY|^ +#[0-9]" "$logs/fixtures-$t.log" | tail -12
    fi
  fi
done
if out=$("$build/fuzz/module_vet" "$build/run/aac.xm"); [[ $out == *": plays" ]]; then
  pass "module: the demo's own song plays through the vetting ($out)"
else
  fail "module: the demo's own song does not pass the vetting: $out"
fi

# ---- 3. THE MUSIC'S VETTING: damaged modules in the demo ----
# Each file of fuzz/fixtures/module/*/ made libmikmod 3.3.11.1 (Debian's)
# read or write out of bounds as the demo calls it (README.md there).
#   kills-the-player/      crashes Debian's library itself (the demo's): the
#                          demo must vet "aac.xm" before it plays it (a child
#                          process loads it and mixes the whole song at full
#                          speed, fuzz/module_vet.h) and, as the child dies,
#                          print one line naming aac.xm and play the show on
#                          the silent clock.
#   reads-out-of-bounds/   seen only by the sanitizers inside the library:
#                          the demo must go on (status 0, no report).
# Every one must end with status 0 and no sanitizer report. Until the music
# vets its module, the kills-the-player checks fail: that is what they are
# for.
vet=$build/fuzz/module_vet_cov
if [[ -x $vet ]]; then
  for f in "$root/fuzz/fixtures/module"/*/* "$build/seeds/module"/*; do
    [[ -f $f && $f != *.txt && $f != *.md ]] || continue
    status=0
    out=$("$vet" "$f") || status=$?
    if [[ $f == "$build/seeds/"* ]]; then want="0"; else want="2 3"; fi
    if [[ " $want " == *" $status "* ]]; then pass "vetting: $(basename "$f"): ${out##*: }"
    else fail "vetting: $(basename "$f"): status $status (wanted ${want// / or }): $out"; fi
  done
else
  echo "fuzz-check: note: no instrumented libmikmod (see $build/logs/cov.err): vetting checks left out"
fi
if [[ ${FUZZ_CHECK_SHOW:-1} != 0 ]]; then
  demo=${KVODEMO:-}
  if [[ -z $demo ]]; then
    if [[ -x $root/build-asan/kvodemo ]]; then demo=$root/build-asan/kvodemo; else demo=$root/build/kvodemo; fi
  fi
  rundir=$(dirname "$demo")/run
  if [[ ! -x $demo || ! -f $rundir/out.png ]]; then
    fail "show: no demo at $demo with its run folder (build it first, or set KVODEMO)"
  else
    for f in "$root/fuzz/fixtures/module"/*/*; do
      [[ -f $f && $f != *.txt && $f != *.md ]] || continue
      kind=$(basename "$(dirname "$f")") name=$kind/$(basename "$f")
      dir=$(mktemp -d)
      ln -s "$rundir/out.png" "$dir/out.png"
      ln -s "$rundir/data" "$dir/data"
      cp "$f" "$dir/aac.xm"
      status=0
      # A capture of 80 frames: two seconds of song, mixed whatever the
      # machine's speed (in real time, 80 unpaced frames hold almost none).
      (cd "$dir" && KVO_VIDEO=headless KVO_DISPLAYSIZE=320x180 KVO_FRAMES=80 KVO_CAPTURE="$dir/capture" \
        timeout -k 5 120 "$demo") \
        >"$logs/show.out" 2>"$logs/show.err" || status=$?
      lines=$(grep -c "aac.xm" "$logs/show.err" || true)
      want_lines=any
      [[ $kind == kills-the-player ]] && want_lines=1
      if [[ $status -eq 0 && ($want_lines == any || $lines -eq 1) ]] && ! grep -qE "Sanitizer|runtime error" "$logs/show.err"; then
        pass "show: damaged module $name: the show goes on${lines:+ ($(grep -m1 aac.xm "$logs/show.err" || echo no line))}"
      else
        cp "$logs/show.err" "$logs/show-$(basename "$f").err"
        fail "show: damaged module $name as aac.xm: status $status, $lines lines naming aac.xm (wanted 0 and $want_lines; $logs/show-$(basename "$f").err)"
        grep -E "aac.xm|ERROR|SUMMARY" "$logs/show.err" | head -3
      fi
      rm -rf "$dir"
    done
  fi
fi

# ---- 4. short runs ----
if [[ $seconds -gt 0 ]]; then
  pids=()
  for t in "${fuzz_targets[@]}"; do
    work=$(mktemp -d) art=$logs/artifacts-$t
    mkdir -p "$art"
    cp "$root/fuzz/corpus/$t"/* "$build/seeds/$t"/* "$work/" 2>/dev/null || true
    opts=$(fuzz_options "$t")
    if [[ $t == module ]]; then
      # Crashes inside libmikmod are its own (the show vets the song); the
      # run goes on after them and they are looked at below.
      opts="$opts -fork=1 -ignore_crashes=1"
    fi
    "$build/fuzz/fuzz_$t" $opts -max_total_time="$seconds" -artifact_prefix="$art/" "$work" \
      >"$logs/run-$t.log" 2>&1 &
    pids+=($!)
  done
  i=0
  for t in "${fuzz_targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    i=$((i + 1))
    if [[ $t == module ]]; then
      theirs=0 ours=()
      for a in "$logs/artifacts-$t"/*; do
        [[ -f $a ]] || continue
        "$build/fuzz/fuzz_module" $(fuzz_options module) -runs=3 "$a" >"$a.report" 2>&1 || true
        # The top frame that is not the sanitizer's: in libmikmod, or ours?
        top=$(grep -E "^ +#[0-9]+ 0x" "$a.report" |
              grep -vE " in (__asan|__interceptor|__sanitizer|__ubsan|mem(cpy|set|move)|str[a-z]*) |libclang_rt|compiler-rt" | head -1)
        if [[ -z $top || $top == *libmikmod* ]]; then theirs=$((theirs + 1)); else ours+=("$a"); fi
      done
      if [[ $status -eq 0 && ${#ours[@]} -eq 0 ]]; then
        pass "module: fuzzed ${seconds}s ($theirs inputs crashed inside libmikmod: known kind)"
      else
        fail "module: the run failed (status $status) or crashed outside libmikmod: ${ours[*]:-see $logs/run-$t.log}"
      fi
    elif [[ $status -eq 0 ]]; then
      pass "$t: fuzzed ${seconds}s, $(grep -oE "^#[0-9]+" "$logs/run-$t.log" | tail -1 | tr -d '#') runs, no crash"
    else
      fail "$t: the fuzzer found a crash (see $logs/run-$t.log, input in $logs/artifacts-$t)"
      grep -E "ERROR|SUMMARY|^ +#[0-9]" "$logs/run-$t.log" | head -12
    fi
  done
fi

echo "fuzz-check: $((checks - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]

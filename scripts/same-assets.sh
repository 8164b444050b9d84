#!/usr/bin/env bash
# Whether two run folders hold the same assets byte for byte: out.png,
# aac.xm and every data/*.dat of the first, and no other .dat in the second.
#   scripts/same-assets.sh build/run build-arm64/run
set -euo pipefail
a=${1:?usage: $0 RUN_DIR OTHER_RUN_DIR} b=${2:?usage: $0 RUN_DIR OTHER_RUN_DIR}
status=0
files=(out.png aac.xm)
for f in "$a"/data/*.dat "$b"/data/*.dat; do
  [[ -e $f ]] && files+=("data/${f##*/}")
done
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
for f in "${files[@]}"; do
  if [[ ! -f $a/$f || ! -f $b/$f ]]; then
    echo "same-assets: $f is missing from ${a}${b:+ or $b}" >&2
    status=1
  elif ! cmp -s "$a/$f" "$b/$f"; then
    echo "same-assets: $f differs between $a and $b" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "same-assets: ${#files[@]} files of $b equal those of $a"
exit $status

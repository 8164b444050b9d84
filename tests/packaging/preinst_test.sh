#!/usr/bin/env bash
# The armhf package's preinst over the cpuinfo of each kind of Pi: an
# ARMv6 one (Pi 1, Zero, Zero W) is refused with one line that says to
# build from source; ARMv7 and ARMv8 ones, a machine without a readable
# cpuinfo and the steps other than install and upgrade go on.
#   preinst_test.sh PREINST CPUINFO_DIR
set -uo pipefail
preinst=$1 dir=$2
fail=0
run() { # expected-status action cpuinfo
  local want=$1 action=$2 file=$3 err status
  err=$(KVO_CPUINFO=$file sh "$preinst" "$action" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne $want ]]; then
    echo "FAILED: $action on $(basename "$file"): status $status, wanted $want ($err)"; fail=1
  fi
  if [[ $want -ne 0 ]]; then
    if [[ $(wc -l <<<"$err") -ne 1 || $err != *"ARMv6"* || $err != *"./run"* ]]; then
      echo "FAILED: $action on $(basename "$file"): not one line naming ARMv6 and ./run: $err"; fail=1
    fi
  elif [[ -n $err ]]; then
    echo "FAILED: $action on $(basename "$file") said: $err"; fail=1
  fi
}
for f in pi-zero-w pi1-old-kernel arm1176-unnamed; do
  run 1 install "$dir/$f.txt"
  run 1 upgrade "$dir/$f.txt"
  run 0 abort-upgrade "$dir/$f.txt"
done
for f in pi3-32bit pi4-64bit-kernel; do run 0 install "$dir/$f.txt"; done
run 0 install /nonexistent/cpuinfo
[[ $fail -eq 0 ]] && echo "preinst: all cases as expected"
exit $fail

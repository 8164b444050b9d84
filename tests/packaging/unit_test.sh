#!/usr/bin/env bash
# The boot unit as systemd reads it: every directive known and in its
# section (a StartLimit... key in [Service] would be ignored, and a crash
# loop would then go on for ever), the restart settings as meant.
#   unit_test.sh UNIT
set -uo pipefail
unit=$1
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze here"; exit 77; }
work=$(mktemp -d /tmp/kvo-unit-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The program and account of a machine that has them.
sed -e 's|^ExecStart=.*|ExecStart=/bin/true|' -e 's|^User=.*|User=root|' \
  -e 's|^WorkingDirectory=.*|WorkingDirectory=/|' -e '/^Documentation=/d' "$unit" >"$work/kvodemo.service"
out=$(cd "$work" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no ./kvodemo.service 2>&1)
fail=0
if grep -Ei "kvodemo.service.*(unknown|invalid|failed to parse|ignoring|not valid)" <<<"$out"; then
  echo "FAILED: systemd does not read the unit as written"; fail=1
fi
section_of() { # key: the section it sits in
  awk -v k="$1" '/^\[/ {s = $0} index($0, k "=") == 1 {print s; exit}' "$work/kvodemo.service"
}
for kv in "[Unit] StartLimitIntervalSec" "[Unit] StartLimitBurst" "[Unit] OnFailure" \
  "[Service] Restart" "[Service] RestartSec"; do
  want=${kv%% *} key=${kv#* }
  [[ $(section_of "$key") == "$want" ]] || { echo "FAILED: $key is not in $want"; fail=1; }
done
grep -qx 'Restart=on-failure' "$work/kvodemo.service" || { echo "FAILED: Restart=on-failure"; fail=1; }
grep -qx 'RestartSec=5' "$work/kvodemo.service" || { echo "FAILED: RestartSec=5"; fail=1; }
[[ $fail -eq 0 ]] && echo "unit: read as written"
exit $fail

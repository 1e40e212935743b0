#!/usr/bin/env bash
# The VM test where QEMU is missing: a developer's machine skips it (exit 77) with a
# message naming the package, a CI run (CI=true) fails it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# Only what the script needs before it looks for QEMU.
for tool in dirname readlink; do ln -s "$(command -v $tool)" "$bin/$tool"; done
rule=$here/../../packaging/udev/70-rovozo.rules
status=0
run() {
  env -i PATH="$bin" "$@" /bin/bash "$here/run-vm-test.sh" --work "$bin/work" \
    --cli /bin/true --sim /bin/true --probe /bin/true --rule "$rule" 2>&1
}
expect() {
  local what=$1 want_rc=$2 want_text=$3 out=$4 rc=$5
  if [ "$rc" != "$want_rc" ] || ! grep -q -- "$want_text" <<< "$out"; then
    echo "FAIL: $what: exit $rc (want $want_rc), output: $out"
    status=1
  else
    echo "ok: $what: $out"
  fi
}
out=$(run); rc=$?
expect "without CI" 77 "^SKIP: qemu-system-x86_64 is not installed (package qemu-system-x86)" "$out" $rc
out=$(run CI=true); rc=$?
expect "with CI=true" 1 "^FAIL: qemu-system-x86_64 is not installed" "$out" $rc
exit $status

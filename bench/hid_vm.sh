#!/usr/bin/env bash
# Waveform exchanges through the real hidraw path, in the QEMU guest of the VM test, as a
# ratio to the same exchange with the instrument in process in that guest (TCG is slow:
# the ratio is what counts), and the program's CPU share while it waits on a read.
#
#   bench/hid_vm.sh [BUILD_DIR]     (default build; needs the test and bench targets built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build}")
out=$(tests/vm/run-vm-test.sh --work "$build/bench-vm" --cli "$build/src/rovozo-cli" --sim "$build/sim/rovozo-sim" \
  --probe "$build/tests/vm/vm_probe" --rule packaging/udev/70-rovozo.rules \
  --scenario bench/hid_vm_scenario.sh --extra "$build/bench/bench_hid_vm")
echo "$out" | grep -E '^(HidVm|Benchmark|-----|guest ran|booting)' || { echo "$out"; exit 1; }
echo "$out" | awk '
  /^HidVm\/Hidraw/     { hid = $2 }
  /^HidVm\/InProcess/  { inproc = $2 }
  # The counter comes with an SI suffix ("3.02m").
  /^HidVm\/WaitingCpu/ { share = $NF; f = 1; if (share ~ /m$/) f = 1e-3; else if (share ~ /u$/) f = 1e-6; share = (share + 0) * f }
  END { if (hid > 0 && inproc > 0) printf "waveform exchanges/s: hidraw %.0f, in process %.0f, ratio %.3f; CPU share while waiting on a read: %.2f %%\n", 1e6 / hid, 1e6 / inproc, inproc / hid, 100 * share }'

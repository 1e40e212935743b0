#!/usr/bin/env bash
# The USB link through the real Linux HID stack: builds an initramfs from the installed
# Debian kernel's modules, busybox and the build tree's programs (with the libraries
# ldd lists, Qt's offscreen platform and a font), boots it under QEMU and reads the
# verdicts of the scenario (scenario.sh) back from the serial console.
#
#   run-vm-test.sh --work DIR --cli BIN --sim BIN --probe BIN --rule FILE [--scenario FILE] [--extra BIN]...
#
# With --scenario another script runs in the guest (the benchmark's) and the console
# is printed instead of judged; --extra puts more programs beside the others.
# Where QEMU, the kernel or another piece is missing it skips (exit 77), except under
# CI (CI=true), where a missing piece is a failure. scripts/install-deps.sh installs
# them all. ROVOZO_VM_ACCEL=kvm tries KVM instead of TCG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

work="" cli="" sim="" probe="" rule="" scenario="$here/scenario.sh" verdicts=1 extras=()
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2 ;; --cli) cli=$2 ;; --sim) sim=$2 ;; --probe) probe=$2 ;; --rule) rule=$2 ;;
    --scenario) scenario=$2; verdicts=0 ;;
    --extra) extras+=("$(readlink -f "$2")") ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
cli=$(readlink -f "$cli") sim=$(readlink -f "$sim") probe=$(readlink -f "$probe") rule=$(readlink -f "$rule")
[ -n "$work" ] && [ -x "$cli" ] && [ -x "$sim" ] && [ -x "$probe" ] && [ -f "$rule" ] || { echo "usage: $0 --work DIR --cli BIN --sim BIN --probe BIN --rule FILE" >&2; exit 2; }

missing() {
  if [ "${CI:-}" = "true" ]; then echo "FAIL: $* (under CI every piece of the VM test must be there)"; exit 1; fi
  echo "SKIP: $* -- ./scripts/install-deps.sh installs what the VM test needs"
  exit 77
}

qemu=$(command -v qemu-system-x86_64) || missing "qemu-system-x86_64 is not installed (package qemu-system-x86)"
for tool in cpio gzip ldd file udevadm; do command -v $tool > /dev/null || missing "$tool is not installed"; done
busybox=$(command -v busybox) || missing "busybox is not installed (package busybox-static)"
kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1) || true
[ -n "$kernel" ] || missing "no kernel image in /boot (package linux-image-amd64)"
[ -r "$kernel" ] || missing "$kernel is not readable by $(id -un)"
kver=${kernel#/boot/vmlinuz-}
moddir=/lib/modules/$kver
[ -f "$moddir/modules.dep" ] || missing "no modules for kernel $kver in $moddir"

rm -rf "$work"
root=$work/root
mkdir -p "$root"/{bin,lib/modules,opt/rovozo,usr/lib/udev/rules.d,etc/udev,etc/fonts}

# Copies a file to the same path in the image (following links).
put() { mkdir -p "$root$(dirname "$2")"; cp -L "$1" "$root$2"; }
# An executable or library and every library ldd says it loads.
put_with_libs() {
  local file=$1 dest=$2
  put "$file" "$dest"
  ldd "$file" 2>/dev/null | awk '/=> \// { print $3 } /^\t\/[^ ]+ \(/ { print $1 }' | while read -r lib; do
    [ -e "$root$lib" ] || put "$lib" "$lib"
  done
}

put "$busybox" /bin/busybox
file -L "$busybox" | grep -q 'statically linked' || put_with_libs "$busybox" /bin/busybox
put "$here/init.sh" /init
put "$scenario" /scenario.sh
put_with_libs "$cli" /opt/rovozo/rovozo-cli
put_with_libs "$sim" /opt/rovozo/rovozo-sim
put_with_libs "$probe" /opt/rovozo/vm_probe
for extra in "${extras[@]}"; do put_with_libs "$extra" "/opt/rovozo/$(basename "$extra")"; done
put_with_libs "$(command -v udevadm)" /usr/bin/udevadm
put "$rule" /usr/lib/udev/rules.d/70-rovozo.rules

# The window runs offscreen: Qt's offscreen platform plugin, fontconfig and its fonts.
qtgui=$(ldd "$probe" | awk '/libQt6Gui\.so/ { print $3 }')
plugin=$(dirname "$(readlink -f "$qtgui")")/qt6/plugins/platforms/libqoffscreen.so
[ -f "$plugin" ] || missing "Qt's offscreen platform plugin is not at $plugin"
put_with_libs "$plugin" "$plugin"
fontdirs=""
for font in /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  [ -f "$font" ] || missing "$font is not installed (packages fonts-liberation2, fonts-dejavu-core)"
  put "$font" "$font"
  fontdirs="$fontdirs<dir>$(dirname "$font")</dir>"
done
cat > "$root/etc/fonts/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>$fontdirs<cachedir>/tmp/cache/fontconfig</cachedir></fontconfig>
CONF

# The HID modules the kernel does not have built in, in load order.
: > "$root/modules.list"
for m in hid uhid hid-generic; do
  builtin=$(grep -E "/$m\.ko" "$moddir/modules.builtin" || true)
  [ -n "$builtin" ] && continue
  rel=$(grep -E "(^|/)$m\.ko(\.[a-z]+)?:" "$moddir/modules.dep" | cut -d: -f1 | head -n 1)
  [ -n "$rel" ] || missing "kernel $kver has no module $m"
  case "$rel" in
    *.ko) cp "$moddir/$rel" "$root/lib/modules/$m.ko" ;;
    *.ko.xz) command -v xz > /dev/null || missing "xz is not installed"; xz -dc "$moddir/$rel" > "$root/lib/modules/$m.ko" ;;
    *.ko.zst) command -v zstd > /dev/null || missing "zstd is not installed"; zstd -qdc "$moddir/$rel" > "$root/lib/modules/$m.ko" ;;
    *) missing "cannot unpack module $rel" ;;
  esac
  echo "$m.ko" >> "$root/modules.list"
done

(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 > "$work/initramfs.gz"

# What the guest's recall files must equal: the same instrument in process.
mkdir -p "$work/host"
(cd "$work/host" &&
 "$cli" --simulate --sim-records 17000 recall --out r.txt > /dev/null 2>&1 &&
 "$cli" --simulate --sim-records 17000 recall --out r.xls > /dev/null 2>&1) || { echo "FAIL: the in-process recall for comparison failed"; exit 1; }

# The serial ports: QEMU's 8250 UARTs, ttyS0 and ttyS2 with nothing on the line, ttyS1
# on the terminal of a virtual instrument here that answers only at 2400 baud (QEMU sets
# the terminal to the rate the guest's driver set), ttyS3 the console.
mkfifo "$work/serial-sim.in"
"$sim" --baud 2400 < "$work/serial-sim.in" > "$work/serial-sim.out" 2>&1 &
serial_sim=$!
exec 7> "$work/serial-sim.in"
trap 'exec 7>&-; kill $serial_sim 2> /dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^/dev/' "$work/serial-sim.out" && break; sleep 0.1; done
pty=$(head -n 1 "$work/serial-sim.out")
case "$pty" in /dev/*) ;; *) echo "FAIL: the serial instrument did not start: $pty"; exit 1 ;; esac

accel=${ROVOZO_VM_ACCEL:-tcg}
log=$work/console.log
echo "booting $kernel ($accel) with $(du -h "$work/initramfs.gz" | cut -f1) of initramfs"
started=$(date +%s)
set +e
timeout 780 "$qemu" -accel "$accel" -cpu max -m 1024 -display none -vga none -monitor none -no-reboot \
  -serial null -serial "$pty" -serial null -serial stdio \
  -kernel "$kernel" -initrd "$work/initramfs.gz" -append "console=ttyS3 quiet panic=-1" \
  < /dev/null > "$log" 2>&1
qrc=$?
set -e
echo "guest ran $(( $(date +%s) - started )) s (qemu exit $qrc)"
tr -d '\r' < "$log" > "$log.txt"
if [ $verdicts = 0 ]; then cat "$log.txt"; exit 0; fi

status=0
grep -E '^VM-(CHECK|FILE|BOOTED|DONE)' "$log.txt" || true
if ! grep -q '^VM-DONE' "$log.txt"; then
  echo "FAIL: the guest did not finish the scenario; its console:"
  tail -n 60 "$log.txt"
  exit 1
fi
expected="bystanders-up sim-up cli-identify cli-waveform-full-range cli-recall-txt cli-recall-xls cli-meter cli-trend
  udev-instrument-tagged udev-other-vendor-untagged window-first-start window-link window-samples window-unplug-told
  window-unplug-state window-unplug-beep window-unplug-idle window-relink window-samples-again storm-waveforms
  storm-late-answer storm-no-answer fault-garbage fault-twice fault-overlong serial-first-start serial-link bystanders-never-opened"
for name in $expected; do
  if ! grep -q "^VM-CHECK $name ok\$" "$log.txt"; then
    echo "FAIL: $name: $(grep "^VM-CHECK $name " "$log.txt" || echo 'no verdict')"
    status=1
  fi
done
if grep -q '^VM-CHECK .* FAIL' "$log.txt"; then status=1; fi
for f in r.txt r.xls; do
  want=$(md5sum < "$work/host/$f" | cut -d' ' -f1)
  got=$(grep "^VM-FILE $f " "$log.txt" | cut -d' ' -f3)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $f through hidraw differs from the in-process recall ($got, want $want)"
    status=1
  fi
done
if [ $status = 0 ]; then echo "all VM checks passed"; else echo "console: $log.txt"; fi
exit $status

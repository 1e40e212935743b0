# The scenario inside the guest, over the kernel's hidraw driver. Prints one line
# "VM-CHECK <name> ok|FAIL <why>" per check, and "VM-FILE <name> <md5>" for files the
# host compares with its own.
cd /tmp
ok() { echo "VM-CHECK $1 ok"; }
fail() { n=$1; shift; echo "VM-CHECK $n FAIL $*"; }
verdict() { n=$1 rc=$2; shift 2; if [ "$rc" = 0 ]; then ok "$n"; else fail "$n" "$@"; fi; }

# Waits (up to 10 s) for a first line in FILE matching PATTERN and prints it.
first_line() {
  i=0
  while [ $i -lt 100 ]; do
    l=$(grep -m1 "$2" "$1" 2>/dev/null) && { echo "$l"; return 0; }
    sleep 0.1; i=$((i + 1))
  done
  return 1
}

# Two HID devices that are not the instrument, present all along.
mkfifo by.in
vm_probe bystanders < by.in > by.out 2>&1 &
exec 4> by.in
other=$(first_line by.out '^other-vendor ' | cut -d' ' -f2)
numbered=$(first_line by.out '^numbered ' | cut -d' ' -f2)
[ -n "$other" ] && [ -n "$numbered" ]; verdict bystanders-up $? "$(cat by.out)"

# The instrument for the command-line companion.
mkfifo sim.in
rovozo-sim --uhid --product-id E001 --records 17000 --samples full --fast-logging < sim.in > sim.out 2>&1 &
exec 5> sim.in
node=$(first_line sim.out '^/dev/hidraw')
[ -n "$node" ]; verdict sim-up $? "$(cat sim.out)"

out=$(rovozo-cli --usb identify 2>&1); rc=$?
[ $rc = 0 ] && echo "$out" | grep -q '^model=R7710' && echo "$out" | grep -q '^link=USB(HID)$'
verdict cli-identify $? "rc $rc: $out"

# Records whose samples sweep every byte value a USB record carries (all but ETX).
out=$(rovozo-cli --usb waveform --count 4 --out w.csv 2>&1); rc=$?
values=$(awk -F, 'NR > 1 { v[$4] = 1; v[$7] = 1 } END { n = 0; for (k in v) n++; print n, (3 in v) ? "etx" : "-" }' w.csv)
points=$(($(wc -l < w.csv) - 1))
[ $rc = 0 ] && [ "$values" = "255 -" ] && [ $points = 500 ]
verdict cli-waveform-full-range $? "rc $rc, $points points, distinct samples: $values; $out"

out=$(rovozo-cli --usb recall --out r.txt 2>&1); rc=$?
verdict cli-recall-txt $rc "rc $rc: $out"
out=$(rovozo-cli --usb recall --out r.xls 2>&1); rc=$?
verdict cli-recall-xls $rc "rc $rc: $out"
for f in r.txt r.xls; do [ -f $f ] && echo "VM-FILE $f $(md5sum < $f | cut -d' ' -f1) $(wc -l < $f)"; done

out=$(rovozo-cli --usb meter --duration 3 --interval 0.5 --out m.csv 2>&1); rc=$?
# One line per reading: the PC's time, then the reading with the DC volts range.
readings=$(grep -c -E '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+[^,]*,[^,]*[0-9],VDC(,|$)' m.csv)
[ $rc = 0 ] && [ "$readings" -ge 4 ]
verdict cli-meter $? "rc $rc, $readings readings: $(head -3 m.csv) $out"

out=$(rovozo-cli --usb trend --interval 0 --out t.trd 2>&1); rc=$?
lines=$(wc -l < t.trd)
[ $rc = 0 ] && [ "$lines" = 123 ] && [ "$(grep -c '^&H[0-9A-F][0-9A-F]' t.trd)" = 120 ]
verdict cli-trend $? "rc $rc, $lines lines: $out"

# The packaged udev rule, evaluated by udev on the kernel's own devices.
mkdir -p /usr/lib/udev/rules.d /etc/udev
tags() { udevadm test "/sys/class/hidraw/$(basename "$1")" 2>&1 | grep -E '^(CURRENT_)?TAGS=' | sort -u | tr '\n' ' '; }
t=$(tags "$node")
echo "$t" | grep -q ':uaccess:'; verdict udev-instrument-tagged $? "tags of $node: '$t'"
t=$(tags "$other")
! echo "$t" | grep -q 'uaccess'; verdict udev-other-vendor-untagged $? "tags of $other: '$t'"

echo quit >&5
exec 5>&-

vm_probe window 2>&1
vm_probe storm 2>&1
vm_probe faults 2>&1
# No USB instrument now: the first start searches the serial ports.
vm_probe serial 2>&1

# The bystanders were never opened by any of it.
exec 4>&-
opens=$(first_line by.out '^opens ')
[ "$opens" = "opens 0 0" ]; verdict bystanders-never-opened $? "other-vendor, numbered: $opens"

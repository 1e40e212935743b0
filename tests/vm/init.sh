#!/bin/busybox sh
# The guest's first process: mounts, loads the HID modules, runs the scenario and
# powers off. Everything it has to say goes to the serial console.
/bin/busybox mkdir -p /proc /sys /dev /tmp /run /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
export PATH=/opt/rovozo:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp
export XDG_CACHE_HOME=/tmp/cache XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen
export ROVOZO_SIM_BIN=/opt/rovozo/rovozo-sim
mkdir -p /tmp/cache /tmp/run && chmod 700 /tmp/run
for m in $(cat /modules.list); do
  insmod "/lib/modules/$m" || echo "VM-CHECK modules FAIL insmod $m"
done
echo "VM-BOOTED $(cut -d' ' -f1 /proc/uptime)"
sh /scenario.sh
echo "VM-DONE $(cut -d' ' -f1 /proc/uptime)"
poweroff -f

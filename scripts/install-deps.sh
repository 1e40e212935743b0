#!/usr/bin/env bash
# Installs the Debian 12 packages Rovozo needs to build, test and run; skips what is
# already installed and uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config dpkg-dev file
  qt6-base-dev qt6-serialport-dev libhidapi-dev libfreexl-dev libsimpleini-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-tidy
  xvfb xauth x11-utils imagemagick desktop-file-utils appstream lintian
  python3 python3-xlrd python3-xlwt poppler-utils
  sigrok-cli  # the tests' independent reader of session files, not needed to run
  dbus at-spi2-core python3-dbus python3-pyatspi gir1.2-atspi-2.0
  fonts-liberation2 fonts-dejavu-core
  qemu-system-x86 linux-image-amd64 busybox-static cpio udev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build and test packages are installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what is needed, builds Rovozo and runs every test, then a short smoke run
# of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

if [ "${ROVOZO_SKIP_FUZZ:-0}" != "1" ]; then
  ./fuzz/smoke.sh
fi

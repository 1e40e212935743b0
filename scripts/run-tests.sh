#!/usr/bin/env bash
# Installs what is needed, builds Rovozo and runs every test; then the whole suite
# once more under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target; clang-tidy runs over the first build. ROVOZO_SKIP_SANITIZE=1 /
# ROVOZO_SKIP_FUZZ=1 / ROVOZO_SKIP_TIDY=1 leave those out.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

if [ "${ROVOZO_SKIP_TIDY:-0}" != "1" ]; then
  echo "== clang-tidy"
  ROVOZO_TIDY_JOBS=$jobs ./scripts/clang-tidy.sh build
fi

if [ "${ROVOZO_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVOZO_SANITIZE=ON -DROVOZO_BENCH=OFF
  cmake --build build-asan -j"$jobs"
  (cd build-asan &&
   ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
   ctest --output-on-failure -j"$jobs" -E '^packaging_')
fi

if [ "${ROVOZO_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== Fuzz smoke run"
  ./fuzz/smoke.sh
fi

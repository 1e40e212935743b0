#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly (FUZZ_SECONDS,
# default 20 s). Fails when a target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DROVOZO_FUZZ=ON -DROVOZO_TESTS=OFF -DROVOZO_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all
mapfile -t targets < <(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
if [ ${#targets[@]} -eq 0 ]; then echo "No fuzz targets."; exit 0; fi
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="build-fuzz/corpus/$name"
  log="build-fuzz/$name.log"
  mkdir -p "$corpus"
  args=("$corpus")
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && args+=("$seeds")
  rc=0
  "$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build-fuzz/ "${args[@]}" >"$log" 2>&1 || rc=$?
  runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  if [ "$rc" -ne 0 ]; then
    echo "$name: FAULT after ${runs:-?} runs (exit $rc)"
    grep -E 'ERROR|SUMMARY' "$log" | head -5
    failed=1
  else
    echo "$name: ${runs:-?} runs in ${seconds}s, no findings"
  fi
done
exit $failed

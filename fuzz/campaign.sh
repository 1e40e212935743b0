#!/usr/bin/env bash
# A longer fuzzing campaign: every target (or those named) for SECONDS each (default
# 600), all in parallel, keeping each corpus in build-fuzz/corpus/<target> so that a
# later campaign goes on from there. Prints the executions and findings of each.
#
#   fuzz/campaign.sh [SECONDS] [TARGET...]     e.g. fuzz/campaign.sh 3600 fuzz_replies
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DROVOZO_FUZZ=ON -DROVOZO_TESTS=OFF -DROVOZO_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all >/dev/null
if [ $# -gt 0 ]; then
  targets=("${@/#/build-fuzz/fuzz/}")
else
  mapfile -t targets < <(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
fi
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  mkdir -p "build-fuzz/corpus/$name" "build-fuzz/findings/$name"
  args=("build-fuzz/corpus/$name")
  [ -d "fuzz/seeds/${name#fuzz_}" ] && args+=("fuzz/seeds/${name#fuzz_}")
  "$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build-fuzz/findings/$name/" "${args[@]}" >"build-fuzz/$name.campaign.log" 2>&1 &
  pids+=("$!")
done
status=0
for i in "${!targets[@]}"; do
  name=$(basename "${targets[$i]}")
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(grep -m1 'stat::number_of_executed_units' "build-fuzz/$name.campaign.log" | awk '{print $2}')
  findings=$(find "build-fuzz/findings/$name" -type f | wc -l)
  echo "$name: ${runs:-?} executions in ${seconds}s, findings: $findings (exit $rc)"
  [ "$rc" -eq 0 ] && [ "$findings" -eq 0 ] || status=1
done
exit $status

#!/usr/bin/env bash
# Builds Rovozo and runs it against the built-in virtual instrument: it links and
# samples by itself. With a display the window stays up until closed; without one it
# runs under Xvfb and saves a screenshot whose path it prints.
#
#   scripts/run-demo.sh [--view scope|logger|trend] [--ticks N] [--screenshot FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

view=scope
ticks=""
shot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --view) view="$2"; shift 2 ;;
    --ticks) ticks="$2"; shift 2 ;;
    --screenshot) shot="$2"; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "run-demo.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)" --target rovozo

# A fresh program folder, so the first start (USB search against the simulator and
# the INI file it writes) happens there and not in the tree.
folder="$(mktemp -d -t rovozo-demo.XXXXXX)"
trap 'rm -rf "$folder"' EXIT

args=(--simulate --demo --demo-view "$view" --folder "$folder")
[ -n "$ticks" ] && args+=(--demo-ticks "$ticks")

if [ -n "${DISPLAY:-}" ] && [ -z "$shot" ]; then
  build/src/rovozo "${args[@]}"
  exit $?
fi

if [ -z "$shot" ]; then
  mkdir -p screenshots/tmp
  shot="screenshots/tmp/demo-$view-$(date +%Y%m%d-%H%M%S).png"
fi
# The program quits once the picture is saved; the time limit only guards a demo
# that never gets its sampling ticks.
args+=(--screenshot "$shot")

if [ -n "${DISPLAY:-}" ]; then
  timeout 600 build/src/rovozo "${args[@]}"
else
  timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" build/src/rovozo "${args[@]}"
fi

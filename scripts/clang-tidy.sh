#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy, every warning an error) over the program's
# and the virtual instrument's sources and the tests, as compiled in BUILD_DIR (its
# compile_commands.json; build it first: sources that include their moc output need it).
# Generated sources are left out. Exits non-zero on any finding. ROVOZO_TIDY_JOBS: parallel runs.
#   scripts/clang-tidy.sh BUILD_DIR [FILE_REGEX]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [FILE_REGEX]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
files=${2:-"^$root/(src|sim|tests)/.*\\.cpp\$"}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: configure the build first" >&2
  exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$runner" -clang-tidy-binary "$tidy" -p "$build" -j "${ROVOZO_TIDY_JOBS:-$(nproc)}" -quiet "$files" \
  > "$build/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E "(warning|error):" | sort -u >&2 || true
  echo "clang-tidy found the above (whole output in $build/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: no findings"

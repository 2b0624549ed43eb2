#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the program's own .cpp files,
# two at a time, with the compile commands of an existing build folder
# (argument, default build; scripts/build.sh makes it). Fails on any finding.
# It takes about 15 minutes of processor time, most of it in Qt's headers, so
# scripts/test.sh does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
  echo "no $commands: build first (scripts/build.sh)" >&2
  exit 1
fi
source_dir="$(pwd -P)"
build_dir="$(cd "$build" && pwd -P)"
# The sources the build compiles, less the ones it generates (moc, rcc).
grep -o '"file": "[^"]*"' "$commands" | sed 's/^"file": "//; s/"$//' | sort -u |
  grep "^$source_dir/" | grep -v "^$build_dir/" |
  tr '\n' '\0' | xargs -0 -P 2 -n 1 clang-tidy -p "$build_dir" --quiet 2>&1 |
  { grep -v '^[0-9]* warnings\( and [0-9]* errors\?\)\? generated\.$' || true; }

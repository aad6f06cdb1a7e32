#!/usr/bin/env bash
# Configures build/ with Ninja in Release (again when it was configured otherwise)
# and builds everything: the program folder build/bin/, the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KORVANE_JOBS:-$(nproc)}"
if [ ! -f build/build.ninja ] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt 2>/dev/null; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "$jobs"

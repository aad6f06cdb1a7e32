#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds KorvaneX7 and runs the whole test suite
# through ctest. Arguments go to ctest (./test.sh -R platform).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
cd build
jobs="${KORVANE_JOBS:-$(nproc)}"
# Tests run offscreen; the few that need a real X server get a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@"
fi
exec ctest --output-on-failure -j "$jobs" "$@"

#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds KorvaneX7 in Release and starts it.
# Arguments go to the program: ./run.sh DEBUG, ./run.sh /MIS5:1
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: KorvaneX7 runs on a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bin/KorvaneX7 "$@"
fi
exec ./build/bin/KorvaneX7 "$@"

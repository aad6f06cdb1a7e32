#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds KorvaneX7 in Release and starts it.
# Arguments are passed to the program: ./run.sh DEBUG, ./run.sh /MIS5:1
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
exec ./build/bin/KorvaneX7 "$@"

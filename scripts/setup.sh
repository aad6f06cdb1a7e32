#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need
# (python3: the pictures' generator check; python3-fonttools: the icon font's
# generator and its check; tzdata: the time-zone cases of the log's
# date and time text; locales: the cases of numbers under a German user's decimal
# comma; libxcb1-dev and libxcb-shm0-dev: the plots shown on X11 straight from
# memory shared with the server, and the small window manager of the tests that
# minimise and restore windows on a private X server).
# As root the missing ones are installed; otherwise the one apt-get line to run
# is printed and the script fails. Quick when everything is there: one dpkg query.
set -euo pipefail
PACKAGES=(build-essential cmake ninja-build pkg-config
          qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev
          libbenchmark-dev libfftw3-dev
          xvfb xauth python3 python3-fonttools tzdata locales
          fonts-liberation fonts-comic-neue fonts-dejavu-core)

installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qx "$p install ok installed" <<<"$installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the program need.
# Does nothing when every one of them is already present.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  tcl8.6-dev tk8.6-dev tkdnd
  nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  ffmpeg
  xvfb xauth x11-utils xdotool libx11-dev
  fonts-wqy-microhei locales
  imagemagick
  clang-format clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

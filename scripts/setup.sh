#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the program need, then checks
# that every program the build, the tests, the benchmarks and the scripts start is there.
# Does nothing when every one of them is already present.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  tcl8.6-dev tk8.6-dev tk tkdnd
  nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  ffmpeg
  xvfb xauth xdotool libx11-dev
  fonts-wqy-microhei locales
  imagemagick librsvg2-bin
  desktop-file-utils appstream x11-utils x11-xserver-utils
  clang-format clang libclang-rt-14-dev
)

# Each program that the project's own files start, with the package that brings it. A package
# installed for its headers or libraries alone is not enough: a test that starts the program fails
# on a machine that has the headers only.
commands=(
  "cmake cmake" "ctest cmake" "make make" "c++ build-essential" "pkg-config pkg-config"
  "wish tk"
  "ffmpeg ffmpeg"
  "xvfb-run xvfb" "Xvfb xvfb" "xauth xauth" "xdotool xdotool"
  "localedef locales"
  "import imagemagick" "rsvg-convert librsvg2-bin"
  "desktop-file-validate desktop-file-utils" "appstreamcli appstream" "xprop x11-utils"
  "xrdb x11-xserver-utils"
  "clang-format clang-format" "clang++ clang"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

absent=()
for entry in "${commands[@]}"; do
  read -r cmd package <<<"$entry"
  command -v "$cmd" >/dev/null 2>&1 || absent+=("$cmd (package $package)")
done
if [ ${#absent[@]} -gt 0 ]; then
  printf 'setup: still missing after the install: %s\n' "${absent[@]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the program need, then checks
# that every program the build, the tests, the benchmarks and the scripts start is there.
# Does nothing when every one of them is already present.
#   setup.sh           what the Linux program, its tests and benchmarks need
#   setup.sh windows   that, and what the Windows cross-build, its tests under Wine and its
#                      installer need
#   setup.sh linux-release
#                      that, and what the one-file Linux program and its tests on fresh
#                      systems need, arm64's under qemu-user
#   setup.sh format   that, and clang-format (make format, make format-check)
#   setup.sh fuzz     that, and clang with its fuzzing runtime (make fuzz)
#   setup.sh file-managers
#                      that, and the file managers the drag test drives (GNOME Files, Dolphin,
#                      Thunar, Caja, Nemo, PCManFM, PCManFM-Qt, Xfe), with a window manager, a
#                      session bus and the accessibility bus that tells their views' items
#   setup.sh wayland   that, and the Wayland compositors the drag test runs them on (sway,
#                      GNOME's mutter and KDE's KWin, with XWayland), their screenshots (grim;
#                      mutter's screen cast through PipeWire), and Qt's Wayland platform
# (several may be named: setup.sh windows linux-release file-managers)
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  tcl8.6-dev tk8.6-dev tk tkdnd
  nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  ffmpeg
  x264 mkvtoolnix gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly
  xvfb xauth xdotool libx11-dev
  fonts-wqy-microhei locales
  imagemagick librsvg2-bin
  desktop-file-utils appstream x11-utils x11-xserver-utils
  libc-l10n
  libatk-bridge2.0-dev libglib2.0-dev
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi python3-gi orca
)

# Each program that the project's own files start, with the package that brings it. A package
# installed for its headers or libraries alone is not enough: a test that starts the program fails
# on a machine that has the headers only.
commands=(
  "cmake cmake" "ctest cmake" "make make" "c++ build-essential" "pkg-config pkg-config"
  "wish tk"
  "ffmpeg ffmpeg"
  "x264 x264" "mkvmerge mkvtoolnix" "gst-launch-1.0 gstreamer1.0-tools"
  "Xvfb xvfb" "xauth xauth" "xdotool xdotool"
  "localedef locales"
  "import imagemagick" "rsvg-convert librsvg2-bin"
  "desktop-file-validate desktop-file-utils" "appstreamcli appstream" "xprop x11-utils"
  "xrdb x11-xserver-utils"
  "dbus-run-session dbus-bin" "dbus-daemon dbus-daemon" "dbus-send dbus-bin" "orca orca"
)

wants() { grep -q -x -F "$1" <<<"$(printf '%s\n' "${@:2}")"; }
if wants linux-release "$@"; then
  packages+=(libx11-dev libxft-dev libfontconfig-dev libfreetype-dev zlib1g-dev libxext-dev
    xz-utils dpkg-dev binutils debootstrap qemu-user-static)
  commands+=("readelf binutils" "xz xz-utils" "dpkg-deb dpkg" "debootstrap debootstrap"
    "qemu-aarch64-static qemu-user-static")
fi
if wants format "$@"; then
  packages+=(clang-format)
  commands+=("clang-format clang-format")
fi
if wants fuzz "$@"; then
  packages+=(clang libclang-rt-dev)
  commands+=("clang++ clang")
fi
if wants file-managers "$@" || wants wayland "$@"; then
  packages+=(nautilus dolphin thunar caja nemo pcmanfm pcmanfm-qt xfe openbox dbus-x11 at-spi2-core
    libatk-adaptor libgail-common python3-pyatspi python3-tk)
  commands+=("nautilus nautilus" "dolphin dolphin" "thunar thunar" "caja caja" "nemo nemo"
    "pcmanfm pcmanfm" "pcmanfm-qt pcmanfm-qt" "xfe xfe" "openbox openbox"
    "dbus-run-session dbus-bin" "setpriv util-linux")
fi
if wants wayland "$@"; then
  packages+=(sway xwayland grim qtwayland5 mutter pipewire wireplumber gstreamer1.0-pipewire
    python3-dbus python3-gi kwin-wayland)
  commands+=("sway sway" "Xwayland xwayland" "grim grim" "swaymsg sway" "mutter mutter"
    "pipewire pipewire" "wireplumber wireplumber" "kwin_wayland kwin-wayland")
fi
if wants windows "$@"; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev icoutils xz-utils nsis zip p7zip-full)
  commands+=(
    "x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix" "wine wine" "wineserver wine"
    "dpkg-source dpkg-dev" "icotool icoutils" "xz xz-utils" "makensis nsis" "zip zip" "7z p7zip-full"
  )
fi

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

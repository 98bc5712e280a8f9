#!/usr/bin/env bash
# The downloadable Linux program as a new user meets it, on a freshly bootstrapped minimal Debian
# of the given release that has only the libraries the program needs, a CJK font and ffmpeg (no
# Tcl, no Tk, no tkdnd): the tarball unpacked into a folder whose path holds Chinese and spaces,
# the program started there in a chroot, on an X server of the run's own; then, from outside on
# the same X server (tests/release/drive_linux_release.tcl, with a real XDND drag source), its
# window's texts, a typed merge and a dropped one holding exactly the inputs' packets, a dropped
# folder remembered beside the program; and the menu entry its script adds, validated, naming the
# unpacked program, and taken away again.
#   test-linux-release.sh VERSION TARBALL   (VERSION 13 or 12; needs root or sudo)
#   test-linux-release.sh --bootstrap VERSION
#                                           only makes the cached base, when it is missing
# The bootstrapped base is kept in the cache outside the checkout, one for each release and list
# of packages, and copied for each run.
set -euo pipefail
bootstrap_only=no
if [ "${1:-}" = --bootstrap ]; then
  bootstrap_only=yes
  shift
fi
release=${1:?usage: test-linux-release.sh [--bootstrap] VERSION TARBALL}
[ "$bootstrap_only" = yes ] || tarball=$(realpath "${2:?usage: test-linux-release.sh VERSION TARBALL}")
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/.." && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
if [ "$(id -u)" -ne 0 ]; then
  exec sudo VANTREL_CACHE="$vantrel_cache" --preserve-env=VANTREL_DEBIAN_MIRROR bash "$0" "$@"
fi
# An X server of the run's own, with an authority file, so that Tk's send is allowed.
if [ "$bootstrap_only" = no ] && [ -z "${VANTREL_PRIVATE_DISPLAY:-}" ]; then
  VANTREL_PRIVATE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$0" "$@"
fi
codename=$(bash "$here/apt-sources.sh" codename "$release")
mirror=${VANTREL_DEBIAN_MIRROR:-$(bash "$here/apt-sources.sh" archive)}

# What the program needs of the system, a font with Chinese, and the FFmpeg it runs.
runtime=(libx11-6 libxft2 libxext6 libxrender1 libfontconfig1 libfreetype6 zlib1g
  fonts-wqy-microhei ffmpeg)
key=$(printf '%s\n' "$codename" "${runtime[@]}" | sha256sum | cut -c1-16)
work=$vantrel_cache/fresh-release/debian-$release
base=$work/base-$key
root=$work/root
mkdir -p "$work"

mounts_under() {
  findmnt -rn -o TARGET | awk -v top="$1" '$0 == top || index($0, top "/") == 1' | sort -r
}
remove_root() {
  local target
  [ -e "$root" ] || return 0
  while read -r target; do [ -n "$target" ] && umount -l "$target" || true; done < <(mounts_under "$root")
  [ -z "$(mounts_under "$root")" ] || { echo "test-linux-release: $root is still mounted" >&2; return 1; }
  rm -rf --one-file-system "$root"
}
program_pid=
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  remove_root
}

if [ ! -f "$base/.complete" ]; then
  rm -rf --one-file-system "$base.new" "$base"
  echo "== Bootstrapping a minimal Debian $release ($codename) with the program's libraries and ffmpeg"
  start=$SECONDS
  debootstrap --variant=minbase --include="$(IFS=,; echo "${runtime[*]}")" "$codename" "$base.new" \
    "$mirror" >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
  touch "$base.new/.complete"
  mv "$base.new" "$base"
  echo "   done in $((SECONDS - start)) s"
fi
[ "$bootstrap_only" = no ] || exit 0
trap finish EXIT
remove_root
# Nothing of Tcl, Tk or tkdnd is on the system the program runs on.
if chroot "$base" dpkg-query -W -f='${Package}\n' | grep -E '^(tcl|tk|libtcl|libtk|tkdnd)'; then
  echo "test-linux-release: the fresh system has Tcl/Tk installed" >&2
  exit 1
fi

cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp "$XAUTHORITY" "$root/root/.Xauthority"

# The download, unpacked as a user would, and a pair to merge.
folder="/home/用户/下载 文件"
mkdir -p "$root$folder"
tar -C "$root$folder" -xJf "$tarball"
program=$folder/vantrel
media="/media/测试 素材"
mkdir -p "$root$media/输出 目录" "$root$media/拖入 目录"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=2" -c:a aac "$root$media/音频 1.m4a"
ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4 \
  "$root$media/视频 1.mp4"
g++ -O1 -o "$work/xdnd_source" "$root_dir/tests/fakes/xdnd_source.cpp" -lX11

echo "== the program on the fresh Debian $release"
# A Chinese user's locale (the minimal system has no locale data: the program reads the name).
chroot "$root" /usr/bin/env -i HOME=/root DISPLAY="$DISPLAY" XAUTHORITY=/root/.Xauthority \
  LANG=zh_CN.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin "$program/vantrel_gui" >"$work/program.log" 2>&1 &
program_pid=$!
code=0
wish "$root_dir/tests/release/drive_linux_release.tcl" "$root" "$program" "$media" \
  "$work/xdnd_source" "$work/window-debian-$release.png" || code=$?
wait "$program_pid" || { echo "test-linux-release: the program ended with $?" >&2; code=1; }
program_pid=
cat "$work/program.log"
[ "$code" -eq 0 ] || { echo "test-linux-release: $code checks failed on Debian $release" >&2; exit 1; }

echo "== the menu entry"
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin sh "$program/install-menu-entry.sh"
entry=$root/root/.local/share/applications/org.vantrel.Vantrel.desktop
icon=$root/root/.local/share/icons/hicolor/scalable/apps/org.vantrel.Vantrel.svg
desktop-file-validate "$entry"
grep -q -x -F "Exec=\"$program/vantrel_gui\"" "$entry" ||
  { grep Exec "$entry" >&2; echo "test-linux-release: the entry names another program" >&2; exit 1; }
[ -s "$icon" ] || { echo "test-linux-release: no icon" >&2; exit 1; }
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin sh "$program/install-menu-entry.sh" --remove
[ ! -e "$entry" ] && [ ! -e "$icon" ] || { echo "test-linux-release: --remove left the entry" >&2; exit 1; }
echo "== the Linux release passed on the fresh Debian $release"

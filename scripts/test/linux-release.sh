#!/usr/bin/env bash
# The downloadable Linux program as a new user meets it, on a freshly bootstrapped minimal Debian
# of the given release that has only the libraries the program needs and a CJK font, and git and
# make (no ffmpeg, no Tcl, no Tk, no tkdnd): the tarball unpacked into a folder whose path holds Chinese and spaces,
# the program started there in a chroot, on an X server of the run's own, with /tmp a tmpfs that
# allows no executing, TMPDIR a folder every user may write and, where the kernel has the setting,
# executable memory files refused (vm.memfd_noexec = 2, in a process namespace of its own); then, from outside on the same X
# server (tests/release/drive_linux_release.tcl, with a real XDND drag source), its window's
# texts, a typed merge and a dropped one holding exactly the inputs' packets (made by the ffmpeg
# the tarball carries, or with --ffmpeg-on-path by an ffmpeg on PATH, which comes first), a dropped folder
# remembered beside the program, nothing made in TMPDIR; and the menu entry its script adds,
# validated, naming the unpacked program, and taken away again.
#   linux-release.sh VERSION[/arm64] TARBALL [--ffmpeg-on-path]
#                                      (VERSION 13, 12 or 11; /arm64 runs the arm64 tarball on an
#                                      arm64 system, under qemu-user; needs root or sudo)
#   linux-release.sh --bootstrap VERSION
#                                      only makes the cached base, when it is missing
set -euo pipefail
bootstrap_only=no
if [ "${1:-}" = --bootstrap ]; then
  bootstrap_only=yes
  shift
fi
release=${1:?usage: linux-release.sh [--bootstrap] VERSION TARBALL}
[ "$bootstrap_only" = yes ] || tarball=$(realpath "${2:?usage: linux-release.sh VERSION TARBALL}")
on_path=no
[ "${3:-}" != --ffmpeg-on-path ] || on_path=yes
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common apt cache root fresh display; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
[ "$bootstrap_only" = yes ] || private_display "$0" "$@"

# What the program needs of the system and a font with Chinese (and, on this machine's
# architecture, git and make, for the fresh systems of `make test`, which share the base).
if [[ $release == */* ]]; then
  base=$(fresh_base "$release" "${fresh_program_packages[@]}")
else
  base=$(fresh_base "$release" "${fresh_packages[@]}")
fi
[ "$bootstrap_only" = no ] || exit 0
work=$vantrel_cache/fresh-release/debian-${release//\//-}
root=$work/root
mkdir -p "$work"
program_pid=
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  fresh_remove "$root"
}
trap finish EXIT
# Nothing of Tcl, Tk or tkdnd is on the system the program runs on.
if as_root chroot "$base" dpkg-query -W -f='${Package}\n' | grep -E '^(tcl|tk|libtcl|libtk|tkdnd)'; then
  echo "linux-release: the fresh system has Tcl/Tk installed" >&2
  exit 1
fi
# The system is of the architecture asked for, and so is the program unpacked on it.
arch=amd64 machine=X86-64
[[ $release != */arm64 ]] || arch=arm64 machine=AArch64
[ "$(as_root chroot "$base" dpkg --print-architecture)" = "$arch" ] ||
  { echo "linux-release: the fresh system is not $arch" >&2; exit 1; }
# Nor any ffmpeg: the merges are the carried one's.
if as_root chroot "$base" sh -c 'command -v ffmpeg'; then
  echo "linux-release: the fresh system has an ffmpeg" >&2
  exit 1
fi

fresh_root "$base" "$root"
# A temporary folder that allows no executing, a hardening many systems have, and within it a
# folder that every user may write, named by TMPDIR.
as_root mount -t tmpfs -o noexec,nosuid,nodev,mode=1777 tmpfs "$root/tmp"
as_root mkdir -m 1777 "$root/tmp/shared" "$root/tmp/.X11-unix"
as_root mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
as_root cp "$XAUTHORITY" "$root/root/.Xauthority"

# The download, unpacked as a user would, and a pair to merge.
folder="/home/用户/下载 文件"
media="/media/测试 素材"
as_root mkdir -p "$root$folder" "$root$media/输出 目录" "$root$media/拖入 目录"
as_root tar -C "$root$folder" -xJf "$tarball"
program=$folder/vantrel
for file in vantrel_gui ffmpeg; do
  grep -q "Machine:.*$machine" <<<"$(readelf -h "$root$program/$file")" ||
    { echo "linux-release: $file is not a program for $arch" >&2; exit 1; }
done
if [ "$on_path" = yes ]; then
  # An ffmpeg on PATH: one that notes each run and then is the carried program.
  printf '#!/bin/sh\necho "$*" >>/var/log/ffmpeg-on-path.log\nexec "%s/ffmpeg" "$@"\n' "$program" |
    as_root tee "$root/usr/local/bin/ffmpeg" >/dev/null
  as_root chmod 755 "$root/usr/local/bin/ffmpeg"
fi
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=2" -c:a aac "$work/音频 1.m4a"
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v mpeg4 "$work/视频 1.mp4"
as_root mv "$work/音频 1.m4a" "$work/视频 1.mp4" "$root$media/"
g++ -O1 -o "$work/xdnd_source" "$vantrel_root/tests/fakes/xdnd_source.cpp" -lX11

echo "== the program on the fresh Debian $release"
# In a process namespace whose kernel refuses executable memory files (vm.memfd_noexec = 2, Linux
# 6.3 and later), where the carried tkdnd still loads from memory.
noexec=(unshare --pid --fork --kill-child sh -c 'echo 2 >/proc/sys/vm/memfd_noexec && exec "$@"' sh)
if [ ! -e /proc/sys/vm/memfd_noexec ]; then
  echo "this kernel ($(uname -r)) has no vm.memfd_noexec: the program runs without it"
  noexec=()
fi
# A Chinese user's locale (the minimal system has no locale data: the program reads the name).
as_root "${noexec[@]}" chroot "$root" /usr/bin/env -i HOME=/root DISPLAY="$DISPLAY" \
  XAUTHORITY=/root/.Xauthority LANG=zh_CN.UTF-8 TMPDIR=/tmp/shared \
  PATH=/usr/local/bin:/usr/bin:/bin "$program/vantrel_gui" >"$work/program.log" 2>&1 &
program_pid=$!
code=0
wish "$vantrel_root/tests/release/drive_linux_release.tcl" "$root" "$program" "$media" \
  "$work/xdnd_source" "$work/window-debian-${release//\//-}.png" || code=$?
wait "$program_pid" || { echo "linux-release: the program ended with $?" >&2; code=1; }
program_pid=
cat "$work/program.log"
if [ -n "$(ls -A "$root/tmp/shared")" ]; then
  echo "linux-release: the program made files in TMPDIR:" >&2
  ls -la "$root/tmp/shared" >&2
  code=1
fi
if [ "$on_path" = yes ]; then
  # Both merges ran the ffmpeg on PATH.
  runs=$(as_root cat "$root/var/log/ffmpeg-on-path.log" 2>/dev/null | grep -c -- '-vcodec copy' || true)
  echo "the ffmpeg on PATH ran for $runs merges"
  [ "$runs" -ge 2 ] || { echo "linux-release: the merges did not run the ffmpeg on PATH" >&2; code=1; }
fi
[ "$code" -eq 0 ] || { echo "linux-release: $code checks failed on Debian $release" >&2; exit 1; }

echo "== the menu entry"
as_root chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin sh "$program/install-menu-entry.sh"
entry=$root/root/.local/share/applications/org.vantrel.Vantrel.Download.desktop
icon=$root/root/.local/share/icons/hicolor/scalable/apps/org.vantrel.Vantrel.Download.svg
desktop-file-validate "$entry"
grep -q -x -F "Exec=\"$program/vantrel_gui\"" "$entry" ||
  { grep Exec "$entry" >&2; echo "linux-release: the entry names another program" >&2; exit 1; }
[ -s "$icon" ] || { echo "linux-release: no icon" >&2; exit 1; }
as_root chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin sh "$program/install-menu-entry.sh" --remove
[ ! -e "$entry" ] && [ ! -e "$icon" ] || { echo "linux-release: --remove left the entry" >&2; exit 1; }
echo "== the Linux release passed on the fresh Debian $release"

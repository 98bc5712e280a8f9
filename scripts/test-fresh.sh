#!/usr/bin/env bash
# Runs `make test` as a new user would: in a minimal Debian system of the given release made with
# debootstrap (plus git and make), on a fresh clone of this repository's committed HEAD, as root
# in a chroot with /proc and /dev mounted. The bootstrapped base is kept in the cache outside the
# checkout, one for each release, and copied into the build folder for each run.
#
#   test-fresh.sh BUILD [VERSION]            run the check on Debian VERSION (13, the stable
#                                            release, unless told otherwise)
#   test-fresh.sh --unmount BUILD [VERSION]  only take down what an interrupted run left mounted
#
# Nothing is ever deleted through a mount: every mount under the root is taken down first (retried,
# then lazily), the script checks that none is left, and removes with rm --one-file-system.
set -euo pipefail

unmount_only=no
if [ "${1:-}" = "--unmount" ]; then
  unmount_only=yes
  shift
fi
build=${1:-build}
release=${2:-13}
codename=$(bash "$(dirname "$0")/apt-sources.sh" codename "$release")
# The archive this machine's own apt sources name, unless told otherwise.
mirror=${VANTREL_DEBIAN_MIRROR:-$(bash "$(dirname "$0")/apt-sources.sh" archive)}
repo=$(pwd)
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"

[ "$unmount_only" = yes ] && [ ! -d "$build/fresh/debian-$release" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  exec sudo VANTREL_CACHE="$vantrel_cache" --preserve-env=VANTREL_DEBIAN_MIRROR bash "$0" "$@"
fi

mkdir -p "$build/fresh/debian-$release" "$vantrel_cache/fresh/debian-$release"
work=$(cd "$build/fresh/debian-$release" && pwd)
base=$vantrel_cache/fresh/debian-$release/base-$codename
root=$work/root

# Mount points at or below $1, deepest first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v top="$1" '$0 == top || index($0, top "/") == 1' | sort -r
}

# Stops what still runs inside the root (a test's stray X server would keep /dev busy).
stop_processes_in() {
  local pid link
  for pid in /proc/[0-9]*; do
    link=$(readlink "$pid/root" 2>/dev/null) || continue
    if [ "$link" = "$1" ] || [ "${link#"$1"/}" != "$link" ]; then
      kill -KILL "${pid#/proc/}" 2>/dev/null || true
    fi
  done
}

unmount_all() {
  local top=$1 target try
  [ -d "$top" ] || return 0
  stop_processes_in "$top"
  for try in 1 2 3 4 5; do
    [ -z "$(mounts_under "$top")" ] && return 0
    while read -r target; do
      [ -n "$target" ] && umount "$target" 2>/dev/null || true
    done < <(mounts_under "$top")
    sleep 1
  done
  while read -r target; do
    [ -n "$target" ] && umount -l "$target" 2>/dev/null || true
  done < <(mounts_under "$top")
  [ -z "$(mounts_under "$top")" ]
}

remove_tree() {
  local top=$1
  [ -e "$top" ] || return 0
  if ! unmount_all "$top"; then
    echo "test-fresh: still mounted under $top, not deleting it:" >&2
    mounts_under "$top" >&2
    return 1
  fi
  rm -rf --one-file-system "$top"
}

if [ "$unmount_only" = yes ]; then
  for top in "$root" "$base.new"; do
    [ -d "$top" ] || continue
    unmount_all "$top" || { echo "test-fresh: still mounted under $top" >&2; exit 1; }
  done
  exit 0
fi

# What this script itself runs beyond the base system: the bootstrap, and git for the clone.
tools=()
command -v debootstrap >/dev/null || tools+=(debootstrap)
command -v git >/dev/null || tools+=(git)
if [ ${#tools[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${tools[@]}"
fi

trap 'remove_tree "$root"' EXIT
remove_tree "$root"

if [ ! -f "$base/.complete" ]; then
  remove_tree "$base.new"
  remove_tree "$base"
  echo "== Bootstrapping a minimal Debian $release ($codename) into $base"
  start=$SECONDS
  debootstrap --variant=minbase --include=git,make "$codename" "$base.new" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
  touch "$base.new/.complete"
  mv "$base.new" "$base"
  echo "   done in $((SECONDS - start)) s"
fi

echo "== Fresh root from the cached base"
cp -a "$base" "$root"
rm -f "$root/.complete"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"

echo "== Cloning $(git -C "$repo" rev-parse --short HEAD) into the fresh root"
git clone --quiet --no-hardlinks "$repo" "$root/root/vantrel"

echo "== make test on the fresh Debian $release"
start=$SECONDS
# A login's environment on a new machine: no locale set, no display.
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/sh -c 'cd /root/vantrel && make test'
echo "== make test passed on the fresh Debian $release in $((SECONDS - start)) s"

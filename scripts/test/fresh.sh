#!/usr/bin/env bash
# Runs `make test` as a new user would: in a minimal Debian system of the given release made with
# debootstrap (plus git and make, and the few libraries of the release's tests), on a fresh clone of this repository's committed HEAD, as root
# in a chroot with /proc and /dev mounted (lib/fresh.sh; the base is kept in the cache).
#
#   fresh.sh BUILD [VERSION]            run the check on Debian VERSION (13, the stable release,
#                                       unless told otherwise), in BUILD/fresh/debian-VERSION
#   fresh.sh --unmount BUILD [VERSION]  only take down what an interrupted run left mounted
set -euo pipefail
unmount_only=no
if [ "${1:-}" = "--unmount" ]; then
  unmount_only=yes
  shift
fi
build=${1:-build}
release=${2:-13}
repo=$(pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common apt cache root fresh; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
root=$(realpath -m "$build/fresh/debian-$release/root")

if [ "$unmount_only" = yes ]; then
  fresh_unmount_all "$root" || { echo "fresh: still mounted under $root" >&2; exit 1; }
  exit 0
fi

# What this script itself runs beyond the base system: the bootstrap, and git for the clone.
tools=()
command -v debootstrap >/dev/null || tools+=(debootstrap)
command -v git >/dev/null || tools+=(git)
if [ ${#tools[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${tools[@]}"
fi

# The base the release's tests use too (git and make among its packages).
base=$(fresh_base "$release" "${fresh_packages[@]}")
trap 'fresh_remove "$root"' EXIT
echo "== a fresh root from the cached base"
fresh_root "$base" "$root"

echo "== cloning $(git -C "$repo" rev-parse --short HEAD) into the fresh root"
clone=$(mktemp -d)
git clone --quiet --no-hardlinks "$repo" "$clone/vantrel"
as_root mv "$clone/vantrel" "$root/root/vantrel"
rmdir "$clone"

echo "== make test on the fresh Debian $release"
start=$SECONDS
# A login's environment on a new machine: no locale set, no display.
as_root chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/sh -c 'cd /root/vantrel && make test'
echo "== make test passed on the fresh Debian $release in $((SECONDS - start)) s"

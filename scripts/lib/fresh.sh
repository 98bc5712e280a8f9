# Sourced by the tests that run on a freshly bootstrapped minimal Debian, as a new user's machine:
# the base system is made once with debootstrap and kept in the cache; each run gets a copy of it
# with /proc and /dev mounted, entered with chroot. Needs lib/common.sh, lib/apt.sh, lib/cache.sh
# and lib/root.sh; mounting, bootstrapping and entering run as root (as_root).
#
#   fresh_base VERSION PACKAGE...
#       prints the cached base of Debian VERSION (a number) with those packages beyond the minimal
#       system, made when missing (from the archive the machine's apt sources name, or
#       VANTREL_DEBIAN_MIRROR)
#   fresh_root BASE ROOT
#       a fresh copy of BASE at ROOT (removed first), with /proc, /dev and the name server
#   fresh_remove ROOT
#       takes down everything mounted at or below ROOT, stops what still runs inside it, and then
#       removes it; never deletes through a mount: fails, leaving ROOT, when a mount stays
#   fresh_mounts_under DIR
#       the mount points at or below DIR, deepest first

fresh_mounts_under() {
  # findmnt writes a space and other such characters of a path as \x20 and the like.
  findmnt -rn -o TARGET | while IFS= read -r target; do printf '%b\n' "$target"; done |
    top=$1 awk '$0 == ENVIRON["top"] || index($0, ENVIRON["top"] "/") == 1' | sort -r
}

# Stops what still runs inside the root (a test's stray X server would keep /dev busy).
fresh_stop_processes_in() {
  local pid link
  for pid in /proc/[0-9]*; do
    link=$(readlink "$pid/root" 2>/dev/null) || continue
    if [ "$link" = "$1" ] || [ "${link#"$1"/}" != "$link" ]; then
      as_root kill -KILL "${pid#/proc/}" 2>/dev/null || true
    fi
  done
}

fresh_unmount_all() {
  local top=$1 target try
  [ -d "$top" ] || return 0
  fresh_stop_processes_in "$top"
  for try in 1 2 3 4 5; do
    [ -z "$(fresh_mounts_under "$top")" ] && return 0
    while read -r target; do
      [ -n "$target" ] && as_root umount "$target" 2>/dev/null || true
    done < <(fresh_mounts_under "$top")
    sleep 1
  done
  while read -r target; do
    [ -n "$target" ] && as_root umount -l "$target" 2>/dev/null || true
  done < <(fresh_mounts_under "$top")
  [ -z "$(fresh_mounts_under "$top")" ]
}

fresh_remove() {
  local top=$1
  [ -e "$top" ] || return 0
  if ! fresh_unmount_all "$top"; then
    echo "fresh: still mounted under $top, not deleting it:" >&2
    fresh_mounts_under "$top" >&2
    return 1
  fi
  as_root rm -rf --one-file-system "$top"
}

# debootstrap into the new entry's folder.
fresh_bootstrap() {
  local codename=$1 mirror=$2 packages=$3 into=$4
  echo "== bootstrapping a minimal Debian $codename${packages:+ with $packages}" >&2
  local start=$SECONDS
  as_root chmod 755 "$into"
  as_root debootstrap --variant=minbase ${packages:+--include="$packages"} "$codename" "$into" \
    "$mirror" >"$into.log" 2>&1 || { tail -n 30 "$into.log" >&2; rm -f "$into.log"; return 1; }
  rm -f "$into.log"
  echo "   done in $((SECONDS - start)) s" >&2
}

fresh_base() {
  local version=$1 codename mirror packages key base
  shift
  codename=$(apt_codename "$version")
  mirror=${VANTREL_DEBIAN_MIRROR:-$(apt_archive)}
  packages=$(IFS=,; echo "$*")
  key=$(printf '%s\n' "$codename" "$@" | cache_key)
  base=$vantrel_cache/fresh/debian-$version-$key
  cache_entry "$base" fresh_bootstrap "$codename" "$mirror" "$packages"
  echo "$base"
}

fresh_root() {
  local base=$1 root=$2
  fresh_remove "$root"
  mkdir -p "$(dirname "$root")"
  as_root cp -a "$base" "$root"
  as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
  as_root mount -t proc proc "$root/proc"
  as_root mount --bind /dev "$root/dev"
}

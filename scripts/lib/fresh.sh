# Sourced by the tests that run on a freshly bootstrapped minimal Debian, as a new user's machine:
# the base system is made once with debootstrap and kept in the cache; each run gets a copy of it
# with /proc and /dev mounted, entered with chroot. Needs lib/common.sh, lib/apt.sh, lib/cache.sh
# and lib/root.sh; mounting, bootstrapping and entering run as root (as_root).
#
#   fresh_base VERSION[/ARCH] PACKAGE...
#       prints the cached base of Debian VERSION (a number) for ARCH (this machine's, amd64, unless
#       named; another runs under qemu-user, fresh_binfmt) with those packages beyond the minimal
#       system, made when missing (from the archive the machine's apt sources name, or
#       VANTREL_DEBIAN_MIRROR); a PACKAGE:ARCH is installed by multiarch after the bootstrap
#   fresh_binfmt ARCH
#       lets this machine run ARCH's programs, in a root too: qemu-user-static's handler
#       registered with binfmt_misc (mounted first where it is not), its interpreter held open
#   fresh_root BASE ROOT
#       a fresh copy of BASE at ROOT (removed first), with /proc, /dev and the name server
#   fresh_remove ROOT
#       takes down everything mounted at or below ROOT, stops what still runs inside it, and then
#       removes it; never deletes through a mount: fails, leaving ROOT, when a mount stays
#   fresh_mounts_under DIR
#       the mount points at or below DIR, deepest first
#   fresh_packages, fresh_program_packages
#       the packages of the test systems' shared bases (those of this machine's architecture),
#       and of the systems that only run the downloaded program (another architecture's, under
#       qemu-user, where every package costs an emulated install)

# The packages of every fresh system beyond the minimal one, so that the release's tests and
# `make test` on a fresh system share one bootstrap per release: what the downloaded program needs
# of the system (X11, its font libraries, zlib) and a font with Chinese, and git and make for the
# clone that `make test` runs in. None of them is FFmpeg, Tcl, Tk or tkdnd.
fresh_program_packages=(libx11-6 libxft2 libxext6 libxrender1 libfontconfig1 libfreetype6 zlib1g
  fonts-wqy-microhei)
fresh_packages=("${fresh_program_packages[@]}" git make)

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

fresh_binfmt() {
  local arch=$1 name
  case $arch in
    arm64) name=qemu-aarch64 ;;
    *) echo "fresh: no handler for $arch" >&2; return 1 ;;
  esac
  [ -f "/usr/lib/binfmt.d/$name.conf" ] ||
    { echo "fresh: qemu-user-static is not installed (bash scripts/setup.sh linux-release)" >&2; return 1; }
  mountpoint -q /proc/sys/fs/binfmt_misc ||
    as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  # Debian's own registration, whose flag F opens the interpreter now, so that a root without
  # qemu in it runs the programs too.
  [ -e "/proc/sys/fs/binfmt_misc/$name" ] ||
    as_root sh -c 'cat "$1" >/proc/sys/fs/binfmt_misc/register' sh "/usr/lib/binfmt.d/$name.conf"
  grep -q -x enabled "/proc/sys/fs/binfmt_misc/$name" ||
    { echo "fresh: the handler $name is not enabled" >&2; return 1; }
  grep -q '^flags: .*F' "/proc/sys/fs/binfmt_misc/$name" ||
    { echo "fresh: the handler $name was registered without the flag F by another" >&2; return 1; }
}

# A system of another architecture that only runs a program: debootstrap's first stage, which
# downloads the packages and unpacks the essential ones, then every package unpacked as it is,
# dpkg's database as an install leaves it, the system's accounts from base-passwd's lists and the
# libraries' cache. The maintainer scripts of the second stage, which would run under qemu-user
# for minutes, change nothing that the program uses.
fresh_unpacked_system() {
  local codename=$1 mirror=$2 packages=$3 arch=$4 into=$5 deb
  as_root debootstrap --foreign --variant=minbase --arch="$arch" ${packages:+--include="$packages"} \
    "$codename" "$into" "$mirror" || return 1
  for deb in "$into"/var/cache/apt/archives/*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | as_root tar -C "$into" --keep-directory-symlink -xf - || return 1
    { dpkg-deb -f "$deb" | sed '1a Status: install ok installed'; echo; } >>"$into.status"
  done
  as_root cp "$into.status" "$into/var/lib/dpkg/status"
  rm -f "$into.status"
  for list in passwd group; do
    [ -e "$into/etc/$list" ] || as_root cp "$into/usr/share/base-passwd/$list.master" "$into/etc/$list"
  done
  # The first stage points /proc at this machine's, for the second: a folder, as a system has.
  as_root rm -f "$into/proc"
  as_root mkdir -p "$into/proc"
  as_root chroot "$into" /sbin/ldconfig
  as_root rm -rf "$into/debootstrap" "$into"/var/cache/apt/archives/*.deb
}

# debootstrap into the new entry's folder; then the packages of other architectures.
fresh_bootstrap() {
  local codename=$1 mirror=$2 packages=$3 arch=$4 into=${*: -1} foreign=("${@:5:$#-5}") arches
  echo "== bootstrapping a minimal Debian $codename ($arch)${packages:+ with $packages}" >&2
  local start=$SECONDS
  as_root chmod 755 "$into"
  if [ "$arch" != amd64 ]; then
    fresh_unpacked_system "$codename" "$mirror" "$packages" "$arch" "$into" >"$into.log" 2>&1 ||
      { tail -n 30 "$into.log" >&2; rm -f "$into.log"; return 1; }
  else
    as_root debootstrap --variant=minbase --arch="$arch" ${packages:+--include="$packages"} \
      "$codename" "$into" "$mirror" >"$into.log" 2>&1 || { tail -n 30 "$into.log" >&2; rm -f "$into.log"; return 1; }
  fi
  if [ ${#foreign[@]} -gt 0 ]; then
    echo "   and by multiarch: ${foreign[*]}" >&2
    mapfile -t arches < <(printf '%s\n' "${foreign[@]}" | sed 's/.*://' | sort -u)
    as_root cp /etc/resolv.conf "$into/etc/resolv.conf"
    as_root mount -t proc proc "$into/proc"
    { for a in "${arches[@]}"; do as_root chroot "$into" dpkg --add-architecture "$a"; done &&
      as_root chroot "$into" apt-get update &&
      as_root chroot "$into" env DEBIAN_FRONTEND=noninteractive apt-get install -y \
        --no-install-recommends "${foreign[@]}" &&
      as_root chroot "$into" apt-get clean; } >"$into.log" 2>&1 ||
      { as_root umount "$into/proc"; tail -n 30 "$into.log" >&2; rm -f "$into.log"; return 1; }
    as_root umount "$into/proc"
    as_root rm -rf "$into/var/lib/apt/lists"
    as_root mkdir -p "$into/var/lib/apt/lists/partial"
  fi
  rm -f "$into.log"
  echo "   done in $((SECONDS - start)) s" >&2
}

fresh_base() {
  local version=${1%/*} arch=amd64 codename mirror packages key base name native=() foreign=() p
  [[ $1 != */* ]] || arch=${1#*/}
  shift
  for p in "$@"; do
    if [[ $p == *:* ]]; then foreign+=("$p"); else native+=("$p"); fi
  done
  codename=$(apt_codename "$version")
  mirror=${VANTREL_DEBIAN_MIRROR:-$(apt_archive)}
  packages=$(IFS=,; echo "${native[*]}")
  name=debian-$version
  # This machine's own architecture keeps the name and the key it always had.
  [ "$arch" = amd64 ] || { name=$name-$arch; fresh_binfmt "$arch"; }
  key=$( { printf '%s\n' "$codename" "$@"; [ "$arch" = amd64 ] || echo "arch $arch, unpacked, /proc a folder"; } | cache_key)
  base=$vantrel_cache/fresh/$name-$key
  # A bootstrap that was killed or failed left root's files, and perhaps its mounts: taken down
  # and removed as root.
  cache_entry_remove=fresh_remove cache_entry "$base" fresh_bootstrap "$codename" "$mirror" \
    "$packages" "$arch" "${foreign[@]}"
  echo "$base"
}

fresh_root() {
  local base=$1 root=$2
  fresh_remove "$root"
  mkdir -p "$(dirname "$root")"
  as_root cp -a "$base" "$root"
  as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
  as_root mount -t proc proc "$root/proc"
  # The machine's own /dev, read-only here: its devices still open for writing, but nothing in
  # it can be removed through the root, even by a removal of the root that finds this mount still
  # up (a run killed before it took its mounts down).
  as_root mount --bind /dev "$root/dev"
  as_root mount -o remount,bind,ro "$root/dev"
}

#!/usr/bin/env bash
# Builds the releases a second time, as another machine would, and compares them with the first
# builds byte for byte. The second build varies what users' machines vary: it is made from a clone
# of the same commit in another folder (with a space in its path), with another home folder and
# user name, another host name (in a UTS namespace of its own), another locale, umask 077 and
# another number of jobs, at a later time. (The builds set TZ=UTC and LC_ALL=C themselves, so the
# time zone and the locale they are given change nothing; that is what they are for.)
#   reproducible.sh [--full | --full-if-unproven] BUILD_WIN BUILD_LINUX
# BUILD_WIN and BUILD_LINUX hold the first builds, brought up to date with the checkout first.
# Without --full the second build takes Tcl/Tk, FFmpeg and tkdnd from the cache the first build
# used: those cache entries are not built again, so whatever the two builds take whole from them
# proves nothing, and the comparison says which files those are. With --full the second build has
# a cache of its own and builds everything again. With --full-if-unproven it does so only when
# one of the third-party builds that the first builds took from the cache (Tcl/Tk, FFmpeg and
# tkdnd for each target, named by their cache entries, which their keys name) is not listed in
# deps/rebuilt.list: the entries that a full rebuild has shown to give the same bytes. A full
# rebuild that passes names the entries it proved, for the list.
# Compared: every file that the first builds' SHA256SUMS list, and every file inside each of them
# (the zip, the tarballs and the installer, unpacked). The comparison fails when there is nothing
# to compare. Where files differ, diffoscope (when installed) shows how, and the second build is
# kept for a look.
set -euo pipefail
full=0
case ${1:-} in
  --full) full=1 && shift ;;
  --full-if-unproven) full=unproven && shift ;;
esac
first=${1:-build-win}
first_linux=${2:-build-linux}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$here/lib/common.sh"
# shellcheck source=scripts/lib/cache.sh
. "$here/lib/cache.sh"
if [ "$(tree_changes)" != 0 ]; then
  echo "reproducible: the checkout has changes that are not committed; a release is built" \
    "from a commit" >&2
  exit 1
fi
windows_tests=OFF
grep -q '^VANTREL_TESTS:BOOL=ON' "$first/CMakeCache.txt" 2>/dev/null && windows_tests=ON
bash "$here/release/windows.sh" "$first" "$windows_tests" >/dev/null
bash "$here/release/linux.sh" "$first_linux" >/dev/null
first=$(cd "$first" && pwd)
first_linux=$(cd "$first_linux" && pwd)
# The third-party builds the first builds took from the cache, as deps/rebuilt.list names them.
mapfile -t third_party < <(cache_third_party "$vantrel_cache" \
  "$first/cache-entries.txt" "$first_linux/cache-entries.txt")
[ ${#third_party[@]} -gt 0 ] || { echo "reproducible: the first builds took no third-party build from the cache" >&2; exit 1; }
if [ "$full" = unproven ]; then
  full=0
  mapfile -t unproven < <(printf '%s\n' "${third_party[@]}" | cache_unproven "$here/deps/rebuilt.list")
  if [ ${#unproven[@]} -gt 0 ]; then
    echo "== third-party builds that no full rebuild has shown to give the same bytes:"
    printf '  %s\n' "${unproven[@]}"
    full=1
  else
    echo "== every third-party build is one a full rebuild has proved (deps/rebuilt.list)"
  fi
fi

second=$(mktemp -d "${TMPDIR:-/tmp}/vantrel rebuild.XXXXXX")
git clone -q --no-local "$vantrel_root" "$second/source 2"
git -C "$second/source 2" checkout -q "$(git -C "$vantrel_root" rev-parse HEAD)"
mkdir -p "$second/home 2"
# Tcl's and FFmpeg's configure scripts take no spaces in the cache's path.
cache=$vantrel_cache
if [ "$full" = 1 ]; then
  cache=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-cache.XXXXXX")
fi
jobs=$(( vantrel_jobs > 2 ? vantrel_jobs / 2 : vantrel_jobs + 1 ))
host=vantrel-rebuild-$RANDOM
# The host name is the namespace's own; without root, a user namespace gives the right to set it.
uts=(unshare --uts)
[ "$(id -u)" -eq 0 ] || uts=(unshare --uts --map-root-user)
"${uts[@]}" true 2>/dev/null ||
  { echo "reproducible: no UTS namespace can be made here (unshare), so the host name cannot be varied" >&2; exit 1; }
echo "== a second build in \"$second\": home \"$second/home 2\", user builder2, host $host," \
  "locale zh_CN.UTF-8, umask 077, $jobs jobs (the first: $vantrel_jobs)$([ "$full" = 1 ] && echo ', a cache of its own')"
second_build() {
  hostname "$host"
  umask 077
  cd "$second/source 2"
  bash scripts/release/windows.sh "$second/build 2" OFF
  bash scripts/release/linux.sh "$second/linux 2"
}
export -f second_build
env HOME="$second/home 2" USER=builder2 LOGNAME=builder2 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
  VANTREL_JOBS="$jobs" VANTREL_CACHE="$cache" XDG_CACHE_HOME= second="$second" host="$host" \
  "${uts[@]}" bash -c second_build >"$second/build.log" 2>&1 ||
  { tail -n 30 "$second/build.log" >&2; echo "reproducible: the second build failed (kept in $second)" >&2; exit 1; }

# The files of the cache entries that both builds took, by their SHA-256: a file with those bytes
# was not made twice.
declare -A shared_sha=()
shared_entries=()
if [ "$full" = 0 ]; then
  mapfile -t shared_entries < <(cat "$first/cache-entries.txt" "$first_linux/cache-entries.txt" | sorted -u |
    LC_ALL=C comm -12 - <(cat "$second/build 2/cache-entries.txt" "$second/linux 2/cache-entries.txt" | sorted -u))
  for entry in "${shared_entries[@]}"; do
    while read -r sha _; do shared_sha[$sha]=1; done < <(find "$entry" -type f -exec sha256sum {} +)
  done
fi

differ=0 compared=0 shared=0
compare_file() {
  local a b name=$3
  a=$(sha256sum <"$1" | cut -d' ' -f1)
  b=$(sha256sum <"$2" | cut -d' ' -f1)
  compared=$((compared + 1))
  if [ "$a" != "$b" ]; then
    echo "DIFFERENT $a $b  $name"
    differ=1
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$1" "$2" | head -n 60 || true
    fi
  elif [ -n "${shared_sha[$a]:-}" ]; then
    echo "shared    $a  $name (taken whole from the cache both builds share: proves nothing)"
    shared=$((shared + 1))
  else
    echo "same      $a  $name"
  fi
}
# An archive's files, unpacked into DIR.
unpack() {
  mkdir -p "$2"
  case $1 in
    *.zip | *.tar.xz) (cd "$2" && cmake -E tar xf "$1") ;;
    *.exe) 7z x -y -o"$2" "$1" >/dev/null ;;
    *) return 1 ;;
  esac
}
compare_build() {
  local one=$1 two=$2 name files a b member
  [ -s "$one/SHA256SUMS" ] || { echo "reproducible: $one/SHA256SUMS lists nothing" >&2; exit 1; }
  while read -r _ name; do
    compare_file "$one/$name" "$two/$name" "$name"
    a=$second/unpacked/1/$name b=$second/unpacked/2/$name
    if unpack "$one/$name" "$a" 2>/dev/null && unpack "$two/$name" "$b"; then
      files=$(cd "$a" && find . -type f | sorted)
      if [ "$files" != "$(cd "$b" && find . -type f | sorted)" ]; then
        echo "DIFFERENT  $name: the two hold other files"
        diff <(echo "$files") <(cd "$b" && find . -type f | sorted) || true
        differ=1
        continue
      fi
      while read -r member; do
        compare_file "$a/$member" "$b/$member" "$name: ${member#./}"
      done <<<"$files"
    fi
  done <"$one/SHA256SUMS"
}
compare_build "$first" "$second/build 2"
compare_build "$first_linux" "$second/linux 2"
[ "$compared" -gt 0 ] || { echo "reproducible: nothing was compared" >&2; exit 1; }
if [ ${#shared_entries[@]} -gt 0 ]; then
  echo "Taken from the cache both builds share, not built twice (make reproducible-full builds them again):"
  printf '  %s\n' "${shared_entries[@]}"
  echo "Files of the programs linked from them (Tcl/Tk's libraries) are in the comparison only as part of the programs."
fi
if [ "$differ" = 1 ]; then
  echo "reproducible: the builds differ; the second is kept in $second" >&2
  exit 1
fi
rm -rf "$second"
[ "$full" = 0 ] || rm -rf "$cache"
echo "== the two builds are the same, byte for byte: $compared files compared, $shared of them shared with the first build's cache"
if [ "$full" = 1 ]; then
  echo "The third-party builds, all built twice, gave the same bytes (for deps/rebuilt.list):"
  printf '%s\n' "${third_party[@]}"
fi

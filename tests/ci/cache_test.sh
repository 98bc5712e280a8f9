#!/usr/bin/env bash
# A cache entry (scripts/lib/cache.sh) is built once and appears whole: two builds of it at once
# wait for each other and the second takes the first's; a build that fails leaves nothing; what a
# killed build left is cleared (by the remover the caller names, where root made the entry); a build
# that succeeds is listed for the comparison of two builds.
#   cache_test.sh   (a CTest test; takes a few seconds)
set -uo pipefail
lib=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/cache.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
cat >"$work/build.sh" <<'BUILD'
set -euo pipefail
. "$1"
entry=$2 mode=$3
slow() {
  echo built >>"$(dirname "$1")/builds"
  sleep 1
  # Whole or not at all: a half-made entry is never seen.
  [ ! -e "$entry" ] || { echo "the entry was there before it was made" >&2; exit 1; }
  echo part >"$1/first"
  [ "$mode" != fail ] || false
  echo part >"$1/second"
}
cache_entry "$entry" slow
[ -f "$entry/first" ] && [ -f "$entry/second" ]
BUILD
entry=$work/cache/thing/abc
mkdir -p "$work/cache/thing"

# A killed build's leftover, then two builds at once.
mkdir -p "$entry.new.killed" && touch "$entry.new.killed/half"
VANTREL_CACHE_LOG=$work/log bash "$work/build.sh" "$lib" "$entry" ok & one=$!
VANTREL_CACHE_LOG=$work/log bash "$work/build.sh" "$lib" "$entry" ok & two=$!
wait "$one" || fail "the first build failed"
wait "$two" || fail "the second build failed"
[ "$(wc -l <"$work/cache/thing/builds")" -eq 1 ] || fail "the entry was built $(wc -l <"$work/cache/thing/builds") times"
[ ! -e "$entry.new.killed" ] || fail "a killed build's leftover stayed"
[ "$(ls "$work/cache/thing" | grep -c '\.new\.')" -eq 0 ] || fail "a build's folder stayed beside the entry"
[ "$(grep -c -x -F "$entry" "$work/log")" -eq 2 ] || fail "each build that took the entry is not listed"

# A build that fails leaves no entry and nothing beside it, and fails.
other=$work/cache/thing/def
if bash "$work/build.sh" "$lib" "$other" fail 2>/dev/null; then fail "a failing build succeeded"; fi
[ ! -e "$other" ] || fail "a failed build left its entry"
[ "$(ls "$work/cache/thing" | grep -c '\.new\.')" -eq 0 ] || fail "a failed build left its folder"

# What a killed build and a failed one left, where the caller names how they are removed (as root
# makes and removes a bootstrap): both go by that remover.
cat >"$work/remover.sh" <<'BUILD'
set -euo pipefail
. "$1"
entry=$2
removed() { echo "$1" >>"$(dirname "$entry")/removed"; rm -rf "$1"; }
failing() { touch "$1/half"; false; }
cache_entry_remove=removed cache_entry "$entry" failing
BUILD
third=$work/cache/thing/ghi
mkdir -p "$third.new.killed"
if bash "$work/remover.sh" "$lib" "$third" 2>/dev/null; then fail "a failing build succeeded"; fi
[ "$(grep -c "^$third.new." "$work/cache/thing/removed" 2>/dev/null)" -eq 2 ] ||
  fail "the named remover did not take the killed and the failed builds' folders"
[ "$(ls "$work/cache/thing" | grep -c '\.new\.')" -eq 0 ] || fail "a leftover stayed beside the entry"

# Which third-party builds a full rebuild must prove: those whose entries (named by their keys)
# the list lacks, whatever else the builds took, each once.
. "$lib"
cache=$work/cache
printf '%s\n' "$cache/ffmpeg/7.1.5-aaaa" "$cache/tcltk-linux/bbbb" "$cache/fresh/cccc" \
  "$cache/apt/dddd" "$cache/tkdnd-linux/eeee" >"$work/one.log"
printf '%s\n' "$cache/ffmpeg/7.1.5-ffff" "$cache/tcltk-linux/bbbb" \
  "$cache/tcltk-windows/static-gggg" "$cache/sources/ffmpeg/x.dsc" >"$work/two.log"
taken=$(cache_third_party "$cache" "$work/one.log" "$work/two.log" | tr '\n' ' ')
[ "$taken" = "ffmpeg/7.1.5-aaaa ffmpeg/7.1.5-ffff tcltk-linux/bbbb tcltk-windows/static-gggg tkdnd-linux/eeee " ] ||
  fail "the third-party builds taken are '$taken'"
# The list proves every build but one FFmpeg (as after a change to its build, whose key changes).
printf '%s\n' "# proven" "ffmpeg/7.1.5-aaaa" "tcltk-linux/bbbb  " "" "tcltk-windows/static-gggg" \
  "tkdnd-linux/eeee" >"$work/rebuilt.list"
unproven() { cache_third_party "$cache" "$work/one.log" "$work/two.log" | cache_unproven "$work/rebuilt.list"; }
[ "$(unproven | tr '\n' ' ')" = "ffmpeg/7.1.5-ffff " ] || fail "the unproven builds are '$(unproven)'"
echo "ffmpeg/7.1.5-ffff" >>"$work/rebuilt.list"
[ -z "$(unproven)" ] || fail "with every build listed, '$(unproven)' counts as unproven"

[ "$failed" -eq 0 ] && echo "cache entries are built once, whole, under a lock"
exit "$failed"

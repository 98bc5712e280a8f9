# Sourced by the scripts that keep long builds in the cache (lib/common.sh's vantrel_cache).
#   cache_key [TEXT...]
#       the first 16 hexadecimal digits of the SHA-256 of standard input followed by the texts:
#       give it everything an entry is built from (its sources' hashes, the configure line, the
#       toolchain's packages with their versions, the script that builds it)
#   cache_entry ENTRY BUILD [ARG...]
#       makes the folder ENTRY once, whole: under a lock of its own (ENTRY.lock, flock), so that
#       two builds at once wait for each other, the command BUILD ARG... runs with a fresh empty
#       folder beside ENTRY as its last argument, under set -e, and that folder becomes ENTRY
#       when the command succeeds (and is removed when it fails). An ENTRY that exists is
#       complete. Call it as a command of its own, not inside a condition: set -e does not act
#       there. Every entry it hands out is listed in the file VANTREL_CACHE_LOG, where that is
#       set, so that a comparison of two builds can tell what they shared. What a build that was
#       killed or failed leaves is removed with the command that cache_entry_remove names (rm -rf
#       unless set, as for `cache_entry_remove=fresh_remove cache_entry ...`, where root made the
#       entry and mounted things inside it).
#   cache_third_party CACHE LOG...
#       the third-party builds (Tcl/Tk, FFmpeg, tkdnd) among the entries that the logs list, by
#       their names under CACHE ("ffmpeg/7.1.5-3d8aa8f0ad57f252"), sorted, each once
#   cache_unproven LIST
#       of the names on standard input, those that the file LIST (one a line, # begins a
#       comment) does not hold: the builds that no full rebuild has shown to give the same bytes

cache_key() {
  { cat; printf '%s\n' "$@"; } | sha256sum | cut -c1-16
}

cache_third_party() {
  local cache=$1
  shift
  cat "$@" | sed -n -E "s:^$cache/((ffmpeg|tcltk-[a-z]+|tkdnd-[a-z]+)/[^/]+)\$:\\1:p" | LC_ALL=C sort -u
}

cache_unproven() {
  LC_ALL=C comm -23 <(LC_ALL=C sort -u) \
    <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$1" | LC_ALL=C sort -u)
}

cache_remove() {
  rm -rf --one-file-system "$1"
}

cache_entry() {
  local entry=$1 lock new rc=0 stale remove=${cache_entry_remove:-cache_remove}
  shift
  if [ ! -d "$entry" ]; then
    mkdir -p "$(dirname "$entry")"
    exec {lock}>"$entry.lock"
    flock "$lock"
    if [ ! -d "$entry" ]; then
      # What a build that was killed left; no other build is at work on this entry now.
      for stale in "$entry".new.*; do
        [ ! -e "$stale" ] || "$remove" "$stale" || { exec {lock}>&-; return 1; }
      done
      new=$(mktemp -d "$entry.new.XXXXXX")
      local -
      set +e
      (set -e; "$@" "$new")
      rc=$?
      if [ "$rc" -eq 0 ]; then
        mv "$new" "$entry" || rc=$?
      else
        "$remove" "$new" || true
      fi
    fi
    exec {lock}>&-
  fi
  [ "$rc" -ne 0 ] || [ -z "${VANTREL_CACHE_LOG:-}" ] || echo "$entry" >>"$VANTREL_CACHE_LOG"
  return "$rc"
}

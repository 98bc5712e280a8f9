#!/usr/bin/env bash
# The machine's own Debian archive, read from its apt sources (the `deb` entries it already has),
# so that the builds follow whatever archive the machine is set up with.
#
#   apt-sources.sh entries     one line per entry: TYPE URI SUITE COMPONENTS... [signed-by=FILE]
#   apt-sources.sh archive     the address of the archive that serves the release itself
#   apt-sources.sh enable-src  adds `deb-src` entries beside the release's `deb` entries, once
#   apt-sources.sh fetch DIR PACKAGE...
#                              downloads the source packages into DIR with `apt-get source`
#                              (which checks them against the archive's signed index), enabling
#                              the source lists first where they are off: of each package the
#                              newest version whose files the archive serves; prints the path
#                              of each package's .dsc file, one a line
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
etc=${VANTREL_APT_ETC:-/etc/apt}

# One-line entries and deb822 stanzas alike, as "TYPE URI SUITE COMPONENTS [signed-by=FILE]".
entries() {
  local f
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '
      /^[[:space:]]*#/ || NF == 0 { next }
      $1 == "deb" || $1 == "deb-src" {
        type = $1; i = 2; opts = ""
        if ($2 ~ /^\[/) {
          while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } i++ }
        }
        signed = ""
        if (match(opts, /signed-by=[^] ]+/)) signed = " " substr(opts, RSTART, RLENGTH)
        uri = $i; suite = $(i + 1); comps = ""
        for (k = i + 2; k <= NF; k++) comps = comps " " $k
        print type, uri, suite comps signed
      }' "$f"
  done
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(   t, u, s, nt, nu, ns, a, b, c, x, y, z) {
        if (enabled != "no" && types != "") {
          nt = split(types, a, " "); nu = split(uris, b, " "); ns = split(suites, c, " ")
          for (x = 1; x <= nt; x++) for (y = 1; y <= nu; y++) for (z = 1; z <= ns; z++)
            print a[x], b[y], c[z], comps (signed == "" ? "" : " signed-by=" signed)
        }
        types = uris = suites = comps = signed = ""; enabled = ""
      }
      /^[[:space:]]*#/ { next }
      NF == 0 { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[[:space:]]+/, "")
        if (key == "types") types = $0
        else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0
        else if (key == "components") comps = $0
        else if (key == "signed-by") signed = $0
        else if (key == "enabled") enabled = tolower($0)
      }
      END { flush() }' "$f"
  done
}

# The entries of this release (its own suite and its -updates, -security and the like).
release_entries() {
  entries | awk -v c="$codename" '$3 == c || index($3, c "-") == 1 || index($3, c "/") == 1'
}

case "${1:-}" in
  entries)
    entries
    ;;
  archive)
    uri=$(release_entries | awk -v c="$codename" '$1 == "deb" && $3 == c { print $2; exit }')
    [ -n "$uri" ] || { echo "apt-sources: no deb entry for $codename in $etc" >&2; exit 1; }
    echo "$uri"
    ;;
  enable-src)
    if release_entries | awk '$1 == "deb-src" { found = 1 } END { exit !found }'; then exit 0; fi
    list=$(release_entries | awk '$1 == "deb" {
      signed = ""; comps = ""
      for (k = 4; k <= NF; k++) if ($k ~ /^signed-by=/) signed = substr($k, 11); else comps = comps " " $k
      sub(/^ /, "", comps)
      print "Types: deb-src"; print "URIs: " $2; print "Suites: " $3; print "Components: " comps
      if (signed != "") print "Signed-By: " signed
      print ""
    }')
    [ -n "$list" ] || { echo "apt-sources: no deb entry for $codename in $etc" >&2; exit 1; }
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    printf '%s\n' "$list" | "${sudo[@]}" tee "$etc/sources.list.d/vantrel-deb-src.sources" >/dev/null
    "${sudo[@]}" apt-get update
    ;;
  fetch)
    dir=${2:?usage: apt-sources.sh fetch DIR PACKAGE...}
    shift 2
    mkdir -p "$dir"
    apt-cache showsrc "$@" >/dev/null 2>&1 || bash "$0" enable-src >/dev/null
    for package in "$@"; do
      # The newest version first; a mirror that lists a version (often a security update) but does
      # not serve its files gives way to the next one it does serve.
      fetched=
      for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V); do
        if (cd "$dir" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
          fetched=$version
          break
        fi
      done
      [ -n "$fetched" ] || { echo "apt-sources: no version of $package could be downloaded" >&2; exit 1; }
      echo "$dir/${package}_${fetched#*:}.dsc"
    done
    ;;
  *)
    echo "usage: apt-sources.sh entries|archive|enable-src|fetch DIR PACKAGE..." >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Debian's archive as this machine's apt sources name it (the `deb` entries it already has), so
# that the builds follow whatever archive, mirror or proxy the machine is set up with.
#
#   apt-sources.sh entries     one line per entry: TYPE URI SUITE COMPONENTS... [signed-by=FILE]
#   apt-sources.sh archive     the address of the archive that serves the machine's own release
#   apt-sources.sh codename [VERSION]
#                              the code name of the release with that number (13 is trixie), or
#                              of the machine's own
#   apt-sources.sh list-for CODENAME TYPE
#                              a sources list (one-line entries of TYPE, deb or deb-src) for the
#                              named release, from the machine's entries of its own release
#   apt-sources.sh fetch [--release CODENAME] DIR PACKAGE...
#                              downloads the source packages of that release (the machine's own
#                              by default) into DIR with `apt-get source`, which checks them
#                              against the release's signed index: of each package the newest
#                              version whose files the archive serves. Prints the path of each
#                              package's .dsc file, one a line.
#   apt-sources.sh fetch-pinned DIR PACKAGE...
#                              the same for packages pinned in scripts/sources.pin: exactly the
#                              version named there, from the release named there, and only when
#                              the .dsc has the SHA-256 named there and every file it lists has
#                              the SHA-256 the .dsc names (for a binary package, its .deb has the
#                              SHA-256 named there). Files already in DIR that pass these checks
#                              are taken as they are, without asking the archive. Prints each
#                              package's .dsc (or .deb) path, one a line.
#
# The source index of a release is kept in an apt state of its own in the cache (its lists, and a
# sources list made from the machine's `deb` entries with the release's suites in place of the
# machine's, those of them that the archive has: Debian's testing suite, say, may have no
# -updates), so the machine's own apt configuration is never changed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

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

# The machine's `deb` entries of its own release, for release $1 as entries of type $2:
# "bookworm-security" becomes "trixie-security", and so on. Signed as the machine's entries are,
# or by Debian's keyring.
list_for() {
  release_entries | awk -v from="$codename" -v to="$1" -v type="$2" '$1 == "deb" {
    suite = to substr($3, length(from) + 1); signed = ""; comps = ""
    for (k = 4; k <= NF; k++)
      if ($k ~ /^signed-by=/) signed = substr($k, 11); else comps = comps " " $k
    if (signed == "") signed = "/usr/share/keyrings/debian-archive-keyring.gpg"
    print type " [signed-by=" signed "] " $2 " " suite comps
  }'
}

cache=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}

# The testing suite's Release files are valid for a week at a time, and a mirror or a proxy may
# serve one that has expired; Debian 13's apt then refuses the whole suite. The signature is still
# checked, and what is taken from an index is pinned by its hash (sources.pin), so an old index
# can give nothing but the pinned files.
valid_until=(-o "Acquire::Check-Valid-Until=false")

# Keeps only the entries whose suite the archive has (its InRelease or Release file can be read).
existing_suites() {
  local line uri suite probe
  probe=$(mktemp -d)
  while read -r line; do
    uri=$(awk '{ for (i = 2; i <= NF; i++) if ($i !~ /^\[|\]$/) { print $i; exit } }' <<<"$line")
    suite=$(awk -v u="$uri" '{ for (i = 2; i < NF; i++) if ($i == u) { print $(i + 1); exit } }' <<<"$line")
    if /usr/lib/apt/apt-helper download-file "$uri/dists/$suite/InRelease" "$probe/r" >/dev/null 2>&1 ||
      /usr/lib/apt/apt-helper download-file "$uri/dists/$suite/Release" "$probe/r" >/dev/null 2>&1; then
      echo "$line"
    fi
    rm -f "$probe/r"
  done
  rm -rf "$probe"
}

# Sets `apt` to the options of an apt state of its own in the cache for release $1: its source
# index (`source`) or its index of binary packages for amd64 (`binary`, with an empty list of
# installed packages). Reads the index again when the machine's entries changed or it is older
# than six hours.
apt_state() {
  local release=$1 kind=$2 state type=deb-src extra=()
  state=$cache/apt/$release
  if [ "$kind" = binary ]; then
    state=$cache/apt/$release-binary-pinned type=deb
    extra=(-o "Dir::State::status=$state/status" -o "APT::Architecture=amd64"
      -o "Debug::NoLocking=true")
  fi
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/sources.list.d"
  list_for "$release" "$type" >"$state/entries.new"
  [ -s "$state/entries.new" ] || { echo "apt-sources: no deb entry for $codename in $etc" >&2; exit 1; }
  [ -e "$state/status" ] || : >"$state/status"
  apt=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
    -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::Archives=$state/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" "${extra[@]}" "${valid_until[@]}")
  if ! cmp -s "$state/entries.new" "$state/entries" || [ ! -s "$state/sources.list" ] ||
    [ -z "$(find "$state/updated" -mmin -360 2>/dev/null)" ]; then
    mv "$state/entries.new" "$state/entries"
    existing_suites <"$state/entries" >"$state/sources.list"
    [ -s "$state/sources.list" ] || { echo "apt-sources: the archive has no suite of $release" >&2; exit 1; }
    apt-get "${apt[@]}" update >"$state/update.log" 2>&1 ||
      { tail -n 20 "$state/update.log" >&2; exit 1; }
    touch "$state/updated"
  fi
  rm -f "$state/entries.new"
}

# Whether the .dsc $1 has the SHA-256 $2 and every file it lists lies beside it with the SHA-256
# it names; says which does not.
pinned_dsc_ok() {
  local dsc=$1 sha=$2 dir
  [ -f "$dsc" ] || { echo "apt-sources: $dsc is missing" >&2; return 1; }
  [ "$(sha256sum "$dsc" | cut -d' ' -f1)" = "$sha" ] ||
    { echo "apt-sources: $dsc is not the pinned one (SHA-256 $sha)" >&2; return 1; }
  dir=$(dirname "$dsc")
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' "$dsc" |
    (cd "$dir" && sha256sum --quiet --strict -c -) >&2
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
  codename)
    case "${2:-}" in
      "") echo "$codename" ;;
      12) echo bookworm ;;
      13) echo trixie ;;
      14) echo forky ;;
      *) echo "apt-sources: no code name known for Debian $2" >&2; exit 1 ;;
    esac
    ;;
  list-for)
    list_for "${2:?usage: apt-sources.sh list-for CODENAME TYPE}" "${3:?usage: apt-sources.sh list-for CODENAME TYPE}"
    ;;
  fetch)
    shift
    release=$codename
    if [ "${1:-}" = --release ]; then
      release=${2:?usage: apt-sources.sh fetch [--release CODENAME] DIR PACKAGE...}
      shift 2
    fi
    dir=${1:?usage: apt-sources.sh fetch [--release CODENAME] DIR PACKAGE...}
    shift
    mkdir -p "$dir"
    apt_state "$release" source
    for package in "$@"; do
      # The newest version first; a mirror that lists a version (often a security update) but does
      # not serve its files gives way to the next one it does serve.
      fetched=
      for version in $(apt-cache "${apt[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V); do
        if (cd "$dir" && apt-get "${apt[@]}" source --download-only "$package=$version" >/dev/null 2>&1); then
          fetched=$version
          break
        fi
      done
      [ -n "$fetched" ] || { echo "apt-sources: no version of $package in $release could be downloaded" >&2; exit 1; }
      echo "$dir/${package}_${fetched#*:}.dsc"
    done
    ;;
  fetch-pinned)
    shift
    dir=${1:?usage: apt-sources.sh fetch-pinned DIR PACKAGE...}
    shift
    mkdir -p "$dir"
    for package in "$@"; do
      read -r release kind version sha < <(awk -v p="$package" '!/^#/ && $3 == p { print $1, $2, $4, $5 }' \
        "$here/sources.pin")
      [ -n "${kind:-}" ] || { echo "apt-sources: no package $package in sources.pin" >&2; exit 1; }
      if [ "$kind" = deb ]; then
        deb=$dir/${package}_${version#*:}_amd64.deb
        if [ ! -f "$deb" ] || [ "$(sha256sum <"$deb" | cut -d' ' -f1)" != "$sha" ]; then
          rm -f "$deb"
          apt_state "$release" binary
          (cd "$dir" && apt-get "${apt[@]}" download "$package=$version" >"$dir/fetch.log" 2>&1) ||
            { tail -n 5 "$dir/fetch.log" >&2; echo "apt-sources: $package $version is not served by $release" >&2; exit 1; }
          [ "$(sha256sum <"$deb" | cut -d' ' -f1)" = "$sha" ] ||
            { echo "apt-sources: $deb is not the pinned one (SHA-256 $sha)" >&2; exit 1; }
        fi
        echo "$deb"
        continue
      fi
      dsc=$dir/${package}_${version#*:}.dsc
      if ! pinned_dsc_ok "$dsc" "$sha" 2>/dev/null; then
        apt_state "$release" source
        (cd "$dir" && apt-get "${apt[@]}" source --download-only "$package=$version" >"$dir/fetch.log" 2>&1) ||
          { tail -n 5 "$dir/fetch.log" >&2; echo "apt-sources: $package $version is not served by $release" >&2; exit 1; }
        pinned_dsc_ok "$dsc" "$sha" || exit 1
      fi
      echo "$dsc"
    done
    ;;
  *)
    echo "usage: apt-sources.sh entries|archive|codename [VERSION]|list-for CODENAME TYPE|fetch [--release CODENAME] DIR PACKAGE...|fetch-pinned DIR PACKAGE..." >&2
    exit 2
    ;;
esac

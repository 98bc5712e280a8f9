# Sourced by the scripts that take packages from Debian's archive as this machine's apt sources
# name it (the `deb` entries it already has), so that they follow whatever archive, mirror or
# proxy the machine is set up with. The machine's own apt configuration is never changed: each
# release's index is kept in an apt state of its own in the cache. Needs lib/common.sh.
#
#   apt_codename [VERSION]     the code name of the Debian release with that number (13 is
#                              trixie), or of the machine's own
#   apt_entries                one line per entry: TYPE URI SUITE COMPONENTS... [signed-by=FILE]
#   apt_archive                the address of the archive that serves the machine's own release
#   apt_list_for CODENAME TYPE a sources list (one-line entries of TYPE, deb or deb-src) for the
#                              named release, from the machine's entries of its own release
#   apt_state CODENAME source|binary [ARCH]
#                              sets the array `apt` to the options of the apt state of that
#                              release's source index, or of its index of binary packages for
#                              ARCH (amd64 unless named) with nothing installed, read again when
#                              the machine's entries changed or it is older than six hours
#   dsc_files DSC              the files a .dsc lists, with its own SHA-256 for each: "SHA NAME"
#   pinned_dsc_ok DSC SHA      whether the .dsc has that SHA-256 and every file it lists lies
#                              beside it with the SHA-256 it names; says which does not
#   fetch_pinned DIR PACKAGE...
#                              downloads each package pinned in deps/sources.pin into DIR: exactly
#                              the version named there, from the release named there, and only
#                              when the .dsc has the SHA-256 named there and every file it lists
#                              has the SHA-256 the .dsc names (for a binary package, its .deb has
#                              the SHA-256 named there). Files already in DIR that pass these
#                              checks are taken as they are. Prints each .dsc (or .deb) path.

apt_machine_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
apt_etc=${VANTREL_APT_ETC:-/etc/apt}

apt_codename() {
  case "${1:-}" in
    "") echo "$apt_machine_codename" ;;
    11) echo bullseye ;;
    12) echo bookworm ;;
    13) echo trixie ;;
    14) echo forky ;;
    *) echo "apt: no code name known for Debian $1" >&2; return 1 ;;
  esac
}

# One-line entries and deb822 stanzas alike, as "TYPE URI SUITE COMPONENTS [signed-by=FILE]".
apt_entries() {
  local f
  for f in "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list; do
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
  for f in "$apt_etc"/sources.list.d/*.sources; do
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
apt_release_entries() {
  apt_entries | awk -v c="$apt_machine_codename" '$3 == c || index($3, c "-") == 1 || index($3, c "/") == 1'
}

apt_archive() {
  local uri
  uri=$(apt_release_entries | awk -v c="$apt_machine_codename" '$1 == "deb" && $3 == c { print $2; exit }')
  [ -n "$uri" ] || { echo "apt: no deb entry for $apt_machine_codename in $apt_etc" >&2; return 1; }
  echo "$uri"
}

# "bookworm-security" becomes "trixie-security", and so on. Signed as the machine's entries are,
# or by Debian's keyring.
apt_list_for() {
  apt_release_entries | awk -v from="$apt_machine_codename" -v to="$1" -v type="$2" '$1 == "deb" {
    suite = to substr($3, length(from) + 1); signed = ""; comps = ""
    for (k = 4; k <= NF; k++)
      if ($k ~ /^signed-by=/) signed = substr($k, 11); else comps = comps " " $k
    if (signed == "") signed = "/usr/share/keyrings/debian-archive-keyring.gpg"
    print type " [signed-by=" signed "] " $2 " " suite comps
  }'
}

# Keeps only the entries whose suite the archive has (its InRelease or Release file can be read):
# Debian's testing suite, say, may have no -updates, and an old release no -backports.
apt_existing_suites() {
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

apt_state() {
  local release=$1 kind=$2 arch=${3:-amd64} state type=deb-src extra=() lock
  state=$vantrel_cache/apt/$release
  if [ "$kind" = binary ]; then
    state=$vantrel_cache/apt/$release-binary-$arch type=deb
    extra=(-o "Dir::State::status=$state/status" -o "APT::Architecture=$arch"
      -o "APT::Architectures=$arch" -o "APT::Install-Recommends=false" -o "Debug::NoLocking=true")
  fi
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/sources.list.d"
  # The testing suite's Release files are valid for a week at a time, and a mirror or a proxy
  # may serve one that has expired; Debian 13's apt then refuses the whole suite. The signature
  # is still checked, and what is taken from an index is pinned by its hash (sources.pin), so an
  # old index can give nothing but the pinned files.
  apt=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
    -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::Archives=$state/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" "${extra[@]}"
    -o "Acquire::Check-Valid-Until=false")
  # One reader of the index at a time: two builds at once share the state.
  exec {lock}>"$state.lock"
  flock "$lock"
  [ -e "$state/status" ] || : >"$state/status"
  apt_list_for "$release" "$type" >"$state/entries.new"
  [ -s "$state/entries.new" ] ||
    { exec {lock}>&-; echo "apt: no deb entry for $apt_machine_codename in $apt_etc" >&2; return 1; }
  if ! cmp -s "$state/entries.new" "$state/entries" || [ ! -s "$state/sources.list" ] ||
    [ -z "$(find "$state/updated" -mmin -360 2>/dev/null)" ]; then
    mv "$state/entries.new" "$state/entries"
    apt_existing_suites <"$state/entries" >"$state/sources.list"
    [ -s "$state/sources.list" ] ||
      { exec {lock}>&-; echo "apt: the archive has no suite of $release" >&2; return 1; }
    apt-get "${apt[@]}" update >"$state/update.log" 2>&1 ||
      { exec {lock}>&-; tail -n 20 "$state/update.log" >&2; return 1; }
    touch "$state/updated"
  fi
  rm -f "$state/entries.new"
  exec {lock}>&-
}

dsc_files() {
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1, $3 }' "$1"
}

pinned_dsc_ok() {
  local dsc=$1 sha=$2
  [ -f "$dsc" ] || { echo "apt: $dsc is missing" >&2; return 1; }
  [ "$(sha256sum "$dsc" | cut -d' ' -f1)" = "$sha" ] ||
    { echo "apt: $dsc is not the pinned one (SHA-256 $sha)" >&2; return 1; }
  [ -n "$(dsc_files "$dsc")" ] || { echo "apt: $dsc lists no files" >&2; return 1; }
  dsc_files "$dsc" | awk '{ print $1 "  " $2 }' | (cd "$(dirname "$dsc")" && sha256sum --quiet --strict -c -) >&2
}

fetch_pinned() {
  local dir=$1 package release kind version sha deb dsc arch lock
  shift
  mkdir -p "$dir"
  # One download into the folder at a time: two builds at once may want the same sources.
  exec {lock}>"$dir/.lock"
  flock "$lock"
  for package in "$@"; do
    read -r release kind version sha < <(awk -v p="$package" '!/^#/ && $3 == p { print $1, $2, $4, $5 }' \
      "$vantrel_scripts/deps/sources.pin")
    [ -n "${kind:-}" ] || { echo "apt: no package $package in sources.pin" >&2; return 1; }
    if [ "$kind" = deb ]; then
      # A binary package is amd64's unless its name says another (tkdnd:arm64).
      arch=amd64
      [[ $package != *:* ]] || arch=${package#*:}
      deb=$dir/${package%:*}_${version#*:}_$arch.deb
      if [ ! -f "$deb" ] || [ "$(sha256sum <"$deb" | cut -d' ' -f1)" != "$sha" ]; then
        rm -f "$deb"
        apt_state "$release" binary "$arch" || return 1
        (cd "$dir" && apt-get "${apt[@]}" download "${package%:*}=$version" >"$dir/fetch.log" 2>&1) ||
          { tail -n 5 "$dir/fetch.log" >&2; echo "apt: $package $version is not served by $release" >&2; return 1; }
        [ "$(sha256sum <"$deb" | cut -d' ' -f1)" = "$sha" ] ||
          { echo "apt: $deb is not the pinned one (SHA-256 $sha)" >&2; return 1; }
      fi
      echo "$deb"
      continue
    fi
    dsc=$dir/${package}_${version#*:}.dsc
    if ! pinned_dsc_ok "$dsc" "$sha" 2>/dev/null; then
      apt_state "$release" source || return 1
      (cd "$dir" && apt-get "${apt[@]}" source --download-only "$package=$version" >"$dir/fetch.log" 2>&1) ||
        { tail -n 5 "$dir/fetch.log" >&2; echo "apt: $package $version is not served by $release" >&2; return 1; }
      pinned_dsc_ok "$dsc" "$sha" || return 1
    fi
    echo "$dsc"
  done
  exec {lock}>&-
}

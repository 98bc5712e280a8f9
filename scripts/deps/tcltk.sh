# Sourced by the two Tcl/Tk builds (tcltk-windows.sh, tcltk-linux.sh): the pinned sources and
# what both do with them.
#   tcltk_sources        fetches tcl8.6 and tk8.6 as pinned and sets tcl_tar and tk_tar to the
#                        upstream tarballs their .dsc files name (whatever their compression),
#                        and tcltk_shas to the SHA-256 the .dsc files give them
#   tcltk_unpack DIR     unpacks both into DIR and sets tcl_dir and tk_dir
#   tcltk_neutral        the prefix they are configured for, which names no folder of the machine
#   tcltk_check_no_folder FILE... -- FOLDER...
#                        fails when one of the files names one of the folders
#   tcltk_notices DIR    the licences and the version, into DIR

tcltk_neutral=/tcltk

# The upstream tarball a .dsc names: its .orig.tar.*, not the signature beside it.
tcltk_orig() {
  local dsc=$1 sha name
  read -r sha name < <(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\.[a-z0-9]+$/')
  [ -n "${name:-}" ] || { echo "tcltk: $dsc names no upstream tarball" >&2; return 1; }
  echo "$sha $(dirname "$dsc")/$name"
}

tcltk_sources() {
  local dscs tcl tk
  mapfile -t dscs < <(fetch_pinned "$vantrel_cache/sources/tcltk" tcl8.6 tk8.6)
  [ ${#dscs[@]} -eq 2 ] || { echo "tcltk: the sources could not be fetched" >&2; return 1; }
  tcl=$(tcltk_orig "${dscs[0]}")
  tk=$(tcltk_orig "${dscs[1]}")
  tcl_tar=${tcl#* } tk_tar=${tk#* }
  tcltk_shas=("${tcl%% *}" "${tk%% *}")
}

tcltk_unpack() {
  local dir=$1
  tar xf "$tcl_tar" -C "$dir"
  tar xf "$tk_tar" -C "$dir"
  tcl_dir=$(ls -d "$dir"/tcl8.6.*)
  tk_dir=$(ls -d "$dir"/tk8.6.*)
}

tcltk_check_no_folder() {
  local files=() folder
  while [ "$1" != -- ]; do files+=("$1"); shift; done
  shift
  for folder in "$@"; do
    if grep -a -q -F "$folder" "${files[@]}"; then
      echo "tcltk: the libraries name the folder $folder" >&2
      return 1
    fi
  done
}

tcltk_notices() {
  cp "$tcl_dir/license.terms" "$1/Tcl-license.terms"
  cp "$tk_dir/license.terms" "$1/Tk-license.terms"
  basename "$tcl_tar" | sed 's/^tcl8.6_\([0-9.]*\).*/\1/' >"$1/tcltk-version"
}

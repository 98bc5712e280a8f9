# Sourced by the project's scripts: the facts they share, each written once.
#   vantrel_root      the checkout
#   vantrel_scripts   its scripts/ folder
#   vantrel_version   the one version number, as CMakeLists.txt's project() states it
#   vantrel_cache     where long builds are kept between runs, outside the checkout
#   vantrel_jobs      how many jobs a build runs at once (VANTREL_JOBS, else one a core)
#   tcl_library_unused
#                     the folders and files of Tcl/Tk's script library that nothing in the
#                     program loads, left out of what the one-file programs carry ("*" stands for
#                     any characters of one name)
#   pinned PACKAGE FIELD
#                     a field of the package's line in deps/sources.pin: 1 the Debian release,
#                     2 the kind (dsc or deb), 4 the version, 5 the SHA-256
#   suite_name CODENAME
#                     the release as the notices name it ("Debian 13 (trixie)")
#   toolchain_key PROGRAM...
#                     the Debian packages (with their exact versions) that own the programs named,
#                     one a line, for the key of a cache entry that they build; fails when one is
#                     not installed
#   tree_changes [ROOT]
#                     how many files of the checkout (ROOT, else this one) differ from its commit:
#                     changed, added or removed ones, and files git does not track and does not
#                     ignore, which a build may take in as well (an untracked src/tcl.h, say)
#   sorted            sort in byte order, whatever the locale says (LC_COLLATE loses to LC_ALL)
#   glibc_needed FILE the newest symbol version of the GNU C library that the program needs
#   elf_check NAME FILE ALLOWED
#                     fails, saying why, unless FILE is a dynamic ELF file (of any architecture)
#                     whose NEEDED libraries all match the extended regular expression ALLOWED
#                     and which needs no symbol of the C library newer than GLIBC_2.28; sets
#                     elf_needed (its NEEDED list) and elf_glibc (its newest C library symbol)
vantrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
vantrel_scripts=$vantrel_root/scripts
vantrel_version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$vantrel_root/CMakeLists.txt")
vantrel_cache=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
vantrel_jobs=${VANTREL_JOBS:-$(nproc)}

tcl_library_unused="tcl8.6/tzdata tcl8.6/msgs tk8.6/demos tk8.6/images tcl8/8.4 tcl8/8.6 tcl8/8.5/tcltest-*.tm"

pinned() {
  awk -v p="$1" -v f="$2" '!/^#/ && $3 == p { print $f }' "$vantrel_scripts/deps/sources.pin"
}

suite_name() {
  case $1 in
    trixie) echo "Debian 13 (trixie)" ;;
    bookworm) echo "Debian 12 (bookworm)" ;;
    bullseye) echo "Debian 11 (bullseye)" ;;
    forky) echo "Debian's testing suite (forky)" ;;
    *) echo "Debian $1" ;;
  esac
}

toolchain_key() {
  local program path package
  for program in "$@"; do
    path=$(readlink -f "$(command -v "$program")") ||
      { echo "toolchain_key: no $program" >&2; return 1; }
    package=$(dpkg-query -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1) ||
      { echo "toolchain_key: no package owns $path" >&2; return 1; }
    [ -n "$package" ] || { echo "toolchain_key: no package owns $path" >&2; return 1; }
    echo "$package $(dpkg-query -W -f='${Version}' "$package")"
  done
}

sorted() {
  LC_ALL=C sort "$@"
}

tree_changes() {
  git -C "${1:-$vantrel_root}" status --porcelain --untracked-files=all | wc -l
}

glibc_needed() {
  # readelf reads a program of any architecture.
  readelf -W --dyn-syms "$1" | grep -oE 'GLIBC_[0-9]+\.[0-9]+(\.[0-9]+)?' | sort -u -V | tail -n 1
}

elf_check() {
  local name=$1 file=$2 allowed=$3 lib newer
  [ -f "$file" ] || { echo "$name: no such file: $file" >&2; return 1; }
  elf_needed=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sorted | tr '\n' ' ')
  [ -n "$elf_needed" ] || { echo "$name needs nothing: $file is no dynamic ELF file" >&2; return 1; }
  for lib in $elf_needed; do
    [[ $lib =~ $allowed ]] || { echo "$name needs $lib" >&2; return 1; }
  done
  elf_glibc=$(glibc_needed "$file")
  newer=$(readelf -W --dyn-syms "$file" |
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /@GLIBC_2\.(29|[3-9][0-9])/) print $i }' | sorted -u | tr '\n' ' ')
  [ -z "$newer" ] || { echo "$name needs $elf_glibc, for: $newer" >&2; return 1; }
}

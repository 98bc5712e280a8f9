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
#   compiler_headers_key COMPILER
#                     the package (with its version) of the compiler's own headers (stddef.h and
#                     the like, apart from the compiler's program), for a cache entry's key
#   files_read FOLDER OUT
#                     the system's files that a build in FOLDER read, one a line, into OUT: every
#                     header that the compilers' dependency lists (NAME.d beside each NAME.o, from
#                     -MD) name outside it
#   packages_cover FILES PACKAGE...
#                     fails, naming each, when a file that FILES lists belongs to none of the
#                     packages named (a name alone, or with its architecture): the key of a build
#                     must name every package whose files the build read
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

compiler_headers_key() {
  local header package
  header=$(readlink -f "$("$1" -print-file-name=include)/stddef.h")
  package=$(dpkg-query -S "$header" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$package" ] || { echo "compiler_headers_key: no package owns $header" >&2; return 1; }
  echo "$package $(dpkg-query -W -f='${Version}' "$package")"
}

files_read() {
  # The list beside each object (a source tree may hold other files named *.d). A space in a name
  # is written "\ ", and a line that goes on ends in "\".
  find "$1" -name '*.o' | sed 's/\.o$/.d/' | while IFS= read -r list; do
    [ ! -f "$list" ] || cat "$list"
  done | sed 's/\\ /\x01/g; s/\\$//' | tr ' ' '\n' | tr '\001' ' ' | grep '^/' |
    grep -v -F "$1/" | xargs -r -d '\n' realpath -e -- | sorted -u >"$2"
}

packages_cover() {
  local files=$1 line owners file owner named missing=0
  shift
  declare -A wanted=()
  for named in "$@"; do wanted[${named%%:*}]=1; done
  declare -A seen=()
  # One query for all: "pkg[:arch][, pkg[:arch]...]: path" for each file a package owns.
  while IFS= read -r line; do
    owners=${line%%: /*} file=/${line#*: /}
    for owner in ${owners//,/ }; do
      [ -n "${wanted[${owner%%:*}]:-}" ] && seen[$file]=1
    done
    [ -n "${seen[$file]:-}" ] || seen[$file]=${seen[$file]:-"$owners"}
  done < <(xargs -r -d '\n' dpkg-query -S <"$files" 2>/dev/null)
  while IFS= read -r file; do
    [ "${seen[$file]:-}" = 1 ] && continue
    echo "packages_cover: $file (of ${seen[$file]:-no package}) was read by the build, but no package of its key holds it" >&2
    missing=1
  done <"$files"
  return $missing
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

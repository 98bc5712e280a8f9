#!/usr/bin/env bash
# Cross-builds Tcl/Tk 8.6 for Windows with mingw-w64 from Debian's own source packages, as pinned
# in deps/sources.pin, and caches the result outside the checkout, keyed by the source files the
# .dsc names, the configure line, the toolchain's packages, the packages of every header the build
# reads (checked after each build against the headers it did read) and this script.
#
# The static build is reproducible: it is configured for a neutral prefix (the paths Tcl's and
# Tk's package configuration record name no folder of the machine) and installed elsewhere, the
# source folder is mapped out of the file names the code holds, and nothing takes the time.
#   tcltk-windows.sh static   static libraries (libtcl86.a, libtk86.a, Tcl's zlib inside), which
#                             the program links in, with Tk's resources (rc/) that a program
#                             linking Tk in carries, and the script libraries
#   tcltk-windows.sh shared   the DLLs with wish86.exe, the start-up benchmark's reference
# Prints the folder the build was installed into (bin/, lib/, include/, rc/ for the static
# build, notices/ with the licences and the versions).
set -euo pipefail
variant=${1:?usage: tcltk-windows.sh static|shared}
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in lib/common lib/apt lib/cache deps/tcltk; do
  # shellcheck source=/dev/null
  . "$here/$lib.sh"
done
host=x86_64-w64-mingw32
# The compilers by their full names: the plain x86_64-w64-mingw32-gcc is an alternative that may
# name the win32 or the posix one.
tools=(CC="$host-gcc-posix" AR="$host-ar" RANLIB="$host-ranlib" RC="$host-windres"
  STRIP="$host-strip")
flags="--host=$host --enable-64bit --enable-threads"
case $variant in
  static) flags="$flags --disable-shared" ;;
  shared) ;;
  *) echo "tcltk-windows: static or shared, not $variant" >&2; exit 2 ;;
esac

# Debian's source files as pinned, checked against the archive's signed index and the pins.
# Every package whose files the build reads (its headers; the check after the build finds any
# other), by its version in the key.
packages=(mingw-w64-x86-64-dev mingw-w64-common)
compiler_headers=$(compiler_headers_key "$host-gcc-posix")
tcltk_sources
key=$( { printf '%s\n' "${tcltk_shas[@]}" "$flags" "${tools[@]}"
  toolchain_key "$host-gcc-posix" "$host-ar" "$host-windres"
  echo "$compiler_headers"
  dpkg-query -W -f='${Package} ${Version}\n' "${packages[@]}"
  sha256sum <"$0"; sha256sum <"$here/deps/tcltk.sh"; } | cache_key)

build() {
  local prefix=$1
  echo "Tcl/Tk for Windows ($variant): building (once per source and configure line)" >&2
  # Beside the entry's new folder, so that what a killed build left goes with that folder.
  src=$prefix.work
  mkdir "$src"
  # Not a local: the trap runs when the build's subshell ends, outside this function.
  trap 'rm -rf "$src"' EXIT
  tcltk_unpack "$src"
  # -MD: each object's list of the headers it read, for the check of the key.
  export CFLAGS="-ffile-prefix-map=$src=. -MD"
  # Built for the neutral prefix, installed into the cache: the place is given again to the
  # installation (which compiles nothing more).
  local place=(prefix="$prefix" exec_prefix="$prefix" libdir="$prefix/lib" bindir="$prefix/bin"
    includedir="$prefix/include" mandir="$prefix/man")
  # shellcheck disable=SC2086
  (cd "$tcl_dir/win" && env "${tools[@]}" ./configure $flags --prefix="$tcltk_neutral" >"$src/tcl.log" &&
    make -j"$vantrel_jobs" binaries libraries >>"$src/tcl.log" 2>&1 &&
    make install-binaries install-libraries install-headers "${place[@]}" >>"$src/tcl.log") ||
    { tail -n 20 "$src/tcl.log" >&2; return 1; }
  # shellcheck disable=SC2086
  (cd "$tk_dir/win" && env "${tools[@]}" ./configure $flags --prefix="$tcltk_neutral" \
    --with-tcl="$tcl_dir/win" >"$src/tk.log" && make -j"$vantrel_jobs" binaries libraries >>"$src/tk.log" 2>&1 &&
    make install-binaries install-libraries "${place[@]}" >>"$src/tk.log") ||
    { tail -n 20 "$src/tk.log" >&2; return 1; }
  if [ "$variant" = static ]; then
    tcltk_check_no_folder "$prefix"/lib/*.a -- "$src" "$prefix"
  fi
  mkdir -p "$prefix/notices"
  if [ "$variant" = static ]; then
    # Tk's cursors, icon and dialog templates, which a program that links Tk in carries itself.
    cp -r "$tk_dir/win/rc" "$prefix/rc"
    # The libraries' own dependencies on Windows, as their configure found them.
    sed -n "s/^TCL_LIBS='\(.*\)'/\1/p" "$tcl_dir/win/tclConfig.sh" >"$prefix/notices/tcl-libs"
    sed -n "s/^TK_LIBS='\(.*\)'/\1/p" "$tk_dir/win/tkConfig.sh" >"$prefix/notices/tk-libs"
  else
    cp "$tcl_dir/compat/zlib/win64/zlib1.dll" "$prefix/bin/"
  fi
  cp "$tcl_dir/compat/zlib/README" "$prefix/notices/zlib-README.txt"
  sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$tcl_dir/compat/zlib/zlib.h" >"$prefix/notices/zlib-version"
  tcltk_notices "$prefix/notices"
  files_read "$src" "$prefix/files-read"
}
prefix=$vantrel_cache/tcltk-windows/$variant-$key
cache_entry "$prefix" build
# The key names every package whose files the build read.
packages_cover "$prefix/files-read" "${packages[@]}" "${compiler_headers%% *}" ||
  { echo "tcltk-windows: the key of $prefix misses packages the build read" >&2; exit 1; }
echo "$prefix"

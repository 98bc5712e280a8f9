#!/usr/bin/env bash
# Cross-builds Tcl/Tk 8.6 for Windows with mingw-w64 from Debian's own source packages, as pinned
# in scripts/sources.pin, and caches the result outside the checkout, keyed by the source
# packages, the configure line, the compiler and this script.
#
# The static build is reproducible: it is configured for a neutral prefix (the paths Tcl's and
# Tk's package configuration record name no folder of the machine) and installed elsewhere, the
# source folder is mapped out of the file names the code holds, and nothing takes the time.
#   build-tcltk-windows.sh static   static libraries (libtcl86.a, libtk86.a, Tcl's zlib inside),
#                                   which the program links in, with Tk's resources (rc/) that a
#                                   program linking Tk in carries, and the script libraries
#   build-tcltk-windows.sh shared   the DLLs with wish86.exe, the start-up benchmark's reference
# Prints the folder the build was installed into (bin/, lib/, include/, rc/ for the static
# build, notices/ with the licences and the versions).
set -euo pipefail
variant=${1:?usage: build-tcltk-windows.sh static|shared}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
cache=$vantrel_cache

# Debian's source files as pinned, checked by apt against the archive's signed index and against
# the pinned hashes.
mapfile -t dscs < <(bash "$here/apt-sources.sh" fetch-pinned "$cache/sources/tcltk" tcl8.6 tk8.6)
[ ${#dscs[@]} -eq 2 ] || { echo "build-tcltk-windows: the sources could not be fetched" >&2; exit 1; }
tcl_tar=$(ls "${dscs[0]%_*}"_*.orig.tar.gz)
tk_tar=$(ls "${dscs[1]%_*}"_*.orig.tar.gz)
flags="--host=x86_64-w64-mingw32 --enable-64bit --enable-threads"
case $variant in
  static) flags="$flags --disable-shared" ;;
  shared) ;;
  *) echo "build-tcltk-windows: static or shared, not $variant" >&2; exit 2 ;;
esac
# What the libraries' package configuration records as their place; the build is installed into
# the cache instead.
neutral=/tcltk
key=$( { sha256sum "$tcl_tar" "$tk_tar" | cut -d' ' -f1; echo "$flags"
  x86_64-w64-mingw32-gcc --version | head -1; sha256sum <"$0"; } | sha256sum | cut -c1-16)
prefix=$cache/tcltk-windows/$key
if [ ! -f "$prefix/.built" ]; then
  echo "Tcl/Tk for Windows ($variant): building (once per source and configure line)" >&2
  src=$cache/tcltk-windows/work-$key
  rm -rf "$src" "$prefix"
  mkdir -p "$src"
  tar xzf "$tcl_tar" -C "$src"
  tar xzf "$tk_tar" -C "$src"
  tcl_dir=$(ls -d "$src"/tcl8.6.*)
  tk_dir=$(ls -d "$src"/tk8.6.*)
  export CFLAGS="-ffile-prefix-map=$src=."
  # Built for the neutral prefix, installed into the cache: the place is given again to the
  # installation (which compiles nothing more).
  place=(prefix="$prefix" exec_prefix="$prefix" libdir="$prefix/lib" bindir="$prefix/bin"
    includedir="$prefix/include" mandir="$prefix/man")
  # shellcheck disable=SC2086
  (cd "$tcl_dir/win" && ./configure $flags --prefix="$neutral" >/dev/null &&
    make -j"$(nproc)" binaries libraries >/dev/null &&
    make install-binaries install-libraries install-headers "${place[@]}" >/dev/null)
  # shellcheck disable=SC2086
  (cd "$tk_dir/win" && ./configure $flags --prefix="$neutral" --with-tcl="$tcl_dir/win" \
    >/dev/null && make -j"$(nproc)" binaries libraries >/dev/null &&
    make install-binaries install-libraries "${place[@]}" >/dev/null)
  for place in "$src" "$prefix"; do
    if [ "$variant" = static ] && grep -a -q -F "$place" "$prefix"/lib/*.a; then
      echo "build-tcltk-windows: the libraries name the folder $place" >&2
      exit 1
    fi
  done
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
  cp "$tcl_dir/license.terms" "$prefix/notices/Tcl-license.terms"
  cp "$tk_dir/license.terms" "$prefix/notices/Tk-license.terms"
  cp "$tcl_dir/compat/zlib/README" "$prefix/notices/zlib-README.txt"
  sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$tcl_dir/compat/zlib/zlib.h" >"$prefix/notices/zlib-version"
  basename "$tcl_tar" | sed 's/^tcl8.6_\([0-9.]*\).*/\1/' >"$prefix/notices/tcltk-version"
  rm -rf "$src"
  touch "$prefix/.built"
fi
echo "$prefix"

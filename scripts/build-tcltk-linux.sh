#!/usr/bin/env bash
# Builds Tcl/Tk 8.6 for the one-file Linux program from Debian's own source packages, as pinned in
# scripts/sources.pin (the same Tcl/Tk as the Windows program): static libraries, threads on,
# Xft for the fonts, and no screen-saver extension, so that the program needs of the system only
# the C library, X11, Xft, Xext, fontconfig, FreeType and zlib. Cached outside the checkout, keyed
# by the source packages, the configure line, the compiler and this script.
#
# Reproducible: configured for a neutral prefix (the paths Tcl's and Tk's package configuration
# and Tcl's package path record name no folder of the machine) and installed elsewhere, with the
# source folder mapped out of the file names the code holds.
#   build-tcltk-linux.sh   prints the folder the build was installed into (lib/, include/,
#                          notices/ with the licences, the version and the libraries' own needs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
cache=$vantrel_cache

mapfile -t dscs < <(bash "$here/apt-sources.sh" fetch-pinned "$cache/sources/tcltk" tcl8.6 tk8.6)
[ ${#dscs[@]} -eq 2 ] || { echo "build-tcltk-linux: the sources could not be fetched" >&2; exit 1; }
tcl_tar=$(ls "${dscs[0]%_*}"_*.orig.tar.gz)
tk_tar=$(ls "${dscs[1]%_*}"_*.orig.tar.gz)
neutral=/tcltk
tcl_flags="--disable-shared --enable-threads --prefix=$neutral"
tk_flags="$tcl_flags --enable-xft --disable-xss"
key=$( { sha256sum "$tcl_tar" "$tk_tar" | cut -d' ' -f1; echo "$tcl_flags" "$tk_flags"
  gcc --version | head -1; sha256sum <"$0"; } | sha256sum | cut -c1-16)
prefix=$cache/tcltk-linux/$key
if [ ! -f "$prefix/.built" ]; then
  echo "Tcl/Tk for the one-file Linux program: building (once per source and configure line)" >&2
  src=$cache/tcltk-linux/work-$key
  rm -rf "$src" "$prefix"
  mkdir -p "$src"
  tar xzf "$tcl_tar" -C "$src"
  tar xzf "$tk_tar" -C "$src"
  tcl_dir=$(ls -d "$src"/tcl8.6.*)
  tk_dir=$(ls -d "$src"/tk8.6.*)
  export CFLAGS="-O2 -ffile-prefix-map=$src=."
  stage=$src/stage
  # shellcheck disable=SC2086
  (cd "$tcl_dir/unix" && ./configure $tcl_flags >"$src/tcl-configure.log" &&
    make -j"$(nproc)" binaries libraries >"$src/tcl-make.log" 2>&1 &&
    make install-binaries install-libraries install-headers INSTALL_ROOT="$stage" >/dev/null) ||
    { tail -n 20 "$src"/tcl-*.log >&2; exit 1; }
  # shellcheck disable=SC2086
  (cd "$tk_dir/unix" && ./configure $tk_flags --with-tcl="$tcl_dir/unix" >"$src/tk-configure.log" &&
    make -j"$(nproc)" binaries libraries >"$src/tk-make.log" 2>&1 &&
    make install-binaries install-libraries install-headers INSTALL_ROOT="$stage" >/dev/null) ||
    { tail -n 20 "$src"/tk-*.log >&2; exit 1; }
  mkdir -p "$prefix/notices"
  mv "$stage$neutral"/* "$prefix/"
  for place in "$src" "$prefix"; do
    if grep -a -q -F "$place" "$prefix"/lib/*.a; then
      echo "build-tcltk-linux: the libraries name the folder $place" >&2
      exit 1
    fi
  done
  # The libraries' own needs, as their configure found them.
  sed -n "s/^TCL_LIBS='\(.*\)'/\1/p" "$tcl_dir/unix/tclConfig.sh" >"$prefix/notices/tcl-libs"
  sed -n "s/^TK_LIBS='\(.*\)'/\1/p" "$tk_dir/unix/tkConfig.sh" >"$prefix/notices/tk-libs"
  cp "$tcl_dir/license.terms" "$prefix/notices/Tcl-license.terms"
  cp "$tk_dir/license.terms" "$prefix/notices/Tk-license.terms"
  basename "$tcl_tar" | sed 's/^tcl8.6_\([0-9.]*\).*/\1/' >"$prefix/notices/tcltk-version"
  rm -rf "$src"
  touch "$prefix/.built"
fi
echo "$prefix"

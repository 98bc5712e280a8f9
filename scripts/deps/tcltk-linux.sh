#!/usr/bin/env bash
# Builds Tcl/Tk 8.6 for the one-file Linux program from Debian's own source packages, as pinned in
# deps/sources.pin (the same Tcl/Tk as the Windows program): static libraries, threads on, Xft for
# the fonts, and no screen-saver extension, so that the program needs of the system only the C
# library, X11, Xft, Xext, fontconfig, FreeType and zlib. Cached outside the checkout, keyed by the
# source files the .dsc names, the configure line, the toolchain's packages, the packages of every
# header the build reads (checked after each build against the headers it did read) and this
# script.
#
# Reproducible: configured for a neutral prefix (the paths Tcl's and Tk's package configuration
# and Tcl's package path record name no folder of the machine) and installed elsewhere, with the
# source folder mapped out of the file names the code holds.
#   tcltk-linux.sh [ARCH]   prints the folder the build for ARCH (x86_64, this machine's, unless
#                           named; arm64 is cross-built against multiarch's arm64 libraries) was
#                           installed into (lib/, include/, notices/ with the licences, the
#                           version and the libraries' own needs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in lib/common lib/apt lib/cache deps/tcltk; do
  # shellcheck source=/dev/null
  . "$here/$lib.sh"
done
arch=${1:-x86_64}
case $arch in
  x86_64) tools=(CC=gcc AR=ar RANLIB=ranlib) host_flag= ;;
  arm64)
    # A cross build, whether or not this machine can run arm64 programs (qemu-user registered
    # with binfmt_misc lets configure run its test programs, and decide otherwise): the answers
    # those programs give on the C library, which a native build finds, are given to configure.
    tools=(CC=aarch64-linux-gnu-gcc AR=aarch64-linux-gnu-ar RANLIB=aarch64-linux-gnu-ranlib
      PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig
      ac_cv_func_memcmp_working=yes tcl_cv_strstr_unbroken=ok tcl_cv_strtoul_unbroken=ok
      tcl_cv_putenv_copy=no ac_cv_c_bigendian=no)
    host_flag=" --build=x86_64-linux-gnu --host=aarch64-linux-gnu"
    ;;
  *) echo "tcltk-linux: no architecture $arch" >&2; exit 2 ;;
esac
tcl_flags="--disable-shared --enable-threads --prefix=$tcltk_neutral$host_flag"
tk_flags="$tcl_flags --enable-xft --disable-xss"

# Every package whose files the build reads (its headers; the check after the build finds any
# other), by its version in the key.
if [ "$arch" = x86_64 ]; then
  cc=gcc
  packages=(libc6-dev linux-libc-dev libx11-dev x11proto-dev libxft-dev libfontconfig-dev
    libfreetype-dev libxrender-dev libxext-dev zlib1g-dev)
else
  cc=aarch64-linux-gnu-gcc
  packages=(libc6-dev-arm64-cross linux-libc-dev-arm64-cross libx11-dev:arm64 x11proto-dev
    libxft-dev:arm64 libfontconfig-dev:arm64 libfreetype-dev:arm64 libxrender-dev:arm64
    libxext-dev:arm64 zlib1g-dev:arm64)
fi
compiler_headers=$(compiler_headers_key "$cc")
tcltk_sources
key=$( { printf '%s\n' "${tcltk_shas[@]}" "$tcl_flags" "$tk_flags" "${tools[@]}"
  toolchain_key "$cc" "${cc%gcc}ar"
  echo "$compiler_headers"
  dpkg-query -W -f='${Package} ${Version}\n' "${packages[@]}"
  sha256sum <"$0"; sha256sum <"$here/deps/tcltk.sh"; sha256sum <"$here/deps/old-glibc.h"; } | cache_key)

build() {
  local prefix=$1 stage
  echo "Tcl/Tk for the one-file Linux program ($arch): building (once per source and configure line)" >&2
  # Beside the entry's new folder, so that what a killed build left goes with that folder.
  src=$prefix.work
  mkdir "$src"
  # Not a local: the trap runs when the build's subshell ends, outside this function.
  trap 'rm -rf "$src"' EXIT
  tcltk_unpack "$src"
  # The maths functions by their versions before glibc 2.29 (old-glibc.h, copied to a path with no
  # space: configure splits CFLAGS at spaces).
  cp "$here/deps/old-glibc.h" "$src/old-glibc.h"
  # -MD: each object's list of the headers it read, for the check of the key.
  export CFLAGS="-O2 -ffile-prefix-map=$src=. -include $src/old-glibc.h -MD"
  stage=$src/stage
  # shellcheck disable=SC2086
  (cd "$tcl_dir/unix" && env "${tools[@]}" ./configure $tcl_flags >"$src/tcl.log" &&
    make -j"$vantrel_jobs" binaries libraries >>"$src/tcl.log" 2>&1 &&
    make install-binaries install-libraries install-headers INSTALL_ROOT="$stage" >>"$src/tcl.log") ||
    { tail -n 20 "$src/tcl.log" >&2; return 1; }
  # shellcheck disable=SC2086
  (cd "$tk_dir/unix" && env "${tools[@]}" ./configure $tk_flags --with-tcl="$tcl_dir/unix" >"$src/tk.log" &&
    make -j"$vantrel_jobs" binaries libraries >>"$src/tk.log" 2>&1 &&
    make install-binaries install-libraries install-headers INSTALL_ROOT="$stage" >>"$src/tk.log") ||
    { tail -n 20 "$src/tk.log" >&2; return 1; }
  mkdir -p "$prefix/notices"
  mv "$stage$tcltk_neutral"/* "$prefix/"
  tcltk_check_no_folder "$prefix"/lib/*.a -- "$src" "$prefix"
  # The libraries' own needs, as their configure found them.
  sed -n "s/^TCL_LIBS='\(.*\)'/\1/p" "$tcl_dir/unix/tclConfig.sh" >"$prefix/notices/tcl-libs"
  sed -n "s/^TK_LIBS='\(.*\)'/\1/p" "$tk_dir/unix/tkConfig.sh" >"$prefix/notices/tk-libs"
  tcltk_notices "$prefix/notices"
  files_read "$src" "$prefix/files-read"
}
prefix=$vantrel_cache/tcltk-linux/$key
cache_entry "$prefix" build
# The key names every package whose files the build read.
packages_cover "$prefix/files-read" "${packages[@]}" "${compiler_headers%% *}" ||
  { echo "tcltk-linux: the key of $prefix misses packages the build read" >&2; exit 1; }
echo "$prefix"

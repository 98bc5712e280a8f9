#!/usr/bin/env bash
# The check the Linux download's ELF files pass (the programs and the carried tkdnd): a library it
# does not allow, a symbol of the C library newer than GLIBC_2.28, or a file that is no dynamic ELF
# file fails it, naming the file and the reason; a library that needs only what is allowed passes,
# with its NEEDED list and newest symbol.
#   elf_check_test.sh SOURCE_DIR   (a CTest test; needs the machine's C compiler and zlib)
set -uo pipefail
src=${1:?usage: elf_check_test.sh SOURCE_DIR}
# shellcheck source=scripts/lib/common.sh
. "$src/scripts/lib/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
library() {
  printf '%s\n' "$2" >"$work/$1.c"
  cc -shared -fPIC -o "$work/$1.so" "$work/$1.c" "${@:3}" || { echo "FAIL: $1.so not built" >&2; exit 1; }
}
library plain '#include <stdio.h>
int f(void) { return puts("x"); }'
library zlib '#include <zlib.h>
const char* f(void) { return zlibVersion(); }' -lz
# getrandom came with glibc 2.25, arc4random with 2.36: this machine's C library is newer than 2.28.
library newer '#include <stdlib.h>
unsigned f(void) { return arc4random(); }'
echo "not a program" >"$work/text.so"
allowed='^(libc\.so\.6|libX11\.so\.6)$'
expect() {
  local what=$1 want=$2 file=$3 out code
  elf_needed= elf_glibc=
  elf_check "check of $what" "$file" "$allowed" >"$work/out" 2>&1
  code=$?
  out=$(cat "$work/out")
  if { [ "$want" = passes ] && [ $code -ne 0 ]; } || { [ "$want" != passes ] && [ $code -eq 0 ]; } ||
    { [ "$want" != passes ] && [[ $out != *"$want"* ]]; }; then
    echo "FAIL: $what: expected it $want, got status $code: $out" >&2
    failed=1
  else
    echo "ok: $what ${out:-passes (needs: $elf_needed; the newest C library symbol: $elf_glibc)}"
  fi
}
expect "a library of the C library alone" passes "$work/plain.so"
expect "a library that needs zlib" "needs libz.so.1" "$work/zlib.so"
expect "a library that needs glibc 2.36" "needs GLIBC_2.36, for: arc4random@GLIBC_2.36" "$work/newer.so"
expect "a text file" "is no dynamic ELF file" "$work/text.so"
expect "a missing file" "no such file" "$work/missing.so"
exit $failed

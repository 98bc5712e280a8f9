#!/usr/bin/env bash
# The check of a cache entry's key against its build: the system's files a build read are listed
# from the compilers' dependency lists beside its objects (and from nothing else that a source
# tree names *.d), and a key that misses the package of one of them fails, naming the file.
#   packages_test.sh   (a CTest test; takes a second)
set -uo pipefail
. "$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# A build folder: an object with its list, naming a header of the system, one of the build and
# one it made; and a file of the sources that is named *.d too.
build="$work/a build"
mkdir -p "$build/unix" "$build/generic"
touch "$build/unix/tcl.o" "$build/generic/tcl.h"
# As the compiler writes it: a space in a name escaped, a line that goes on ending in "\".
printf '%s\n' "tcl.o: ${build// /\\ }/generic/tcl.h /usr/include/stdio.h \\" \
  " ../generic/own.h /usr/include/X11/Xlib.h" >"$build/unix/tcl.d"
echo '/* not a list of headers */' >"$build/generic/notes.d"
files_read "$build" "$work/read"
[ "$(cat "$work/read")" = "$(printf '%s\n' /usr/include/X11/Xlib.h /usr/include/stdio.h)" ] ||
  fail "the files read are $(tr '\n' ' ' <"$work/read")"
# The key's packages against them.
packages_cover "$work/read" libc6-dev libx11-dev 2>"$work/err" ||
  fail "a key with both packages is refused: $(cat "$work/err")"
packages_cover "$work/read" libc6-dev:amd64 libx11-dev:arm64 2>"$work/err" ||
  fail "packages named with an architecture are refused: $(cat "$work/err")"
if packages_cover "$work/read" libc6-dev 2>"$work/err"; then
  fail "a key without libx11-dev is taken"
fi
grep -q '/usr/include/X11/Xlib.h (of libx11-dev' "$work/err" || fail "the refusal does not name Xlib.h: $(cat "$work/err")"
grep -q 'stdio.h' "$work/err" && fail "the refusal names stdio.h, which the key holds"
echo "$build/generic/tcl.h" >"$work/unowned"
if packages_cover "$work/unowned" libc6-dev 2>"$work/err"; then
  fail "a file of no package is taken"
fi
grep -q 'of no package' "$work/err" || fail "the refusal does not say the file has no package: $(cat "$work/err")"
[ $failed = 0 ] && echo "the key of a build is checked against the files it read"
exit $failed

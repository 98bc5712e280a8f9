#!/usr/bin/env bash
# Runs every test, as many at a time as the machine has cores. The window tests start an X server
# of their own (Xvfb), whatever display is set, so nothing happens on the screen of the person who
# runs them.
#   run-tests.sh BUILD [LOCALE]   in the locale the environment names, or in LOCALE (for example
#                                 zh_CN.UTF-8), built into BUILD/locales when the system lacks it
set -euo pipefail
build=${1:-build}
locale=${2:-}
if [ -n "$locale" ]; then
  # `locale` complains on its standard error about a locale the system does not have.
  if [ -n "$(LC_ALL=$locale locale 2>&1 >/dev/null)" ]; then
    # A locale of the build's own; C.UTF-8 beside it, which the test scripts name and which the
    # system's own folder of locales then no longer provides.
    locales=$(cd "$build" && pwd)/locales
    for l in "$locale" C.UTF-8; do
      [ -d "$locales/$l" ] || { mkdir -p "$locales" && localedef -i "${l%%.*}" -f "${l#*.}" "$locales/$l"; }
    done
    export LOCPATH=$locales
  fi
  export LANG=$locale LC_ALL=$locale
  echo "== the tests in $locale"
fi
exec ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"

#!/usr/bin/env bash
# Runs every test; the window tests need an X display, so without one they run under Xvfb.
set -euo pipefail
build=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" ctest --test-dir "$build" --output-on-failure --no-tests=error
fi
exec ctest --test-dir "$build" --output-on-failure --no-tests=error

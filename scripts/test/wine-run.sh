#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's Wine environment: CTest's emulator for the
# Windows build's tests.
#   wine-run.sh PREFIX PROGRAM [ARG...]
set -euo pipefail
# shellcheck source=scripts/lib/wine.sh
. "$(dirname "$0")/../lib/wine.sh"
wine_environment "${1:?usage: wine-run.sh PREFIX PROGRAM [ARG...]}"
shift
exec wine "$@"

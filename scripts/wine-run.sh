#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's Wine environment: CTest's emulator for the
# Windows build's tests.
#   wine-run.sh PREFIX PROGRAM [ARG...]
set -euo pipefail
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
wine_environment "${1:?usage: wine-run.sh PREFIX PROGRAM [ARG...]}"
shift
exec wine "$@"

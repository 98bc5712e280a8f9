# Sourced by the scripts that run the Windows build under Wine (test-windows.sh, bench-windows.sh).
#   wine_prefix BUILD_WIN   the build's own Wine prefix, made when missing, in the environment
#   wine_server_start       one Wine server, with Wine's own background programs, for every
#                           process of the run (the caller stops it with `wineserver -k`)
#   set_wine_dpi N          the system's DPI, which Wine keeps in the registry

# shellcheck source=scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

wine_prefix() {
  wine_environment "$1/wineprefix"
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
}

# Started with no pipes attached: background programs that a test's first Wine process started
# would hold that test's output pipe open, and CTest would wait on it until the server ends.
wine_server_start() {
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine wineboot >/dev/null 2>&1 </dev/null
}

set_wine_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

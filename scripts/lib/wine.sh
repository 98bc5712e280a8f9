# Sourced by the scripts that run the Windows build under Wine.
#   wine_environment PREFIX   exports the environment every Wine process of the project runs in
#   wine_prefix BUILD_WIN     the build's own Wine prefix, made when missing, in that environment
#   wine_server_start         one Wine server, with Wine's own background programs, for every
#                             process of the run (the caller stops it with `wineserver -k`)
#   set_wine_dpi N            the system's DPI, which Wine keeps in the registry

wine_environment() {
  # Quiet, in the prefix given, without Mono or Gecko, and with no menu entries or file
  # associations of Wine's own outside the prefix.
  export WINEPREFIX=$1 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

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

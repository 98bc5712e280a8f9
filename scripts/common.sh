# Sourced by the project's scripts: the facts they share, each written once.
#   vantrel_root      the checkout
#   vantrel_version   the one version number, as CMakeLists.txt's project() states it
#   vantrel_cache     where long builds are kept between runs, outside the checkout
#   tcl_library_unused
#                     the folders and files of Tcl/Tk's script library that nothing in the
#                     program loads, left out of what the Windows program carries ("*" stands for
#                     any characters of one name)
#   wine_environment PREFIX
#                     exports the environment every Wine process of the project runs in
vantrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vantrel_version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$vantrel_root/CMakeLists.txt")
vantrel_cache=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}

tcl_library_unused="tcl8.6/tzdata tcl8.6/msgs tk8.6/demos tk8.6/images tcl8/8.4 tcl8/8.6 tcl8/8.5/tcltest-*.tm"

wine_environment() {
  # Quiet, in the prefix given, without Mono or Gecko, and with no menu entries or file
  # associations of Wine's own outside the prefix.
  export WINEPREFIX=$1 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

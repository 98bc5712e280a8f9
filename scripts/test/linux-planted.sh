#!/usr/bin/env bash
# The downloadable Linux program uses only the Tcl code it carries, on a machine that has the
# system's Tcl, Tk and tkdnd: a tkdnd and a msgcat of a higher version than the ones it carries,
# planted in a folder that TCLLIBPATH names, in the folders that TCL8.n_TM_PATH name and in the
# folder "lib" beside the program's folder (where Tcl's own searches look), must never run. The
# program is started from the unpacked tarball, on an X server of the run's own, and asked
# through Tk's send which tkdnd and msgcat it has, what its searches name, and for a package it
# lacks.
#   linux-planted.sh TARBALL
set -euo pipefail
tarball=$(realpath "${1:?usage: linux-planted.sh TARBALL}")
# shellcheck source=scripts/lib/display.sh
. "$(dirname "$0")/../lib/display.sh"
private_display "$0" "$@"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel planted.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/下载"
tar -C "$work/下载" -xJf "$tarball"
program=$work/下载/vantrel/vantrel_gui
ran=$work/ran.txt

# Tcl code that records that it ran.
mark() { printf 'set f [open {%s} a]; puts $f {%s}; close $f\n' "$ran" "$1"; }
plant() {
  local at=$1
  mkdir -p "$at/tkdnd9.9" "$at/tcl8/8.5" "$at/tcl8/8.6" "$at/msgcat9.9"
  { mark "$at/tkdnd9.9/pkgIndex.tcl"
    echo "package ifneeded tkdnd 9.9 {$(mark "$at: tkdnd 9.9"); package provide tkdnd 9.9}"; } \
    >"$at/tkdnd9.9/pkgIndex.tcl"
  { mark "$at/msgcat9.9/pkgIndex.tcl"
    echo "package ifneeded msgcat 9.9 {$(mark "$at: msgcat 9.9"); package provide msgcat 9.9}"; } \
    >"$at/msgcat9.9/pkgIndex.tcl"
  { mark "$at/pkgIndex.tcl"; echo "package ifneeded planted 1.0 {$(mark "$at: planted")}"; } \
    >"$at/pkgIndex.tcl"
  for module in tcl8/8.5/msgcat-9.9.tm tcl8/8.6/msgcat-9.9.tm msgcat-9.9.tm tkdnd-9.9.tm; do
    { mark "$at/$module"; echo "package provide ${module##*/}"; } >"$at/$module"
  done
}
plant "$work/下载/lib"
plant "$work/tcllibpath"
plant "$work/tm"
cat >"$work/probe.tcl" <<'PROBE'
wm withdraw .
for {set i 0} {$i < 100 && "vantrel" ni [winfo interps]} {incr i} { after 100 }
puts "status [send vantrel {set ::vantrel::status_var}]"
puts "tkdnd [send vantrel {package present tkdnd}]"
puts "msgcat [send vantrel {package present msgcat}]"
puts "planted [send vantrel {catch {package require planted}}]"
foreach p [send vantrel {concat $::auto_path [::tcl::tm::path list]}] { puts "path $p" }
send -async vantrel {destroy .}
exit
PROBE
TCLLIBPATH="$work/tcllibpath" TCL8_6_TM_PATH="$work/tm/tcl8/8.6" TCL8_5_TM_PATH="$work/tm/tcl8/8.5" \
  "$program" &
pid=$!
report=$(wish "$work/probe.tcl")
wait "$pid"
echo "$report"
failed=0
expect() {
  grep -q -x -F "$1" <<<"$report" || { echo "FAIL: expected \"$1\"" >&2; failed=1; }
}
expect "status 就绪。（已启用拖放）"
expect "tkdnd 2.6"
expect "msgcat 1.6.1"
expect "planted 1"
while IFS= read -r path; do
  case $path in
    "$program/lib" | "$program/lib/"*) ;;
    *) echo "FAIL: a search names $path, outside the program" >&2; failed=1 ;;
  esac
done < <(sed -n 's/^path //p' <<<"$report")
grep -q '^path ' <<<"$report" || { echo "FAIL: no search paths reported" >&2; failed=1; }
if [ -e "$ran" ]; then
  echo "FAIL: planted code ran:" >&2
  cat "$ran" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "== nothing planted ran; the program used the tkdnd and msgcat it carries"

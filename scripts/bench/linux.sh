#!/usr/bin/env bash
# Runs every benchmark and prints the figures with their targets, on an X server of its own.
#   linux.sh BUILD   (a build with VANTREL_BENCH on: make bench makes build-bench)
set -euo pipefail
build=${1:-build-bench}
# shellcheck source=scripts/lib/display.sh
. "$(dirname "$0")/../lib/display.sh"
private_display "$0" "$@"
work=$build/bench-work
mkdir -p "$work"
echo "== Drop-list parsing (time per name must stay flat: O(N))"
"$build/bench/drop_list_bench" --benchmark_counters_tabular=true
echo
icons=("$build"/icons/vantrel-{16,32,48,64,128}.png)
# The reference script is UTF-8: wish reads a script in the locale's encoding unless told, and a
# Chinese text read as Latin-1 would need no Chinese font (a lighter, and a different, window).
echo "== Start-up and idle"
"$build/bench/startup_bench" 15 --app "$build/vantrel_gui" \
  --reference wish -encoding utf-8 bench/reference_window.tcl "${icons[@]}"
echo
# The downloadable Linux program (Tcl/Tk and tkdnd inside), against the same window in wish and
# against this build on the system's shared Tcl/Tk.
if [ -n "${VANTREL_LINUX_PROGRAM:-}" ]; then
  echo "== The one-file Linux program"
  strip -o "$work/vantrel_gui.stripped" "$VANTREL_LINUX_PROGRAM"
  awk -v bytes="$(stat -c %s "$work/vantrel_gui.stripped")" \
    'BEGIN { printf "  %-44s %12.2f %-4s %s\n", "stripped program file", bytes / 1048576, "MiB", "target <= 12" }'
  for tarball in ${VANTREL_LINUX_TARBALLS:-}; do
    awk -v bytes="$(stat -c %s "$tarball")" -v name="$(basename "$tarball")" \
      'BEGIN { printf "  %-44s %12.2f %-4s %s\n", name, bytes / 1000000, "MB", "target <= 16" }'
  done
  "$build/bench/startup_bench" 15 --app "$VANTREL_LINUX_PROGRAM" \
    --reference wish -encoding utf-8 bench/reference_window.tcl "${icons[@]}" \
    --other "shared Tcl/Tk build" 1.00 "$build/vantrel_gui" --no-idle
  echo
fi
echo "== Merge"
"$build/bench/merge_bench" merge "$work/media" 10
echo
echo "== Flood"
"$build/bench/merge_bench" flood "$work/flood" 100

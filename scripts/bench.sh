#!/usr/bin/env bash
# Runs every benchmark and prints the figures with their targets. Needs an X display; without one
# it starts Xvfb.
set -euo pipefail
build=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$0" "$@"
fi
work=$build/bench-work
mkdir -p "$work"
echo "== Drop-list parsing (time per name must stay flat: O(N))"
"$build/bench/drop_list_bench" --benchmark_counters_tabular=true
echo
echo "== Start-up and idle"
"$build/bench/startup_bench" 15 --app "$build/vantrel_gui" \
  --reference wish bench/reference_window.tcl "$build"/icons/vantrel-{16,32,48,64,128}.png
echo
echo "== Merge"
"$build/bench/merge_bench" merge "$work/media" 10
echo
echo "== Flood"
"$build/bench/merge_bench" flood "$work/flood" 100

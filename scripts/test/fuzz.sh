#!/usr/bin/env bash
# Runs each fuzz target for a set time from the seed corpus; a finding fails the run. The inputs
# that found something are kept in BUILD/fuzz-findings/TARGET and listed at the end.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
rm -rf "$findings"

# The longest input each target is given. The settings reader must meet files nested deeper than
# its limit, which takes far more than libFuzzer's default of 4096 bytes.
max_len() {
  case $1 in
    settings) echo 300000 ;;
    *) echo 65536 ;;
  esac
}

failed=()
for target in drop_list settings win_cmdline; do
  mkdir -p "$work/$target" "$findings/$target"
  cp fuzz/corpus/$target/* "$work/$target/"
  echo "== ${target}_fuzz for ${seconds}s"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len="$(max_len $target)" -artifact_prefix="$findings/$target/" -print_final_stats=1 \
    "$work/$target" >"$work/$target.log" 2>&1
  status=$?
  tail -n 12 "$work/$target.log"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings/$target")" ]; then
    failed+=("$target (exit $status)")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]}"
  find "$findings" -type f -print
  exit 1
fi
rm -rf "$findings"

#!/usr/bin/env bash
# CI's job runner (scripts/lib/jobs.sh) fails the run whenever a step fails, in a job beside the
# others as much as in the run itself, names that step, and stops at once: a failing job ends the
# run while a long step of the run's own still goes on, and nothing after the failed step runs.
#   jobs_test.sh   (a CTest test; takes a few seconds)
set -uo pipefail
lib=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/jobs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# A job of three steps; the one named by $1 fails.
cat >"$work/job.sh" <<'JOB'
set -euo pipefail
. "$1"
step "first step" true
step "second step" sh -c "[ $2 != second ]"
step "third step" touch "$3/third-ran"
JOB

# A run: the job beside a long step of the run's own, then more steps.
cat >"$work/run.sh" <<'RUN'
set -euo pipefail
lib=$1 failing=$2 work=$3
. "$lib"
trap jobs_stop EXIT
job_start demo "$work/demo.log" bash "$work/job.sh" "$lib" "$failing" "$work"
step "long step" sleep "$LONG"
step "run's own step" sh -c "[ $failing != own ]"
job_wait demo
touch "$work/run-finished"
RUN

run() {
  rm -f "$work"/third-ran "$work"/run-finished "$work"/demo.log
  local start=$SECONDS
  code=0
  output=$(LONG=${LONG:-29.7} timeout 60 bash "$work/run.sh" "$lib" "$1" "$work" 2>&1) || code=$?
  took=$((SECONDS - start))
}

# A failing step in the job: the run fails at once, naming the job and its step, and nothing
# after it runs, neither in the job nor in the run.
run second
[ "$code" -eq 1 ] || fail "a failing job's step: the run ended with $code, not 1"
[ "$took" -lt 20 ] || fail "a failing job's step: the run went on for $took s"
grep -q -F "the demo failed at the step: second step (exit 1)" <<<"$output" ||
  fail "a failing job's step is not named: $output"
[ ! -e "$work/third-ran" ] || fail "the job went on after its failed step"
[ ! -e "$work/run-finished" ] || fail "the run went on after the job failed"
sleep 0.5
! pgrep -x -f "sleep 29.7" >/dev/null || fail "the run's long step was left running"

# A failing step of the run's own fails it too, and the job is stopped.
LONG=0 run own
[ "$code" -ne 0 ] || fail "a failing step of the run: the run passed"
grep -q -F "FAILED: run's own step (exit 1)" <<<"$output" || fail "the run's step is not named: $output"
[ ! -e "$work/run-finished" ] || fail "the run went on after its own step failed"

# Nothing fails: the run passes, and every step of the job ran.
LONG=1 run none
[ "$code" -eq 0 ] || fail "nothing failed, but the run ended with $code: $output"
[ -e "$work/third-ran" ] && [ -e "$work/run-finished" ] || fail "a passing run skipped steps"
grep -q -F "== demo: third step took" "$work/demo.log" || fail "the job's log does not time its steps"

[ "$failed" -eq 0 ] && echo "the job runner fails the run on every failed step, and names it"
exit "$failed"

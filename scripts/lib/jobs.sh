# Sourced by .ci/run: steps that fail the run when they fail, and jobs that run steps beside the
# others and end the whole run as soon as one of their steps fails.
#
#   step NAME PROGRAM [ARG...]
#       runs the program, then says how long it took, and how much processor time it and the
#       processes it waited for took (what a machine of fewer cores must find room for); when it
#       fails, says "FAILED: NAME" with its exit status and returns that status. In the run itself (not in a job) the program runs in
#       a session of its own, so that a job's failure can stop it at once.
#   job_start NAME LOG PROGRAM [ARG...]
#       runs the program (a script of steps, under set -e) in the background, in a session of its
#       own, its output in LOG. When it fails, the run is told at once: it prints the end of LOG,
#       names the job and the step that failed, stops everything and exits with status 1.
#   job_wait NAME
#       waits until the job has ended; its failure ends the run as above.
#   jobs_stop
#       stops every job and step still running (the run's EXIT trap calls it).
#
# Only the run that sourced this file starts jobs; a job's own steps run inside it as they are.

declare -A jobs_pid=() jobs_log=()
jobs_step_pid=
if [ -z "${JOB_NAME:-}" ]; then
  # The run: where its jobs say how they ended, and whom they tell when one fails.
  jobs_run_pid=$BASHPID
  jobs_done=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-jobs.XXXXXX")
  export jobs_run_pid jobs_done
fi

# The processor time, in seconds, of every child this shell has waited for so far, in the
# variable jobs_cpu (`times` is asked in this shell itself: a subshell would tell its own).
jobs_children_cpu() {
  local file shell_times child_times user system
  file=$(mktemp)
  times >"$file"
  { read -r shell_times; read -r child_times; } <"$file"
  rm -f "$file"
  read -r user system <<<"$child_times"
  jobs_cpu=$(awk -v u="$user" -v s="$system" 'function sec(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    BEGIN { printf "%d", sec(u) + sec(s) }')
}

step() {
  local name=$1 start=$SECONDS rc=0 who=${JOB_NAME:+$JOB_NAME: } cpu
  jobs_children_cpu
  cpu=$jobs_cpu
  shift
  echo "== $who$name"
  if [ -n "${JOB_NAME:-}" ]; then
    "$@" || rc=$?
  else
    setsid -w "$@" </dev/null &
    jobs_step_pid=$!
    wait "$jobs_step_pid" || rc=$?
    jobs_step_pid=
  fi
  if [ "$rc" -ne 0 ]; then
    echo "== ${who}FAILED: $name (exit $rc)" >&2
    return "$rc"
  fi
  jobs_children_cpu
  echo "== $who$name took $((SECONDS - start)) s (processor $((jobs_cpu - cpu)) s)"
}

job_start() {
  local name=$1 log=$2
  shift 2
  jobs_log[$name]=$log
  JOB_NAME=$name setsid bash -c '
    "$@"
    rc=$?
    echo "$rc" >"$jobs_done/$JOB_NAME"
    [ "$rc" -eq 0 ] || kill -USR1 "$jobs_run_pid" 2>/dev/null
    exit "$rc"' job "$@" </dev/null >"$log" 2>&1 &
  jobs_pid[$name]=$!
}

# The job that failed first: its log's end and the step it names, then nothing goes on.
jobs_failed() {
  local name log failed
  for name in "${!jobs_pid[@]}"; do
    [ -f "$jobs_done/$name" ] && [ "$(cat "$jobs_done/$name")" != 0 ] || continue
    log=${jobs_log[$name]}
    tail -n 60 "$log" >&2
    failed=$(sed -n "s/^== $name: FAILED: //p" "$log" | head -n 1)
    echo "== the $name failed${failed:+ at the step: $failed} (its log: $log)" >&2
    jobs_stop
    exit 1
  done
}
[ -n "${JOB_NAME:-}" ] || trap jobs_failed USR1

job_wait() {
  local name=$1 rc=0 start=$SECONDS
  echo "== waiting for the $name"
  wait "${jobs_pid[$name]}" || rc=$?
  # A job killed before it could say how it ended.
  [ -f "$jobs_done/$name" ] || echo "$rc" >"$jobs_done/$name"
  [ "$(cat "$jobs_done/$name")" = 0 ] || jobs_failed
  echo "== waited $((SECONDS - start)) s for the $name"
}

jobs_stop() {
  local pid
  for pid in "${jobs_pid[@]}" $jobs_step_pid; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$jobs_done"
}

# Sourced by scripts that show windows: they run on an X server of their own (Xvfb, 96 DPI, with
# an authority file, so that Tk's send is allowed), never on the display of the person who runs
# them.
#   private_display SCRIPT [ARG...]
#       call as `private_display "$0" "$@"` before anything else: runs the script again on a
#       private X server (1280x800 unless VANTREL_SCREEN names a size) and exits with its status;
#       returns at once inside that run.

private_display() {
  [ -z "${VANTREL_PRIVATE_DISPLAY:-}" ] || return 0
  # The server picks a free display number itself and tells it once it is ready (-displayfd):
  # runs that start side by side never pick the same one, as xvfb-run -a's guesses may, where
  # one run's programs then meet the other's server (with the wrong cookie) and its folder.
  local number code=0 cookie
  private_display_folder=$(mktemp -d "${TMPDIR:-/tmp}/vantrel display.XXXXXX")
  local folder=$private_display_folder
  # The server takes every cookie of its file, whatever display an entry names; its clients look
  # theirs up by the display's number, added once the server has told it.
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  touch "$folder/Xauthority"
  xauth -q -f "$folder/Xauthority" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  mkfifo "$folder/ready"
  Xvfb -displayfd 3 -screen 0 "${VANTREL_SCREEN:-1280x800}x24" -dpi 96 -nolisten tcp \
    -auth "$folder/Xauthority" 3>"$folder/ready" >"$folder/server.log" 2>&1 &
  private_display_server=$!
  trap private_display_end EXIT
  read -r number <"$folder/ready" || true
  if [ -z "$number" ]; then
    echo "private_display: the X server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
  fi
  xauth -q -f "$folder/Xauthority" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
  VANTREL_PRIVATE_DISPLAY=1 DISPLAY=":$number" XAUTHORITY="$folder/Xauthority" bash "$@" ||
    code=$?
  exit "$code"
}

private_display_end() {
  kill "$private_display_server" 2>/dev/null || true
  wait "$private_display_server" 2>/dev/null || true
  rm -rf "$private_display_folder"
}

# Sourced by scripts that show windows: they run on an X server of their own (Xvfb, 96 DPI, with
# an authority file, so that Tk's send is allowed), never on the display of the person who runs
# them.
#   private_display SCRIPT [ARG...]
#       call as `private_display "$0" "$@"` before anything else: runs the script again on a
#       private X server (1280x800 unless VANTREL_SCREEN names a size) and exits with its status;
#       returns at once inside that run.

private_display() {
  [ -z "${VANTREL_PRIVATE_DISPLAY:-}" ] || return 0
  VANTREL_PRIVATE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 ${VANTREL_SCREEN:-1280x800}x24 -dpi 96" \
    bash "$@"
}

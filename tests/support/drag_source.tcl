# A drag source in another program, as a file manager is: a small window at the screen's left,
# from which a drag offers the files of a list as percent-encoded file URIs.
#   wish drag_source.tcl URIS_FILE READY_FILE
# URIS_FILE holds one URI a line (kept out of the binding text: tkdnd rewrites %-sequences
# there); READY_FILE is created once the source can be dragged from.
package require tkdnd
wm geometry . 200x150+0+400
label .l -text source -background yellow
pack .l -fill both -expand 1
set f [open [lindex $argv 0]]
set ::uris [split [string trim [read $f]] \n]
close $f
tkdnd::drag_source register .l DND_Files
bind .l <<DragInitCmd>> {list copy DND_Files $::uris}
update
close [open [lindex $argv 1] w]

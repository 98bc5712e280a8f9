# The toolkit's floor for start-up: the same window built by a plain Tcl script under wish, with
# the same theme, the drag-and-drop package loaded and the same drop targets registered where it
# is installed (on Windows the program takes the system's drops, which a script cannot), and the
# same icon (the PNG files named on the command line).
set dnd [expr {[tk windowingsystem] eq "x11" && ![catch {package require tkdnd}]}]
if {"vista" in [ttk::style theme names]} {
  ttk::style theme use vista
} elseif {"clam" in [ttk::style theme names]} {
  ttk::style theme use clam
}
namespace eval ::ref { variable audio {} video {} outdir {} status {} }
wm title . "Vantrel - 音视频合并"
wm geometry . 700x300
ttk::frame .content -padding 16
pack .content -fill both -expand 1
foreach {row label var} {audio 音频文件： audio video 视频文件： video outdir 输出目录： outdir} {
  ttk::frame .content.$row
  pack .content.$row -side top -fill x -pady {0 10}
  ttk::label .content.$row.label -text $label -width 12
  pack .content.$row.label -side left
  ttk::entry .content.$row.entry -textvariable ::ref::$var
  pack .content.$row.entry -side left -fill x -expand 1
  ttk::button .content.$row.browse -text 浏览... -command {}
  pack .content.$row.browse -side left -padx {8 0}
  if {$dnd} {
    tkdnd::drop_target register .content.$row.entry DND_Files
    bind .content.$row.entry <<Drop:DND_Files>> {return copy}
  }
}
ttk::button .content.outdir.open -text 打开目录 -command {}
pack .content.outdir.open -side left -padx {8 0}
ttk::frame .content.actions
pack .content.actions -side top -fill x -pady {0 6}
ttk::button .content.actions.merge -text 开始合并 -command {}
pack .content.actions.merge -side left
ttk::label .content.actions.hint -text " 输出文件名 = yyyyMMdd_HHmmss.mp4"
pack .content.actions.hint -side left -padx {12 0}
ttk::label .content.status -textvariable ::ref::status -foreground #555
pack .content.status -side top -fill x -pady {6 0}
if {$dnd} {
  tkdnd::drop_target register . DND_Files
  bind . <<Drop:DND_Files>> {return copy}
}
set ::ref::status "就绪。（已启用拖放）"
set icons {}
foreach png $argv {
  set f [open $png rb]
  lappend icons [image create photo -data [read $f]]
  close $f
}
if {$icons ne ""} { wm iconphoto . -default {*}$icons; image delete {*}$icons }

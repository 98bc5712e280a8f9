# Drives the downloadable Linux program from outside, on the same X server, through Tk's send: it
# reads the window's texts and fields, types a pair and merges it, drags a pair and a folder onto
# the window with a real XDND source, and checks what the program wrote.
#   wish drive_linux_release.tcl HOST_ROOT PROGRAM_DIR MEDIA_DIR XDND_SOURCE [SCREENSHOT]
# HOST_ROOT is where the program's file system lies as this process sees it ("" when it is this
# one's); PROGRAM_DIR and MEDIA_DIR are paths as the program sees them. MEDIA_DIR holds
# "音频 1.m4a", "视频 1.mp4" and the folders "输出 目录" and "拖入 目录". SCREENSHOT, when given,
# receives a picture of the screen with the window. Exits with the number of failed checks; each
# check prints a line.
wm withdraw .
lassign $argv host_root program_dir media_dir xdnd_source screenshot
set failures 0

proc check {what got expected} {
  if {$got eq $expected} {
    puts "ok    $what"
  } else {
    puts "FAIL  $what\n        got:      $got\n        expected: $expected"
    incr ::failures
  }
}

proc in_program {script} { send vantrel $script }

# Waits up to `seconds` for `script` (run here) to give a true value.
proc wait_for {seconds script} {
  for {set i 0} {$i < $seconds * 10} {incr i} {
    if {[uplevel #0 $script]} { return 1 }
    after 100
  }
  return 0
}

proc host_path {path} { return $::host_root$path }

# The packets of each stream of a file, by kind, as FFmpeg hashes them.
proc stream_hashes {file} {
  set hashes {}
  foreach line [split [exec ffmpeg -v error -i $file -map 0 -c copy -f streamhash -hash md5 -] \n] {
    if {[regexp {^\d+,([av]),MD5=([0-9a-f]+)$} $line -> kind md5]} { dict lappend hashes $kind $md5 }
  }
  return $hashes
}

proc file_uri {path} {
  set uri file://
  foreach byte [split [encoding convertto utf-8 $path] ""] {
    if {[string match {[A-Za-z0-9/._~-]} $byte]} {
      append uri $byte
    } else {
      append uri [format %%%02X [scan $byte %c]]
    }
  }
  return $uri
}

# Merges what the fields hold: presses the button (without waiting, since the program then shows
# a box that waits for a click), clicks the box away and returns the status text.
proc merge {} {
  in_program {set ::driver_box {}
    proc tk_messageBox {args} { set ::driver_box [dict get $args -message]; return ok }}
  send -async vantrel {.content.actions.merge invoke}
  if {![wait_for 60 {expr {[in_program {set ::driver_box}] ne ""}}]} { return "<no box>" }
  return [in_program {set ::vantrel::status_var}]
}

# Drops the URIs of `paths` at the point (x, y) of `widget` with a drag source of its own.
proc drop {widget x y paths} {
  set window [in_program {winfo id .}]
  set rx [expr {[in_program [list winfo rootx $widget]] + $x}]
  set ry [expr {[in_program [list winfo rooty $widget]] + $y}]
  set uris {}
  foreach p $paths { lappend uris [file_uri $p] }
  exec $::xdnd_source $window $rx $ry never {*}$uris
}

proc expect_merged {what status audio video} {
  check "$what: the status names the output" [string match "成功：*" $status] 1
  set out [string range $status 3 end]
  set hashes [stream_hashes [host_path $out]]
  check "$what: the audio packets are the audio file's" [dict get $hashes a] \
      [dict get [stream_hashes [host_path $audio]] a]
  check "$what: the video packets are the video file's" [dict get $hashes v] \
      [dict get [stream_hashes [host_path $video]] v]
}

if {![wait_for 60 {expr {"vantrel" in [winfo interps]}}]} {
  puts "FAIL  the program's window never came up"
  exit 1
}
in_program update
check "the title" [in_program {wm title .}] "Vantrel - 音视频合并"
check "the status line" [in_program {set ::vantrel::status_var}] "就绪。（已启用拖放）"
foreach {widget text} {
  .content.audio.label "音频文件：" .content.video.label "视频文件："
  .content.outdir.label "输出目录：" .content.audio.browse "浏览..."
  .content.outdir.open "打开目录" .content.actions.merge "开始合并"
  .content.actions.hint " 输出文件名 = yyyyMMdd_HHmmss.mp4"
} {
  check "the text of $widget" [in_program [list $widget cget -text]] $text
}
check "the window is shown" [in_program {winfo ismapped .}] 1
check "Tcl and Tk inside" [in_program {list [info patchlevel] [package present Tk]}] {8.6.18 8.6.18}
check "tkdnd inside" [in_program {package present tkdnd}] 2.6
# The file dialogs take their texts from msgcat and Tk's message catalogues, carried inside: in a
# Chinese locale they are Tk's Chinese ones (Tk 8.6.18's, as the program built on the system's Tk
# shows that Tk's).
check "the dialogs' language" [in_program {::msgcat::mclocale}] zh_cn
check "the dialogs' texts" [in_program {namespace eval ::tk {list [mc "&Open"] [mc Cancel]}}] \
    {打开(&O) 取消}

set audio "$media_dir/音频 1.m4a"
set video "$media_dir/视频 1.mp4"
set outdir "$media_dir/输出 目录"

# A typed pair.
in_program [list set ::vantrel::audio_var $audio]
in_program [list set ::vantrel::video_var $video]
in_program [list set ::vantrel::outdir_var $outdir]
expect_merged "typed" [merge] $audio $video

# A dragged pair, onto the empty space below the rows, then a dragged folder onto its field.
in_program {set ::vantrel::audio_var {}; set ::vantrel::video_var {}}
drop . 350 285 [list $video $audio]
check "dropped: the audio field" [in_program {set ::vantrel::audio_var}] $audio
check "dropped: the video field" [in_program {set ::vantrel::video_var}] $video
after 1100 ;# a name of its own second for the second output
expect_merged "dropped" [merge] $audio $video
set dropped "$media_dir/拖入 目录"
drop .content.outdir.entry 20 5 [list $dropped]
check "dropped: the folder field" [in_program {set ::vantrel::outdir_var}] $dropped
set f [open [host_path $program_dir/vantrel_gui_config.json]]
fconfigure $f -encoding utf-8
set settings [read $f]
close $f
check "the dropped folder is remembered beside the program" $settings \
    "{\n  \"outdir\": \"$dropped\"\n}"

if {$screenshot ne ""} { catch {exec import -window root $screenshot} }
send -async vantrel {destroy .}
exit $failures

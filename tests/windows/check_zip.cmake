# Lists the release zip and checks it: the portable folder, whole, under one folder "vantrel/",
# with the program, the toolkit and its script libraries, and without ffmpeg.exe.
#   cmake -DZIP=vantrel-VERSION-windows-x64.zip -P check_zip.cmake
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "no release zip at ${ZIP}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "^$")
list(LENGTH entries count)
message(STATUS "${ZIP}: ${count} entries")
foreach(needed vantrel/vantrel_gui.exe vantrel/tcl86.dll vantrel/tk86.dll vantrel/zlib1.dll
               vantrel/README.txt vantrel/lib/tcl8.6/init.tcl vantrel/lib/tk8.6/tk.tcl
               vantrel/lib/tk8.6/ttk/vistaTheme.tcl)
  list(FIND entries "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${needed} is missing from ${ZIP}")
  endif()
endforeach()
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^vantrel/")
    message(FATAL_ERROR "${entry} lies outside the folder vantrel/")
  endif()
  if(entry MATCHES "(^|/)ffmpeg[^/]*$" OR entry MATCHES "/demos/")
    message(FATAL_ERROR "${entry} does not belong in the release")
  endif()
endforeach()

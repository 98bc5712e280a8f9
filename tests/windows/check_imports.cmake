# The programs of the release import DLLs of Windows itself only: Tcl/Tk, zlib, bzip2 and the C++
# runtime are inside them, so no DLL of the same name lying beside them can be picked up instead.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAMS="a.exe;b.exe" -P check_imports.cmake
cmake_policy(SET CMP0057 NEW)
set(windows_dlls advapi32 bcrypt comctl32 comdlg32 gdi32 imm32 kernel32 msvcrt netapi32 ole32
  oleaut32 psapi secur32 shell32 shlwapi user32 userenv uxtheme version winmm ws2_32)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  set(imported "")
  foreach(line IN LISTS names)
    string(REGEX REPLACE "^DLL Name: (.+)\\.[dD][lL][lL]$" "\\1" dll "${line}")
    string(TOLOWER "${dll}" dll)
    list(APPEND imported ${dll})
    if(NOT dll IN_LIST windows_dlls AND NOT dll MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${program} imports ${dll}.dll, which is not part of Windows")
    endif()
  endforeach()
  message(STATUS "${program}: ${imported}")
endforeach()

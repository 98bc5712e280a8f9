# Run at install time: writes the desktop entry with the installed program's full path and
# installs it. Takes VANTREL_APP_ID, VANTREL_DESKTOP_IN, VANTREL_DESKTOP_OUT, VANTREL_PROGRAM.

# The Exec key's quoting: inside double quotes a double quote, backquote, dollar sign and
# backslash take a backslash; then the value's own escaping doubles every backslash; a percent
# sign, which would start a field code, is doubled.
set(quoted "${VANTREL_PROGRAM}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(VANTREL_EXEC "\"${quoted}\"")
configure_file("${VANTREL_DESKTOP_IN}" "${VANTREL_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${VANTREL_DESKTOP_OUT}")

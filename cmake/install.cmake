# Installing on Linux, for the user who runs it (make install, PREFIX=~/.local by default) or in
# any other prefix: the program in a folder of its own, PREFIX/lib/vantrel, because its settings
# file lives beside it; a desktop entry, the icons and an AppStream file where desktops look for
# them. Everything goes through install() rules, so `cmake --install` does the same. The install
# writes the list of what it put there (and which folders it made) into the program's folder, and
# `make uninstall` removes exactly that (cmake/uninstall.cmake).
set(VANTREL_APP_ID "org.vantrel.Vantrel" CACHE STRING
    "Reverse-DNS identifier of the desktop entry, the icon and the AppStream file")
set(VANTREL_HOMEPAGE "https://vantrel.org" CACHE STRING
    "The project's web address, named in the AppStream file with its screenshot")

set(program_dir lib/vantrel)
set(installed_list ${program_dir}/installed-files.txt)
set(config_dir ${CMAKE_BINARY_DIR}/install)
configure_file(${PROJECT_SOURCE_DIR}/data/vantrel.metainfo.xml.in
               ${config_dir}/${VANTREL_APP_ID}.metainfo.xml @ONLY)

# The folders the install is to put files in, deepest last; those that do not exist yet are
# recorded before anything is installed, so that uninstall removes them again and no other.
set(folders lib lib/vantrel share share/applications share/metainfo share/icons
    share/icons/hicolor share/icons/hicolor/scalable share/icons/hicolor/scalable/apps)
foreach(size IN LISTS VANTREL_ICON_SIZES)
  list(APPEND folders share/icons/hicolor/${size}x${size} share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "
  set(vantrel_new_folders)
  # An install over an earlier one keeps the folders that the first made.
  if(EXISTS \"\${CMAKE_INSTALL_PREFIX}/${installed_list}\")
    file(STRINGS \"\${CMAKE_INSTALL_PREFIX}/${installed_list}\" earlier REGEX \"^folder \")
    foreach(entry \${earlier})
      string(REGEX REPLACE \"^folder \" \"\" folder \"\${entry}\")
      list(APPEND vantrel_new_folders \"\${folder}\")
    endforeach()
  endif()
  foreach(folder ${folders})
    if(NOT EXISTS \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
      list(APPEND vantrel_new_folders \"\${folder}\")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES vantrel_new_folders)
  # Parents before children, as in the list of folders, so that uninstall goes deepest first.
  set(ordered)
  foreach(folder ${folders})
    list(FIND vantrel_new_folders \"\${folder}\" at)
    if(NOT at EQUAL -1)
      list(APPEND ordered \"\${folder}\")
    endif()
  endforeach()
")

install(TARGETS vantrel_gui RUNTIME DESTINATION ${program_dir})
foreach(size IN LISTS VANTREL_ICON_SIZES)
  install(FILES ${VANTREL_ICON_DIR}/vantrel-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${VANTREL_APP_ID}.png)
endforeach()
install(FILES ${VANTREL_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${VANTREL_APP_ID}.svg)
install(FILES ${config_dir}/${VANTREL_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The desktop entry names the program by its full path, known only at install time (the prefix
# can be given to `cmake --install`), so that the program finds its own folder.
install(CODE "
  set(VANTREL_APP_ID \"${VANTREL_APP_ID}\")
  set(VANTREL_DESKTOP_IN \"${PROJECT_SOURCE_DIR}/data/vantrel.desktop.in\")
  set(VANTREL_DESKTOP_OUT \"${config_dir}/${VANTREL_APP_ID}.desktop\")
  set(VANTREL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${program_dir}/vantrel_gui\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/desktop_entry.cmake)

# Last: the list of what this install put there, itself included.
install(CODE "
  set(list_file \"\${CMAKE_INSTALL_PREFIX}/${installed_list}\")
  set(text \"\")
  foreach(installed \${CMAKE_INSTALL_MANIFEST_FILES})
    file(RELATIVE_PATH relative \"\${CMAKE_INSTALL_PREFIX}\" \"\${installed}\")
    string(APPEND text \"file \${relative}\\n\")
  endforeach()
  string(APPEND text \"file ${installed_list}\\n\")
  foreach(folder \${ordered})
    string(APPEND text \"folder \${folder}\\n\")
  endforeach()
  file(WRITE \"\${list_file}\" \"\${text}\")
  message(STATUS \"Installed: \${list_file}\")
")

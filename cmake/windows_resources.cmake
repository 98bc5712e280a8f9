# The Windows program's resources from the one version number and the icon: the version resource,
# the icon Explorer shows, and the application manifest.
enable_language(RC)
set(VANTREL_VERSION_4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(VANTREL_MANIFEST ${CMAKE_BINARY_DIR}/generated/vantrel_gui.manifest)
configure_file(${PROJECT_SOURCE_DIR}/data/vantrel_gui.manifest.in ${VANTREL_MANIFEST} @ONLY)
set(VANTREL_RESOURCE_FILE ${CMAKE_BINARY_DIR}/generated/vantrel_gui.rc)
configure_file(${PROJECT_SOURCE_DIR}/data/vantrel_gui.rc.in ${VANTREL_RESOURCE_FILE} @ONLY)
set_source_files_properties(${VANTREL_RESOURCE_FILE} PROPERTIES
  OBJECT_DEPENDS "${VANTREL_ICON_ICO};${VANTREL_MANIFEST}")
# The tests run with the same manifest, so that they see the system as the program does.
set(VANTREL_TEST_RESOURCE_FILE ${CMAKE_BINARY_DIR}/generated/tests.rc)
file(WRITE ${VANTREL_TEST_RESOURCE_FILE}.in
  "#include <windows.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"@VANTREL_MANIFEST@\"\n"
  "#ifdef VANTREL_TK_RESOURCES\n#include \"tk_base.rc\"\n#endif\n")
configure_file(${VANTREL_TEST_RESOURCE_FILE}.in ${VANTREL_TEST_RESOURCE_FILE} @ONLY)
set_source_files_properties(${VANTREL_TEST_RESOURCE_FILE} PROPERTIES
  OBJECT_DEPENDS ${VANTREL_MANIFEST})
if(VANTREL_TCLTK_STATIC)
  # Tk linked in needs its resources in the program that carries it (the tests too).
  foreach(rc ${VANTREL_RESOURCE_FILE} ${VANTREL_TEST_RESOURCE_FILE})
    set_source_files_properties(${rc} PROPERTIES COMPILE_DEFINITIONS VANTREL_TK_RESOURCES
      INCLUDE_DIRECTORIES "${VANTREL_TCLTK_PREFIX}/rc;${VANTREL_TCLTK_PREFIX}/include")
  endforeach()
endif()

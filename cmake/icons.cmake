# The program's icon from its one source, data/vantrel.svg, by Debian's tools at build time: PNGs
# from 16 to 256 pixels (the desktop's icon theme and the window's icon) and, for Windows, an .ico.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(VANTREL_ICON_SVG ${PROJECT_SOURCE_DIR}/data/vantrel.svg)
set(VANTREL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VANTREL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VANTREL_ICON_PNGS)
foreach(size IN LISTS VANTREL_ICON_SIZES)
  set(png ${VANTREL_ICON_DIR}/vantrel-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_ICON_DIR}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VANTREL_ICON_SVG}
    DEPENDS ${VANTREL_ICON_SVG} VERBATIM)
  list(APPEND VANTREL_ICON_PNGS ${png})
endforeach()

# The window's icon is built into the program: 16 to 128 pixels, which panels and switchers use.
set(window_pngs)
foreach(size 16 32 48 64 128)
  list(APPEND window_pngs ${VANTREL_ICON_DIR}/vantrel-${size}.png)
endforeach()
set(VANTREL_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/icon_data.cpp)
add_custom_command(OUTPUT ${VANTREL_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${VANTREL_ICON_SOURCE} "-DINPUTS=${window_pngs}"
    -P ${PROJECT_SOURCE_DIR}/cmake/embed_icons.cmake
  DEPENDS ${window_pngs} ${PROJECT_SOURCE_DIR}/cmake/embed_icons.cmake VERBATIM)

if(WIN32)
  find_program(ICOTOOL icotool REQUIRED)
  set(VANTREL_ICON_ICO ${VANTREL_ICON_DIR}/vantrel.ico)
  set(ico_inputs)
  foreach(size 16 24 32 48 64 128)
    list(APPEND ico_inputs ${VANTREL_ICON_DIR}/vantrel-${size}.png)
  endforeach()
  # The 256-pixel image is stored as PNG, as Windows expects of that size.
  add_custom_command(OUTPUT ${VANTREL_ICON_ICO}
    COMMAND ${ICOTOOL} -c -o ${VANTREL_ICON_ICO} ${ico_inputs}
      -r ${VANTREL_ICON_DIR}/vantrel-256.png
    DEPENDS ${VANTREL_ICON_PNGS} VERBATIM)
endif()

# Every size is built with the program, for the install and the Windows icon.
if(WIN32)
  add_custom_target(vantrel_icons ALL DEPENDS ${VANTREL_ICON_PNGS} ${VANTREL_ICON_ICO})
else()
  add_custom_target(vantrel_icons ALL DEPENDS ${VANTREL_ICON_PNGS})
endif()

# Installs the programs, the desktop entry, the icons and the basic-data file type, and
# packs them with CPack into a Debian package (cpack -G DEB, or scripts/package.sh).
include(GNUInstallDirs)

# Every program of the package; one not built in this tree is left out. What the package
# needs built is tracewise_package_parts (scripts/package.sh builds only that).
add_custom_target(tracewise_package_parts)
foreach(program tracewise tracewise-batch)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(tracewise_package_parts ${program})
  endif()
endforeach()

set(TRACEWISE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${TRACEWISE_PACKAGING_DIR}/tracewise.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TRACEWISE_PACKAGING_DIR}/tracewise.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${TRACEWISE_PACKAGING_DIR}/tracewise.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The bitmap icons are drawn from the SVG at build time (librsvg2-bin).
find_program(RSVG_CONVERT rsvg-convert)
set(TRACEWISE_ICON_SIZES 16 32 48 64 128 256)
if(RSVG_CONVERT)
  set(icons)
  foreach(size ${TRACEWISE_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tracewise.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TRACEWISE_PACKAGING_DIR}/tracewise.svg
      DEPENDS ${TRACEWISE_PACKAGING_DIR}/tracewise.svg
      VERBATIM)
    list(APPEND icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tracewise_icons ALL DEPENDS ${icons})
  add_dependencies(tracewise_package_parts tracewise_icons)
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin, scripts/install-deps.sh): no package can be made here")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tracewise)
set(CPACK_PACKAGE_VENDOR "Tracewise")
set(TRACEWISE_MAINTAINER "Tracewise maintainers <tracewise@localhost>" CACHE STRING "The package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${TRACEWISE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns scanned meteorological drum charts into time series")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "turns scanned meteorological drum charts into time series
 Tracewise reads scanned barograms, thermograms, hygrograms and pluviograms,
 calibrates them against their printed grid, follows the inked trace
 (or lets the operator trace it by hand) and writes the series to CSV files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so no library dependency names them: the X11/Wayland platform
# and the TIFF and WebP readers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
include(CPack)

# The package's contents, checked from a package built for the test. The sanitizer build
# packs nothing worth shipping.
if(RSVG_CONVERT AND NOT SANITIZE AND NOT TRACEWISE_FUZZ)
  add_test(NAME PackageContents
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/PackageContents_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()

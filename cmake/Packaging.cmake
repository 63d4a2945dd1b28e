# Installation and the Debian package (CPack DEB). Everything the installed
# application needs is named here: the program, its desktop entry, icons (SVG
# and PNGs rendered from it at build time), the AppStream metainfo and the
# licence. One reverse-DNS id names the desktop entry, the metainfo, the icon
# and the window class (main.cpp sets the same id).
#
#   ./scripts/package     builds build/folvix-pdf_<version>_<arch>.deb

include(GNUInstallDirs)

set(FOLVIX_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(FOLVIX_PACKAGE_MAINTAINER "Folvix PDF maintainers <maintainers@folvix.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(app_resources ${CMAKE_SOURCE_DIR}/resources/app)

# PNG icons rendered from the SVG by a small Qt tool, so they never drift from it.
add_executable(folvix-render-icon ${CMAKE_SOURCE_DIR}/packaging/render-icon.cpp)
target_link_libraries(folvix-render-icon PRIVATE Qt6::Core Qt6::Gui Qt6::Svg)
folvix_warnings(folvix-render-icon)
set(icon_dir ${CMAKE_BINARY_DIR}/packaging/icons)
set(icon_pngs)
foreach(size IN LISTS FOLVIX_ICON_SIZES)
  list(APPEND icon_pngs ${icon_dir}/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:folvix-render-icon> ${app_resources}/${FOLVIX_APP_ID}.svg ${icon_dir} ${FOLVIX_ICON_SIZES}
  DEPENDS folvix-render-icon ${app_resources}/${FOLVIX_APP_ID}.svg
  COMMENT "Rendering the application icon at ${FOLVIX_ICON_SIZES}")
add_custom_target(folvix-icons ALL DEPENDS ${icon_pngs})

# The metainfo carries the version; the licence file carries the notices of
# what is built into the program.
configure_file(${app_resources}/${FOLVIX_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${FOLVIX_APP_ID}.metainfo.xml @ONLY)
file(READ ${CMAKE_SOURCE_DIR}/packaging/copyright.in copyright_head)
file(READ ${CMAKE_SOURCE_DIR}/resources/icons/LICENSE icons_licence)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE agpl_licence)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright
  "${copyright_head}\nLucide icons licence:\n\n${icons_licence}\n\nGNU Affero General Public License:\n\n${agpl_licence}")

install(TARGETS folvix-pdf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${app_resources}/${FOLVIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${app_resources}/${FOLVIX_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS FOLVIX_ICON_SIZES)
  install(FILES ${icon_dir}/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${FOLVIX_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/${FOLVIX_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/folvix-pdf)

# --- CPack: one Debian package -----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folvix-pdf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FOLVIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for large technical drawings in PDF")
set(CPACK_PACKAGE_INSTALL_DIRECTORY folvix-pdf)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
# Directories 0755 (not the build user's umask) and files as installed.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# folvix-pdf_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; CPack indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Folvix PDF shows construction and CAD sheets up to A0 and sets of up to\n20,000 pages: wheel and pinch zoom, hand-cursor panning, fit page and\n100 %, page rotation, text search, full-screen projection and printing.\nThe user interface is in Simplified Chinese.")
# Libraries the program links come from dpkg-shlibdeps. What it loads at run
# time and shlibdeps cannot see: the X11 platform plugin and the CJK font the
# Chinese interface is drawn with. Wayland works through qt6-wayland when present.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)

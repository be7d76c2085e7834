# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the Debian package. Included from the top-level
# CMakeLists.txt, so the CPack settings reach include(CPack).

include(GNUInstallDirs)

# There is no public site yet: the default is a placeholder. The AppStream
# screenshot is expected at docs/screenshot.png below it, as in the sources.
set(RADUZUZI_HOMEPAGE "https://raduzuzi.example.org/"
    CACHE STRING "Address of the project's pages, ending in /")

set(_desktop ${CMAKE_CURRENT_LIST_DIR})
set(_out ${CMAKE_BINARY_DIR}/desktop)
configure_file(${_desktop}/org.example.raduzuzi.metainfo.xml.in ${_out}/org.example.raduzuzi.metainfo.xml @ONLY)
configure_file(${_desktop}/raduzuzi.1 ${_out}/raduzuzi.1 @ONLY)
# Debian installs its manual pages compressed; -n keeps the archive free of
# time stamps, so the package builds alike each time.
add_custom_command(OUTPUT ${_out}/raduzuzi.1.gz
                   COMMAND gzip -9 -n -k -f raduzuzi.1
                   DEPENDS ${_out}/raduzuzi.1
                   WORKING_DIRECTORY ${_out})
add_custom_target(raduzuzi_manual ALL DEPENDS ${_out}/raduzuzi.1.gz)

# The licence statement in Debian's machine-readable form, the news as the
# upstream changelog, and for the package its own changelog (compressed as
# Debian wants them, again without time stamps).
set(RADUZUZI_DEBIAN_RELEASE 1)
configure_file(${_desktop}/copyright.in ${_out}/copyright @ONLY)
configure_file(${_desktop}/changelog.Debian ${_out}/changelog.Debian @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/NEWS.md ${_out}/changelog COPYONLY)
add_custom_command(OUTPUT ${_out}/changelog.gz ${_out}/changelog.Debian.gz
                   COMMAND gzip -9 -n -k -f changelog changelog.Debian
                   DEPENDS ${_out}/changelog ${_out}/changelog.Debian
                   WORKING_DIRECTORY ${_out})
add_custom_target(raduzuzi_changelogs ALL DEPENDS ${_out}/changelog.gz ${_out}/changelog.Debian.gz)

install(TARGETS raduzuzi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_desktop}/org.example.raduzuzi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/org.example.raduzuzi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/raduzuzi.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/raduzuzi)
install(FILES ${_out}/copyright ${_out}/changelog.gz DESTINATION ${_doc})
# Only the package carries the Debian changelog and lintian's overrides:
# make install leaves them out.
install(FILES ${_out}/changelog.Debian.gz DESTINATION ${_doc} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${_desktop}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME raduzuzi COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME raduzuzi)
set(CPACK_PACKAGE_VENDOR "The RadUzuzi developers")
set(CPACK_PACKAGE_CONTACT "The RadUzuzi developers <raduzuzi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paint program for the liveries of racing-game cars")
# Lines kept under 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "RadUzuzi paints the liveries of racing-game cars: 8-bit BMP pictures of\n"
       "256 x 164 pixels in the game's fixed 256-colour palette. It opens several\n"
       "side by side, zooms up to eight times with a pixel grid, and after every\n"
       "edit paints the pixels the game reserves back in their fixed colours.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RADUZUZI_DEBIAN_RELEASE})
# One package of both components, so it carries the Debian changelog.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RADUZUZI_HOMEPAGE})
# The libraries come from dpkg-shlibdeps; the fonts are found at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# Qt's Wayland platform: without it the program runs through XWayland there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)

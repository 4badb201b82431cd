# What `make install` puts under the prefix, and the Debian package that CPack makes of the same
# rules. The layout, relative to the prefix:
#   bin/vornlens, bin/vornlens-tool, bin/vornlens-launch (the menu's launcher, a shell script)
#   share/vornlens/demo-game/          the five files of the demo game
#   share/man/man1/vornlens.1.gz, vornlens-tool.1.gz, vornlens-launch.1.gz
#   share/applications/vornlens.desktop (Path= is the installed demo game)
#   share/icons/hicolor/NxN/apps/vornlens.png
#   share/doc/vornlens/README.md, strokes.md with its pictures, demo/README.md (the demo's source
#     format), LICENSE (the package has copyright and changelog.gz instead of LICENSE)
include(GNUInstallDirs)

# Installing never builds: the Makefile builds first, and the package test runs cpack beside the
# other tests, where a second build of the same tree would race with nothing to gain.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(vorn_share ${CMAKE_INSTALL_DATADIR}/vornlens)
set(vorn_doc ${CMAKE_INSTALL_DATADIR}/doc/vornlens)
set(vorn_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(vorn_generated ${CMAKE_BINARY_DIR}/packaging)

# Manual pages: the roff sources carry @PROJECT_VERSION@ and @vorn_prefix@. The build's pages (for
# the package tests) name the configured prefix; the installed ones are written again when
# installing, for the prefix of the install (below). Debian wants them compressed, without a time
# stamp in the gzip header so that the package is the same on every build.
set(vorn_manual_pages vornlens.1 vornlens-tool.1 vornlens-launch.1)
set(vorn_prefix ${CMAKE_INSTALL_PREFIX})
foreach(page ${vorn_manual_pages})
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page} ${vorn_generated}/${page} @ONLY)
endforeach()

# The launcher runs from the build folder too, beside the viewer and the demo game.
configure_file(${CMAKE_SOURCE_DIR}/src/platform/desktop/vornlens-launch ${CMAKE_BINARY_DIR}/vornlens-launch COPYONLY)

# The package's changelog is made from the version too; the date honours SOURCE_DATE_EPOCH.
string(TIMESTAMP VORN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${vorn_packaging}/changelog.in ${vorn_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${vorn_generated}/changelog.gz
  COMMAND gzip -9 -n -c ${vorn_generated}/changelog > ${vorn_generated}/changelog.gz
  DEPENDS ${vorn_generated}/changelog
  VERBATIM)
add_custom_target(vorn_install_files ALL DEPENDS ${vorn_generated}/changelog.gz)

install(TARGETS vornlens vornlens-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/src/platform/desktop/vornlens-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${demo_dir}/ DESTINATION ${vorn_share}/demo-game)
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(vorn_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  string(SHA1 vorn_destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  foreach(page ${vorn_manual_pages})
    set(vorn_page \"${vorn_generated}/man/\${vorn_destination}/\${page}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/docs/\${page}\" \"\${vorn_page}\" @ONLY)
    execute_process(COMMAND gzip -9 -n -f \"\${vorn_page}\" COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"\${vorn_page}.gz\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  endforeach()
")
install(DIRECTORY ${vorn_packaging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  FILES_MATCHING PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/strokes.md DESTINATION ${vorn_doc})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/strokes DESTINATION ${vorn_doc} FILES_MATCHING PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/demo/README.md DESTINATION ${vorn_doc}/demo)
# The package states the licence in its copyright file instead, as Debian asks.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${vorn_doc} COMPONENT licence)

# The desktop entry names the demo game's folder under the prefix of this install, which is known
# only when installing (cmake --install --prefix, and the package's /usr). It is written then and
# installed like any other file, so that it lands in the manifest that uninstall reads. Each
# destination gets a file of its own: an install and a package may be made at the same time.
install(CODE "
  set(vorn_demo_path \"\${CMAKE_INSTALL_PREFIX}/${vorn_share}/demo-game\")
  string(SHA1 vorn_destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(vorn_desktop \"${vorn_generated}/desktop/\${vorn_destination}/vornlens.desktop\")
  configure_file(\"${vorn_packaging}/vornlens.desktop.in\" \"\${vorn_desktop}\" @ONLY)
  file(INSTALL \"\${vorn_desktop}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# Debian's own files, for the package only: `make install` leaves them out. The package's programs
# are stripped as Debian strips them, the compiler's version notes too; this component is installed
# after the programs.
install(FILES ${vorn_packaging}/copyright ${vorn_generated}/changelog.gz
  DESTINATION ${vorn_doc} COMPONENT debian EXCLUDE_FROM_ALL)
install(CODE "
  foreach(program vornlens vornlens-tool)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
" COMPONENT debian EXCLUDE_FROM_ALL)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what the last install put in place")

# The package installs under /usr whatever the prefix of this tree. CPack stages it through DESTDIR
# with the prefix itself set to /usr, so the desktop entry is written for /usr as well.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornlens)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vornlens developers")
set(CPACK_PACKAGE_CONTACT "Vornlens developers <${VORN_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-exact viewer for the room maps of Bellomarti")
set(CPACK_PACKAGE_DESCRIPTION
  "Vornlens shows the room maps of Bellomarti, a DOS-era tile game, pixel
for pixel as the game's own viewer drew them: the title screen, the colour
choice and the 25 rooms with their tiles, markers and switches, in a
window that keeps the 4:3 aspect of the monitors of the time.
.
The package also holds vornlens-tool, which replays the viewer without a
window, exports rooms as PNG or PGM pictures, draws stroke strings, packs
and unpacks the game's five data files, and shows a folder in the viewer's
window straight on a room, following a room set as it is edited; and a demo
game of the project's own that the menu entry opens.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORN_WEB_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher's folder choosers: either will do, and without them it shows the demo game and says so.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};Vornlens;Unspecified;/"
  "${CMAKE_BINARY_DIR};Vornlens;debian;/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/build-package)
include(CPack)

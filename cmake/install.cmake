# install.cmake -- what `cmake --install` puts under the prefix, and the
# Debian package cpack makes of it.
#
#   bin/tumbix                   the launcher (tools/launch.sh)
#   lib/tumbix/tumbix            the game itself
#   share/tumbix/font, sounds    the data (and the default key file)
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man6

# The version the game prints with --version is the package's version.
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/version.h TUMBIX_VERSION_LINE REGEX "TUMBIX_VERSION \"")
string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" TUMBIX_VERSION "${TUMBIX_VERSION_LINE}")

# The icons are drawn at build time from the game's own player sprite.
set(TUMBIX_ICON_SIZES 16 32 48 64 128 256)
set(TUMBIX_ICONS "")
foreach(size ${TUMBIX_ICON_SIZES})
  list(APPEND TUMBIX_ICONS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/tumbix.png)
endforeach()
# Unlike the data generators, the icon tool draws with the game's own
# palette and sprite shading.
target_link_libraries(make-icons PRIVATE tumbix_game)
add_custom_command(OUTPUT ${TUMBIX_ICONS}
  COMMAND make-icons ${CMAKE_BINARY_DIR}/icons
  DEPENDS make-icons
  COMMENT "Drawing the icons")
add_custom_target(icons ALL DEPENDS ${TUMBIX_ICONS})

install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/launch.sh DESTINATION bin RENAME tumbix)
install(TARGETS tumbix RUNTIME DESTINATION lib/tumbix)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/font ${CMAKE_SOURCE_DIR}/data/sounds
        DESTINATION share/tumbix)
# The default key file, once the game has one.
if(EXISTS ${CMAKE_SOURCE_DIR}/data/tumbix-default.keys)
  install(FILES ${CMAKE_SOURCE_DIR}/data/tumbix-default.keys DESTINATION share/tumbix)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/dist/tumbix.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.tumbix.tumbix.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/tumbix.6 DESTINATION share/man/man6)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor)

set(CPACK_PACKAGE_NAME tumbix)
set(CPACK_PACKAGE_VERSION ${TUMBIX_VERSION})
set(CPACK_PACKAGE_CONTACT "Tumbix developers <tumbix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-screen arcade game for one to five players")
set(CPACK_PACKAGE_DESCRIPTION
    "Each player steers a ball-shaped creature by thrust; balls and stranger\n creatures home in on the players and are knocked over the arena's edge.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The SDL runtime libraries, found by dpkg-shlibdeps from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# install.cmake -- what `cmake --install` puts under the prefix, and the
# Debian package cpack makes of it.
#
#   bin/tumbix                   the launcher (tools/launch.sh); games/tumbix under /usr
#   lib/tumbix/tumbix            the game itself
#   share/tumbix/font, sounds    the data (and the default key file)
#   share/tumbix/web             the browser build, when it was made
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man6
#   share/doc/tumbix             copyright and changelog.gz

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

# The man page and the changelog go compressed, as Debian's tools expect;
# gzip -n leaves out the time, so the same sources give the same package.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/tumbix.6.gz ${CMAKE_BINARY_DIR}/dist/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/dist/tumbix.6 > ${CMAKE_BINARY_DIR}/dist/tumbix.6.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/tumbix.6 ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the man page and the changelog")
add_custom_target(compressed_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/tumbix.6.gz ${CMAKE_BINARY_DIR}/dist/changelog.gz)

# Debian keeps games in /usr/games: installed under /usr (the package) the
# launcher goes there, under any other prefix into bin/. It finds the game
# from its own place either way.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tumbix_launcher_dir games)
  else()
    set(tumbix_launcher_dir bin)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${tumbix_launcher_dir}\" TYPE PROGRAM
       RENAME tumbix FILES \"${CMAKE_SOURCE_DIR}/tools/launch.sh\")")
install(TARGETS tumbix RUNTIME DESTINATION lib/tumbix)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/font ${CMAKE_SOURCE_DIR}/data/sounds
        DESTINATION share/tumbix)
# The default key file, once the game has one.
if(EXISTS ${CMAKE_SOURCE_DIR}/data/tumbix-default.keys)
  install(FILES ${CMAKE_SOURCE_DIR}/data/tumbix-default.keys DESTINATION share/tumbix)
endif()
# The browser build, when one was made (tools/web_build.sh): beside the
# data, where a host finds it to serve to the browsers that join.
set(TUMBIX_WEB_BUILD ${CMAKE_SOURCE_DIR}/build-web CACHE PATH
    "The browser build installed as share/tumbix/web when it is there")
install(CODE "
  set(tumbix_web_files)
  foreach(f index.html tumbix.js tumbix.wasm tumbix.data)
    if(EXISTS \"${TUMBIX_WEB_BUILD}/\${f}\")
      list(APPEND tumbix_web_files \"${TUMBIX_WEB_BUILD}/\${f}\")
    endif()
  endforeach()
  list(LENGTH tumbix_web_files tumbix_web_count)
  if(tumbix_web_count EQUAL 4)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/tumbix/web\" TYPE FILE
         FILES \${tumbix_web_files})
  else()
    message(STATUS \"No browser build in ${TUMBIX_WEB_BUILD}: hosts will offer no browser link\")
  endif()")
install(FILES ${CMAKE_SOURCE_DIR}/dist/tumbix.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.tumbix.tumbix.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/tumbix.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION share/doc/tumbix)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor)

set(CPACK_PACKAGE_NAME tumbix)
set(CPACK_PACKAGE_VERSION ${TUMBIX_VERSION})
set(TUMBIX_MAINTAINER "Tumbix developers <tumbix-devel@tumbix.org>" CACHE STRING
    "The package's maintainer, name and mail address")
set(CPACK_PACKAGE_CONTACT "${TUMBIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-screen arcade game for one to five players")
set(CPACK_PACKAGE_DESCRIPTION
    "Each player steers a ball-shaped creature by thrust; balls and stranger\n creatures home in on the players and are knocked over the arena's edge.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The SDL runtime libraries, found by dpkg-shlibdeps from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps names libsdl1.2debian, which apt may satisfy with the
# classic SDL 1.2.15: a 320 x 240 window and no fullscreen toggle. The
# sdl12-compat package that puts libSDL-1.2.so.0 in the library path (and
# conflicts with the classic one) is the one the game is made for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl1.2-compat-shim (>= 1.2.60)")
include(CPack)

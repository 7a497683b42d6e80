# Debian packages through CPack (scripts/package.sh makes them), one per build tree:
#   cpack -D KORVEL_PACKAGE=box       korvel-stb-browser for the box's CPU (the plugin
#                                     component at its box path) and korvel-stb-browser-dbg
#   cpack -D KORVEL_PACKAGE=emulator  korvel-emulator, the emulated box for desktops
# The box's own libstbapi is no Debian package: the box package needs it without naming it.

# Debian's name for the CPU the tree is built for.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE STREQUAL "mipsel-linux-gnu")
  set(korvel_deb_arch mipsel)
else()
  find_program(KORVEL_DPKG dpkg)
  if(KORVEL_DPKG)
    execute_process(COMMAND ${KORVEL_DPKG} --print-architecture OUTPUT_VARIABLE korvel_deb_arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    set(korvel_deb_arch amd64)
  endif()
endif()

set(korvel_depends
  "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)"
  "libqt5core5a (>= 5.15.0~), libqt5gui5 (>= 5.15.0~) | libqt5gui5-gles (>= 5.15.0~)"
  "libqt5network5 (>= 5.15.0~), libqt5widgets5 (>= 5.15.0~), libqt5xml5 (>= 5.15.0~)"
  "libqt5webkit5 (>= 5.212.0~), libmicrohttpd12 (>= 0.9.75)")
string(REPLACE ";" ", " korvel_depends "${korvel_depends}")

# Each package's copyright and changelog, in the place Debian's policy gives them.
foreach(package korvel-stb-browser korvel-stb-browser-dbg korvel-emulator)
  set(KORVEL_PACKAGE_NAME ${package})
  configure_file(${PROJECT_SOURCE_DIR}/resources/box/changelog.in
                 ${CMAKE_BINARY_DIR}/packaging/${package}/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${package}/changelog.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/${package}/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${package}/changelog)
  list(APPEND korvel_changelogs ${CMAKE_BINARY_DIR}/packaging/${package}/changelog.gz)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/korvel-emulator.1.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/emulator/korvel-emulator.1
          > ${CMAKE_BINARY_DIR}/packaging/korvel-emulator.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/emulator/korvel-emulator.1)
add_custom_target(korvel_packagedocs ALL
  DEPENDS ${korvel_changelogs} ${CMAKE_BINARY_DIR}/packaging/korvel-emulator.1.gz)

# Installed under "/" for the box package, under "/usr" for the emulator's.
foreach(entry "korvel-stb-browser;plugindoc;usr/" "korvel-stb-browser-dbg;debugdoc;usr/"
              "korvel-emulator;emulatordoc;")
  list(GET entry 0 package)
  list(GET entry 1 component)
  list(GET entry 2 usr)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/box/copyright
                ${CMAKE_BINARY_DIR}/packaging/${package}/changelog.gz
          DESTINATION ${usr}share/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/box/lintian-overrides
        DESTINATION usr/share/lintian/overrides RENAME korvel-stb-browser COMPONENT plugindoc)
if(KORVEL_BUILD_PLATFORM)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/korvel-emulator.1.gz
          DESTINATION share/man/man1 COMPONENT emulatordoc)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvelstbbrowser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korvel STB browser developers <stb-browser@korvel.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${korvel_deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_COMPONENT_PLUGIN_GROUP box)
set(CPACK_COMPONENT_PLUGINDOC_GROUP box)
set(CPACK_COMPONENT_DEBUG_GROUP boxdbg)
set(CPACK_COMPONENT_DEBUGDOC_GROUP boxdbg)
set(CPACK_COMPONENT_EMULATOR_GROUP emulator)
set(CPACK_COMPONENT_EMULATORDOC_GROUP emulator)

set(CPACK_DEBIAN_BOX_PACKAGE_NAME korvel-stb-browser)
set(CPACK_DEBIAN_BOX_PACKAGE_DEPENDS "${korvel_depends}")
set(CPACK_DEBIAN_BOX_DESCRIPTION "browser plug-in of the Korvel IPTV set-top box
The web browser application that the box's host GUI loads: a full-screen
WebKit view of the operator's portal with the JavaScript objects StbMedia,
StbDisplay, StbPVR, stb_media and stb_display over the box's libstbapi.so.1.1,
which the box's firmware provides.")
set(CPACK_DEBIAN_BOXDBG_PACKAGE_NAME korvel-stb-browser-dbg)
set(CPACK_DEBIAN_BOXDBG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_BOXDBG_PACKAGE_DEPENDS "korvel-stb-browser (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_BOXDBG_DESCRIPTION "debug information of the Korvel set-top box browser plug-in
The plug-in module's separate debug file, found by gdb through the module's
debug link, for reading back traces from the field.")
set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME korvel-emulator)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_DEPENDS "${korvel_depends}")
set(CPACK_DEBIAN_EMULATOR_PACKAGE_RECOMMENDS "fonts-dejavu-core")
if(KORVEL_REAL_MEDIA_BUILT)
  # Its libstbapi plays real media; the decoders are plug-ins found at run time.
  string(APPEND CPACK_DEBIAN_EMULATOR_PACKAGE_DEPENDS
         ", libgstreamer1.0-0 (>= 1.20), libgstreamer-plugins-base1.0-0 (>= 1.20)")
  string(APPEND CPACK_DEBIAN_EMULATOR_PACKAGE_RECOMMENDS
         ", gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav")
endif()
set(CPACK_DEBIAN_EMULATOR_DESCRIPTION "emulated Korvel IPTV set-top box for portal developers
Runs the box's browser plug-in on a desktop: the host stand-in stbhost, a
stand-in of the box's libstbapi over an emulated device, the plug-in itself,
and a demo box with a demo portal. korvel-emulator starts the demo, or a
portal of one's own, in a window or offscreen.")

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpackoptions.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/cpackoptions.cmake [=[
# Read by cpack: which of the packages, at which prefix.
if(KORVEL_PACKAGE STREQUAL "emulator")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_COMPONENTS_ALL emulator emulatordoc)
elseif(KORVEL_PACKAGE STREQUAL "box")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_COMPONENTS_ALL plugin plugindoc debug debugdoc)
else()
  message(FATAL_ERROR "cpack -D KORVEL_PACKAGE=box or cpack -D KORVEL_PACKAGE=emulator")
endif()
]=])
include(CPack)

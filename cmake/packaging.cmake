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

# Depends are computed by dpkg-shlibdeps when cpack runs, from the binaries as built and the
# symbols files of the libraries they need: the machine's for a native build, the
# sysroot's (its DEBIAN directory, scripts/mipsel-build.sh) for the box's CPU.
set(korvel_shlibdeps_dirs "")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT)
  foreach(dir lib usr/lib)
    list(APPEND korvel_shlibdeps_dirs "-l${CMAKE_SYSROOT}/${dir}/${CMAKE_LIBRARY_ARCHITECTURE}")
  endforeach()
endif()
set(korvel_box_binaries "$<TARGET_FILE:korvelstbbrowser>")
set(korvel_emulator_binaries "")
if(KORVEL_BUILD_PLATFORM)
  set(korvel_emulator_binaries "$<TARGET_FILE:stbhost>;$<TARGET_FILE:korvelstbbrowser>;$<TARGET_FILE:stbapi>")
endif()

# A box maker's own build of the packages is 1.1.4-RELEASE: a Debian revision, whose
# changelog Debian's policy names changelog.Debian.
set(KORVEL_PACKAGE_RELEASE "" CACHE STRING "The Debian revision of the packages (1.1.4-RELEASE); empty: none")
set(korvel_package_version ${PROJECT_VERSION})
set(korvel_changelog changelog)
if(KORVEL_PACKAGE_RELEASE)
  if(NOT KORVEL_PACKAGE_RELEASE MATCHES "^[0-9A-Za-z.+~]+$")
    message(FATAL_ERROR "KORVEL_PACKAGE_RELEASE is \"${KORVEL_PACKAGE_RELEASE}\", not a Debian revision (digits, letters, . + ~).")
  endif()
  string(APPEND korvel_package_version "-${KORVEL_PACKAGE_RELEASE}")
  set(korvel_changelog changelog.Debian)
endif()

# Each package's copyright and changelog, in the place Debian's policy gives them; the
# changelog's items are CHANGELOG.md's newest section.
include(${PROJECT_SOURCE_DIR}/cmake/debianchanges.cmake)
korvel_debian_changes(KORVEL_DEBIAN_CHANGES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
foreach(package korvel-stb-browser korvel-stb-browser-dbg korvel-emulator)
  set(KORVEL_PACKAGE_NAME ${package})
  configure_file(${PROJECT_SOURCE_DIR}/resources/box/changelog.in
                 ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog}.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog})
  list(APPEND korvel_changelogs ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog}.gz)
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
                ${CMAKE_BINARY_DIR}/packaging/${package}/${korvel_changelog}.gz
          DESTINATION ${usr}share/doc/${package} COMPONENT ${component})
endforeach()
# The override names the plug-in directory the build installs to.
string(REGEX REPLACE "/.*" "" korvel_box_top "${korvel_box_dir}")
# The manifest is a conffile where the host looks for it, outside /etc.
set(korvel_conffile_override "korvel-stb-browser: non-etc-file-marked-as-conffile ${korvel_box_dir}/PluginManifest.xml *")
if(korvel_box_top STREQUAL "opt")
  set(korvel_box_overrides "korvel-stb-browser: dir-or-file-in-opt [opt/*]")
else()
  set(korvel_box_overrides "korvel-stb-browser: non-standard-toplevel-dir [${korvel_box_top}/]\n"
                           "korvel-stb-browser: file-in-unusual-dir [${korvel_box_dir}/*]")
  string(CONCAT korvel_box_overrides ${korvel_box_overrides})
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/box/lintian-overrides.in
               ${CMAKE_BINARY_DIR}/packaging/lintian-overrides @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/lintian-overrides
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
if(KORVEL_PACKAGE_RELEASE)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVEL_PACKAGE_RELEASE})
endif()

set(CPACK_COMPONENT_PLUGIN_GROUP box)
set(CPACK_COMPONENT_PLUGINDOC_GROUP box)
set(CPACK_COMPONENT_DEBUG_GROUP boxdbg)
set(CPACK_COMPONENT_DEBUGDOC_GROUP boxdbg)
set(CPACK_COMPONENT_EMULATOR_GROUP emulator)
set(CPACK_COMPONENT_EMULATORDOC_GROUP emulator)

set(CPACK_DEBIAN_BOX_PACKAGE_NAME korvel-stb-browser)
# The WebDriver remote end loads it when it is switched on (a box under test), not before.
set(CPACK_DEBIAN_BOX_PACKAGE_RECOMMENDS "libmicrohttpd12 (>= 0.9.75)")
set(CPACK_DEBIAN_BOX_DESCRIPTION "browser plug-in of the Korvel IPTV set-top box
The web browser application that the box's host GUI loads: a full-screen
WebKit view of the operator's portal with the JavaScript objects StbMedia,
StbDisplay, StbPVR, stb_media and stb_display over the box's libstbapi.so.1.1,
which the box's firmware provides.")
# The operator edits the home page in the manifest: an upgrade keeps the edit (dpkg asks
# when the package's manifest changed too).
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/${korvel_box_dir}/PluginManifest.xml\n")
set(CPACK_DEBIAN_BOX_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_BOXDBG_PACKAGE_NAME korvel-stb-browser-dbg)
set(CPACK_DEBIAN_BOXDBG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_BOXDBG_DESCRIPTION "debug information of the Korvel set-top box browser plug-in
The plug-in module's separate debug file, found by gdb through the module's
debug link, for reading back traces from the field.")
set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME korvel-emulator)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_RECOMMENDS "fonts-dejavu-core, libmicrohttpd12 (>= 0.9.75)")
if(KORVEL_REAL_MEDIA_BUILT)
  # Its libstbapi plays real media (GStreamer's libraries come with the computed Depends);
  # the decoders are plug-ins found at run time.
  string(APPEND CPACK_DEBIAN_EMULATOR_PACKAGE_RECOMMENDS
         ", gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav")
endif()
set(CPACK_DEBIAN_EMULATOR_DESCRIPTION "emulated Korvel IPTV set-top box for portal developers
Runs the box's browser plug-in on a desktop: the host stand-in stbhost, a
stand-in of the box's libstbapi over an emulated device, the plug-in itself,
and a demo box with a demo portal. korvel-emulator starts the demo, or a
portal of one's own, in a window or offscreen.")

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpackoptions.cmake)
string(CONCAT korvel_cpackoptions [=[
# Read by cpack: which of the packages, at which prefix, depending on what.
set(korvel_shlibdeps_work "]=] "${CMAKE_BINARY_DIR}/packaging/shlibdeps" [=[")
set(korvel_shlibdeps_dirs "]=] "${korvel_shlibdeps_dirs}" [=[")
set(korvel_stbapi_dir "]=] "$<TARGET_FILE_DIR:Stbapi::stbapi>" [=[")
set(korvel_deb_arch "]=] "${korvel_deb_arch}" [=[")

# korvel_depends(VAR PACKAGE BINARY...): the Depends of PACKAGE holding the binaries.
function(korvel_depends var package)
  find_program(korvel_shlibdeps dpkg-shlibdeps)
  if(NOT korvel_shlibdeps)
    message(FATAL_ERROR "dpkg-shlibdeps not found; it comes with Debian's package dpkg-dev and computes the packages' Depends")
  endif()
  set(work "${korvel_shlibdeps_work}/${package}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "Source: korvelstbbrowser\n\nPackage: ${package}\nArchitecture: any\n")
  # The box's own libstbapi is no Debian package: named as the package's own, then left out.
  file(WRITE "${work}/shlibs.local" "libstbapi 1.1 ${package}\n")
  set(binaries "")
  foreach(binary ${ARGN})
    list(APPEND binaries "-e${binary}")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${korvel_deb_arch}
            ${korvel_shlibdeps} -O -Lshlibs.local -x${package} -l${korvel_stbapi_dir} ${korvel_shlibdeps_dirs}
            ${binaries}
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${package}:\n${err}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(KORVEL_PACKAGE STREQUAL "emulator")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_COMPONENTS_ALL emulator emulatordoc)
  korvel_depends(CPACK_DEBIAN_EMULATOR_PACKAGE_DEPENDS korvel-emulator ]=] "${korvel_emulator_binaries}" [=[)
elseif(KORVEL_PACKAGE STREQUAL "box")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_COMPONENTS_ALL plugin plugindoc debug debugdoc)
  korvel_depends(CPACK_DEBIAN_BOX_PACKAGE_DEPENDS korvel-stb-browser ]=] "${korvel_box_binaries}" [=[)
  # The debug file fits the module of exactly this build.
  set(CPACK_DEBIAN_BOXDBG_PACKAGE_DEPENDS "korvel-stb-browser (= ]=] "${korvel_package_version}" [=[)")
else()
  message(FATAL_ERROR "cpack -D KORVEL_PACKAGE=box or cpack -D KORVEL_PACKAGE=emulator")
endif()
]=])
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/cpackoptions.cmake CONTENT "${korvel_cpackoptions}")
include(CPack)

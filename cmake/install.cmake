# cmake --install: the box's plug-in directory as the host expects it, and the emulated
# box for desktops. Components:
#   plugin    the box: KORVEL_BOX_PLUGIN_DIR under the prefix (install a box image with
#             --prefix IMAGE_ROOT): the stripped module, PluginManifest.xml, error.html
#   debug     the module's debug information, usr/lib/debug/KORVEL_BOX_PLUGIN_DIR/
#             libkorvelstbbrowser.so.debug, where gdb looks for it by the module's debug link,
#             and usr/lib/debug/.build-id/XX/REST.debug, a link to it by the build-id
#   emulator  bin/korvel-emulator, lib/korvel-emulator/ (stbhost, the stand-in
#             libstbapi.so.1.1, the module), share/korvel-emulator/ (demo box and portal)
# Nothing installed carries a RUNPATH into the build tree; every program and library is
# stripped.

set(KORVEL_BOX_PLUGIN_DIR "/sdk/qt/STBGUI_PLUGIN/stbbrowser" CACHE STRING
    "The plug-in's directory on the box, the directory the host hands to the plug-in")
set(KORVEL_HOMEPAGE "file://${KORVEL_BOX_PLUGIN_DIR}/error.html" CACHE STRING
    "The home page of the installed manifest: the operator's portal")
string(REGEX REPLACE "^/+" "" korvel_box_dir "${KORVEL_BOX_PLUGIN_DIR}")

# korvel_install_stripped(TARGET DESTINATION COMPONENT [DEBUG_LINK file])
function(korvel_install_stripped target destination component)
  cmake_parse_arguments(S "" "DEBUG_LINK" "" ${ARGN})
  install(TARGETS ${target}
    RUNTIME DESTINATION ${destination} COMPONENT ${component}
    LIBRARY DESTINATION ${destination} COMPONENT ${component} NAMELINK_SKIP)
  set(link "")
  if(S_DEBUG_LINK)
    set(link "--add-gnu-debuglink=${S_DEBUG_LINK}")
  endif()
  install(CODE "
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded --remove-section=.comment ${link} \"\${file}\"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"Cannot strip \${file}\")
    endif()" COMPONENT ${component})
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/resources/box/PluginManifest.xml.in
               ${CMAKE_BINARY_DIR}/box/PluginManifest.xml @ONLY)
korvel_install_stripped(korvelstbbrowser ${korvel_box_dir} plugin
  DEBUG_LINK $<TARGET_FILE:korvelstbbrowser>.debug)
install(FILES ${CMAKE_BINARY_DIR}/box/PluginManifest.xml ${PROJECT_SOURCE_DIR}/resources/box/error.html
        DESTINATION ${korvel_box_dir} COMPONENT plugin)
install(FILES $<TARGET_FILE:korvelstbbrowser>.debug
        DESTINATION usr/lib/debug/${korvel_box_dir} COMPONENT debug)
# gdb finds the debug file by the module's build-id first: usr/lib/debug/.build-id/XX/REST.debug,
# here a link to the file above.
install(CODE "
  execute_process(COMMAND \"${CMAKE_READELF}\" -n \"$<TARGET_FILE:korvelstbbrowser>\" OUTPUT_VARIABLE notes)
  if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
    message(FATAL_ERROR \"$<TARGET_FILE:korvelstbbrowser> has no build-id\")
  endif()
  set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/usr/lib/debug/.build-id/\${CMAKE_MATCH_1}\")
  file(MAKE_DIRECTORY \"\${dir}\")
  file(CREATE_LINK \"../../${korvel_box_dir}/libkorvelstbbrowser.so.debug\" \"\${dir}/\${CMAKE_MATCH_2}.debug\" SYMBOLIC)
  " COMPONENT debug)

if(KORVEL_BUILD_PLATFORM)
  korvel_install_stripped(stbhost lib/korvel-emulator emulator)
  korvel_install_stripped(stbapi lib/korvel-emulator emulator)
  korvel_install_stripped(korvelstbbrowser lib/korvel-emulator emulator)
  # The stand-in library lies beside stbhost; the module finds it loaded already.
  set_target_properties(stbhost PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/platform/korvel-emulator DESTINATION bin COMPONENT emulator)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/box ${PROJECT_SOURCE_DIR}/demo/portal
          DESTINATION share/korvel-emulator COMPONENT emulator USE_SOURCE_PERMISSIONS)
  install(FILES ${PROJECT_SOURCE_DIR}/demo/device.json ${PROJECT_SOURCE_DIR}/demo/plugin/PluginManifest.xml.in
          DESTINATION share/korvel-emulator COMPONENT emulator)
endif()

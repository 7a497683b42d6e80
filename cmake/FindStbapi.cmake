# The box vendor's own libstbapi, for a build without the emulated box
# (-DKORVEL_BUILD_PLATFORM=OFF):
#
#   KORVEL_STBAPI_LIBRARY      the library (libstbapi.so.1.1, or a libstbapi.so link to it)
#   KORVEL_STBAPI_INCLUDE_DIR  the directory holding the vendor's stbapi.h
#
# Both are searched for (in the sysroot when cross-building) when not given. Defines the
# imported target Stbapi::stbapi.

find_library(KORVEL_STBAPI_LIBRARY NAMES stbapi libstbapi.so.1.1
             DOC "The box's native device library libstbapi.so.1.1")
find_path(KORVEL_STBAPI_INCLUDE_DIR stbapi.h DOC "The directory of the box's stbapi.h")

# A path given by hand is not searched for, so it is checked here.
foreach(var KORVEL_STBAPI_LIBRARY KORVEL_STBAPI_INCLUDE_DIR)
  if(${var} AND NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var} is ${${var}}, which does not exist.")
  endif()
endforeach()
if(KORVEL_STBAPI_INCLUDE_DIR AND NOT EXISTS "${KORVEL_STBAPI_INCLUDE_DIR}/stbapi.h")
  message(FATAL_ERROR "KORVEL_STBAPI_INCLUDE_DIR is ${KORVEL_STBAPI_INCLUDE_DIR}, which holds no stbapi.h.")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Stbapi
  REQUIRED_VARS KORVEL_STBAPI_LIBRARY KORVEL_STBAPI_INCLUDE_DIR
  REASON_FAILURE_MESSAGE
    "Without the emulated box the plug-in links the box's own libstbapi: give -DKORVEL_STBAPI_LIBRARY=/path/to/libstbapi.so.1.1 and -DKORVEL_STBAPI_INCLUDE_DIR=/directory/of/stbapi.h, or build the emulated box (-DKORVEL_BUILD_PLATFORM=ON).")

if(Stbapi_FOUND AND NOT TARGET Stbapi::stbapi)
  add_library(Stbapi::stbapi SHARED IMPORTED)
  set_target_properties(Stbapi::stbapi PROPERTIES
    IMPORTED_LOCATION "${KORVEL_STBAPI_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${KORVEL_STBAPI_INCLUDE_DIR}")
endif()

# The box vendor's own libstbapi, for a build without the emulated box
# (-DKORVEL_BUILD_PLATFORM=OFF):
#
#   KORVEL_STBAPI_LIBRARY      the library (libstbapi.so.1.1, or a libstbapi.so link to it)
#   KORVEL_STBAPI_INCLUDE_DIR  the directory holding the vendor's stbapi.h
#
# Both are searched for (in the sysroot when cross-building) when not given. Defines the
# imported target Stbapi::stbapi.

# korvel_check_elf_library(VAR): the file VAR names is an ELF shared library of the CPU
# being built for; else the configure stops here rather than at the link or on the box.
function(korvel_check_elf_library var)
  file(READ "${${var}}" header LIMIT 20 HEX)
  if(NOT header MATCHES "^7f454c46(..)(..)....................(..)(..)(..)(..)")
    message(FATAL_ERROR "${var} is ${${var}}, which is not an ELF shared library.")
  endif()
  set(class ${CMAKE_MATCH_1})
  set(data ${CMAKE_MATCH_2})
  if(data STREQUAL "01")
    set(type "${CMAKE_MATCH_4}${CMAKE_MATCH_3}")
    set(machine "${CMAKE_MATCH_6}${CMAKE_MATCH_5}")
  else()
    set(type "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
    set(machine "${CMAKE_MATCH_5}${CMAKE_MATCH_6}")
  endif()
  if(NOT type STREQUAL "0003")
    message(FATAL_ERROR "${var} is ${${var}}, an ELF file but no shared library.")
  endif()
  # ELF machine numbers of the CPUs a box or a desktop may have.
  set(names "0008" "MIPS" "003e" "x86-64" "0003" "x86" "00b7" "AArch64" "0028" "ARM")
  set(cpu "")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^mips")
    set(cpu "0008")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(cpu "003e")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
    set(cpu "0003")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(cpu "00b7")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(cpu "0028")
  endif()
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(want_class "01")
  if(bits EQUAL 64)
    set(want_class "02")
  endif()
  set(want_data "")
  if(CMAKE_CXX_BYTE_ORDER STREQUAL "LITTLE_ENDIAN")
    set(want_data "01")
  elseif(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
    set(want_data "02")
  endif()
  if((cpu AND NOT machine STREQUAL cpu) OR NOT class STREQUAL want_class
     OR (want_data AND NOT data STREQUAL want_data))
    list(FIND names "${machine}" at)
    set(found "ELF machine 0x${machine}")
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET names ${at} found)
    endif()
    if(class STREQUAL "01")
      string(APPEND found " 32-bit")
    else()
      string(APPEND found " 64-bit")
    endif()
    if(data STREQUAL "01")
      string(APPEND found " little-endian")
    else()
      string(APPEND found " big-endian")
    endif()
    message(FATAL_ERROR "${var} is ${${var}}, a library for ${found}, not for the ${CMAKE_SYSTEM_PROCESSOR} ${bits}-bit CPU this tree is built for.")
  endif()
endfunction()

find_library(KORVEL_STBAPI_LIBRARY NAMES stbapi libstbapi.so.1.1
             DOC "The box's native device library libstbapi.so.1.1")
find_path(KORVEL_STBAPI_INCLUDE_DIR stbapi.h DOC "The directory of the box's stbapi.h")

# A path given by hand is not searched for, so it is checked here.
foreach(var KORVEL_STBAPI_LIBRARY KORVEL_STBAPI_INCLUDE_DIR)
  if(${var} AND NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var} is ${${var}}, which does not exist.")
  endif()
endforeach()
if(KORVEL_STBAPI_LIBRARY AND IS_DIRECTORY "${KORVEL_STBAPI_LIBRARY}")
  message(FATAL_ERROR "KORVEL_STBAPI_LIBRARY is ${KORVEL_STBAPI_LIBRARY}, a directory: give the library file itself (DIR/libstbapi.so.1.1).")
endif()
if(KORVEL_STBAPI_LIBRARY)
  korvel_check_elf_library(KORVEL_STBAPI_LIBRARY)
endif()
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

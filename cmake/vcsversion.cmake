# Writes OUT with the source tree's commit id, or forty zeros outside a git checkout.
# Runs at every build, and rewrites OUT only when the id changed.
execute_process(COMMAND git -C "${SRC}" rev-parse --verify HEAD
                OUTPUT_VARIABLE rev RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT rev MATCHES "^[0-9a-f]+$")
  string(REPEAT "0" 40 rev)
endif()
set(text "#define KORVEL_VCS_REVISION \"${rev}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()

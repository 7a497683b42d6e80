# KORVEL_SANITIZE: ASan and UBSan on our own code. KORVEL_FUZZ adds libFuzzer's
# coverage instrumentation, so that the fuzz targets see into the readers they drive.
if(KORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVEL_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  set(KORVEL_SANITIZE ON)
  target_compile_options(korvel_sanitize INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(korvel_sanitize INTERFACE -fsanitize=fuzzer-no-link)
endif()
# No vptr check: it needs the type info of every class cast to, and the host holds no
# copy of the plug-in's classes (it reaches CStbApplication through qt_metacast).
if(KORVEL_SANITIZE)
  target_compile_options(korvel_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-optimize-sibling-calls)
  target_link_options(korvel_sanitize INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr)
endif()

target_sources(korvel_jsapi PRIVATE
  displayshared.h displayshared.cpp
  manifestsizes.h manifestsizes.cpp
  stbdisplay.h stbdisplay.cpp
  stbdisplay_system.cpp
  stbdisplay_files.cpp
  storagelisting.cpp
  logfile.cpp
  scriptprocess.h scriptprocess.cpp)

target_sources(korvelcore PRIVATE
  displaytools.h displaytools.cpp
  stbdisplay.h stbdisplay.cpp
  stbdisplay_system.cpp
  stbdisplay_files.cpp
  storagelisting.cpp
  logfile.cpp
  scriptprocess.h scriptprocess.cpp)

target_sources(korvelcore PRIVATE
  stbmedia.h
  stbmedia.cpp
  stbmedia_controls.cpp
  stbmedia_tracks.cpp
  mediashared.h
  mediashared.cpp)

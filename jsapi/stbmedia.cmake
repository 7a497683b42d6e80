target_sources(korvelcore PRIVATE
  stbmedia.h
  stbmedia.cpp
  stbmedia_controls.cpp
  stbmedia_tracks.cpp
  stbmedia_p.h
  stbmedia_p.cpp)

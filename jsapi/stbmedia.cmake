target_sources(korvel_jsapi PRIVATE
  stbmedia.h
  stbmedia.cpp
  stbmedia_controls.cpp
  stbmedia_tracks.cpp
  mediashared.h
  mediashared.cpp)

target_sources(korvel_jsapi PRIVATE
  deprecated/jsontext.h deprecated/jsontext.cpp
  deprecated/jsontextwriter.h deprecated/jsontextwriter.cpp
  deprecated/stb_media.h
  deprecated/stb_media.cpp
  deprecated/stb_media_controls.cpp
  deprecated/stb_media_tracks.cpp
  deprecated/stb_display.h
  deprecated/stb_display.cpp
  deprecated/stb_display_system.cpp
  deprecated/stb_display_files.cpp)

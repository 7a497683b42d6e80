target_sources(korvelcore PRIVATE
  stbpvr.cpp stbpvr.h
  stbpvr_time.cpp stbpvr_time.h)

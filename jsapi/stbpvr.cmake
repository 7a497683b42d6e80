target_sources(korvel_jsapi PRIVATE
  stbpvr.cpp stbpvr.h
  stbpvr_time.cpp stbpvr_time.h)

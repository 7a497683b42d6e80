// Compiled once against the plug-in's own declaration and once against the header the
// build uses, each time defining the table named KORVEL_LAYOUT_TABLE.
#include "recordlayout.h"

#include KORVEL_LAYOUT_HEADER

#include <type_traits>

#define KORVEL_FIELD(record, field)                                                                                    \
    {                                                                                                                  \
#record, #field, sizeof(record), offsetof(record, field), sizeof(record::field),                               \
            std::extent_v < decltype(record::field)>                                                                   \
    }

extern const RecordField KORVEL_LAYOUT_TABLE[] = {
    KORVEL_FIELD(KVL_Rect, x),
    KORVEL_FIELD(KVL_Rect, y),
    KORVEL_FIELD(KVL_Rect, width),
    KORVEL_FIELD(KVL_Rect, height),
    KORVEL_FIELD(KVL_Resolution, width),
    KORVEL_FIELD(KVL_Resolution, height),
    KORVEL_FIELD(KVL_ChromaKey, r),
    KORVEL_FIELD(KVL_ChromaKey, g),
    KORVEL_FIELD(KVL_ChromaKey, b),
    KORVEL_FIELD(KVL_ChromaKey, a),
    KORVEL_FIELD(KVL_TrackInfo, id),
    KORVEL_FIELD(KVL_TrackInfo, descr),
    KORVEL_FIELD(KVL_TrackInfo, supported),
    KORVEL_FIELD(KVL_TrackInfo, encoding),
    KORVEL_FIELD(KVL_MulticastEvent, ip_port),
    KORVEL_FIELD(KVL_MulticastEvent, state),
    KORVEL_FIELD(KVL_RecordInfo, id),
    KORVEL_FIELD(KVL_RecordInfo, reserved),
    KORVEL_FIELD(KVL_RecordInfo, addr),
    KORVEL_FIELD(KVL_RecordInfo, duration),
    KORVEL_FIELD(KVL_RecordInfo, file),
    KORVEL_FIELD(KVL_RecordInfo, start),
    KORVEL_FIELD(KVL_RecordInfo, state),
    {nullptr, nullptr, 0, 0, 0, 0},
};

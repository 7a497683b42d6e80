#ifndef KVLEMU_REALSTREAMS_GST_H
#define KVLEMU_REALSTREAMS_GST_H

#include "jsapi/stbapi.h"

#include <gst/gst.h>

#include <string>
#include <vector>

namespace kvlemu::detail {

// Starts GStreamer once and checks for the elements the box's sources need; false, with
// the reason, where it cannot play them.
bool gstReady(std::string* why);

// One kind of playbin's streams ("video", "audio" or "text") as the box lists them; ids
// gets their track ids (PIDs of MPEG-TS, else indexes) in playbin's order.
std::vector<KVL_TrackInfo> tracksOf(GstElement* playbin, const char* kind, std::vector<int>* ids);

} // namespace kvlemu::detail

#endif

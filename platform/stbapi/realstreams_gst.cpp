// GStreamer's start and what the stand-in reads of a stream: its tracks, with the PIDs
// and languages a box reports.

#include "realstreams_gst.h"

#include "stbapi_control.h"

#include <gst/tag/tag.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kvlemu::detail {

namespace {

// What the box's own sources need (files and MPEG-TS over HTTP and UDP, H.264 and MPEG
// audio), one of each Debian package: base, good, bad, libav.
const char* const kRequiredElements[] = {"playbin",      "appsink",     "fakesink",      "videoconvert",
                                         "audioconvert", "souphttpsrc", "udpsrc",        "tsdemux",
                                         "h264parse",    "avdec_h264",  "mpegaudioparse"};

} // namespace

bool gstReady(std::string* why)
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = std::string("GStreamer does not start: ") + (error ? error->message : "no reason given");
            g_clear_error(&error);
            return;
        }
        // Registered before the engine can exist (it plays only once this succeeded), so
        // it runs after the engine has stopped: what GStreamer keeps for the process is
        // given back, and a leak check sees none of it.
        std::atexit(gst_deinit);
        for (const char* name : kRequiredElements) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (!factory) {
                failure = std::string("the GStreamer element \"") + name
                    + "\" is not installed (Debian: gstreamer1.0-plugins-base, -good, -bad, -libav)";
                return;
            }
            gst_object_unref(factory);
        }
    });
    if (why)
        *why = failure;
    return failure.empty();
}

namespace {

// The PID of an MPEG-TS elementary stream ends its stream id as eight hex digits.
int trackId(GstPad* pad, int index)
{
    gchar* streamId = pad ? gst_pad_get_stream_id(pad) : nullptr;
    int id = index;
    if (streamId) {
        const char* last = std::strrchr(streamId, '/');
        if (last && std::strlen(last + 1) == 8
            && std::all_of(last + 1, last + 9, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            id = static_cast<int>(std::strtol(last + 1, nullptr, 16));
        g_free(streamId);
    }
    return id;
}

std::string tagText(const GstTagList* tags, const char* tag)
{
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &value))
        return {};
    std::string text(value);
    g_free(value);
    return text;
}

} // namespace

std::vector<KVL_TrackInfo> tracksOf(GstElement* playbin, const char* kind, std::vector<int>* ids)
{
    gint count = 0;
    g_object_get(playbin, (std::string("n-") + kind).c_str(), &count, nullptr);
    const std::string padSignal = std::string("get-") + kind + "-pad";
    const std::string tagSignal = std::string("get-") + kind + "-tags";
    const bool video = std::strcmp(kind, "video") == 0;
    std::vector<KVL_TrackInfo> tracks;
    ids->clear();
    for (gint i = 0; i < count; ++i) {
        GstPad* pad = nullptr;
        GstTagList* tags = nullptr;
        g_signal_emit_by_name(playbin, padSignal.c_str(), i, &pad);
        g_signal_emit_by_name(playbin, tagSignal.c_str(), i, &tags);
        const int id = trackId(pad, i);
        // What a portal shows of a sound or subtitle track is its language; the codec
        // where the stream names none.
        std::string descr = video ? std::string() : tagText(tags, GST_TAG_LANGUAGE_CODE);
        // Boxes name languages with three letters (ISO 639-2), as MPEG-TS carries them.
        if (const gchar* iso = descr.empty() ? nullptr : gst_tag_get_language_code_iso_639_2B(descr.c_str()))
            descr = iso;
        if (descr.empty())
            descr = tagText(tags,
                            video                                 ? GST_TAG_VIDEO_CODEC
                                : std::strcmp(kind, "audio") == 0 ? GST_TAG_AUDIO_CODEC
                                                                  : GST_TAG_SUBTITLE_CODEC);
        if (descr.empty())
            descr = tagText(tags, GST_TAG_CODEC);
        tracks.push_back(kvlemu::track(id, descr.c_str()));
        ids->push_back(id);
        if (pad)
            gst_object_unref(pad);
        if (tags)
            gst_tag_list_unref(tags);
    }
    return tracks;
}

} // namespace kvlemu::detail

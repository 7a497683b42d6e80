// Real playback through GStreamer: a playbin per player, driven from a thread of the
// engine's own that runs a GLib main context. Pictures go to an appsink (kept for the
// host's composite), sound to a clocked fake sink, so a machine without a sound device
// plays at the pipeline's own pace.

#include "realmedia.h"

#include "realstreams_gst.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {
Q_LOGGING_CATEGORY(lcMedia, "kvlemu.media")
}

namespace kvlemu::detail {

namespace {

// Interval in milliseconds between two position reports to realTick.
constexpr guint kTickMs = 1000;
// A network source that sends nothing for this long has failed, as a box gives up on it.
constexpr guint kStallSeconds = 4;

// Deleter that gives back one reference. A GstRef must therefore be handed a reference of its own,
// as Engine::pipeline does with gst_object_ref.
template <typename T>
struct GstUnref
{
    void operator()(T* object) const { gst_object_unref(object); }
};
template <typename T>
using GstRef = std::unique_ptr<T, GstUnref<T>>;

// Says which playback a callback belongs to. Each callback gets its own heap copy, freed by its
// destroy notification. Comparing the session number with the one in sessions_ exposes news from a
// source that the player has since left.
struct Tag
{
    KVL_ID id;
    uint64_t session;
};

// One player's pipeline and what is known of it. Entries are added and removed on the engine's
// thread only; open creates one and teardown releases what it owns.
struct Session
{
    uint64_t session = 0;
    GstElement* pipeline = nullptr; // owned
    // Both sources hold a reference of ours besides the context's, and teardown destroys and
    // releases them. tick stays null until the pipeline first plays.
    GSource* bus = nullptr;
    GSource* tick = nullptr;
    // Where to begin once the pipeline has prerolled; a realSeek that arrives earlier just
    // replaces it.
    int64_t startMs = 0;
    // Until this is true, pause and seek requests are only noted here and take effect when the
    // preroll is done.
    bool prerolled = false;
    // Set at the first change to playing, so that resuming after a pause does not report the start
    // again.
    bool started = false;
    bool paused = false;
    int speed = 1;
    // Track ids (PIDs of MPEG-TS, else indexes) in the order of playbin's stream numbers.
    std::vector<int> videoIds, audioIds, textIds;
};

// The newest picture of a player, as width * height words without padding between the rows.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// playbin's flag "text": subtitles drawn over the picture. A box shows none until asked.
constexpr guint kTextFlag = 1u << 2;

void showSubtitles(GstElement* playbin, bool shown)
{
    // Read, changed and written back, because the same property holds playbin's other flags, which
    // have to survive.
    guint flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    g_object_set(playbin, "flags", shown ? flags | kTextFlag : flags & ~kTextFlag, nullptr);
}

// Owns the thread, the GLib loop and the sessions. Pipelines are opened, steered and torn down in
// tasks and callbacks on that thread, which keeps these steps in order without holding a lock
// across GStreamer calls. Other threads post tasks or make short queries under mutex_, and
// GStreamer's streaming threads deliver pictures through onSample.
class Engine
{
public:
    // The first call creates the engine and so starts its thread; started_ tells ifStarted that
    // this has happened.
    static Engine& instance()
    {
        static Engine engine;
        started_ = true;
        return engine;
    }
    // For calls that make sense only after an open: pausing or closing when nothing was ever
    // played does not start a thread.
    static Engine* ifStarted() { return started_ ? &instance() : nullptr; }

    ~Engine()
    {
        // Quitting is posted as well, since a quit issued before the loop runs would be lost. The
        // pipelines go first, while the thread that owns them still works.
        post([this] {
            teardownAll();
            g_main_loop_quit(loop_);
        });
        // The thread uses loop_ and context_ until it ends, so they may be released only after the
        // join.
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // Runs on the engine's thread, in order of posting.
    void post(std::function<void()> task)
    {
        // Idle sources have a lower priority than the bus and timer sources, so messages that are
        // already waiting are handled before a posted task.
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Makes the task run once; removing the source also calls the deleter passed
                // below.
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(task)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context_);
        // The context holds its own reference from the attach on, so ours can go.
        g_source_unref(source);
    }

    // Blocks until the tasks posted before it have run. Called on the engine's own thread it would
    // wait for itself without end.
    void wait()
    {
        std::promise<void> done;
        post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    void open(KVL_ID id, uint64_t session, const std::string& uri, int64_t startMs, int volume, int mute,
              bool subtitles);
    void teardown(KVL_ID id);
    void teardownAll()
    {
        // The ids are copied first, because teardown locks mutex_ itself and erases from the map
        // this loop would be walking.
        std::vector<KVL_ID> ids;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& entry : sessions_)
                ids.push_back(entry.first);
        }
        for (KVL_ID id : ids)
            teardown(id);
    }
    void message(const Tag& tag, GstMessage* message);
    void tick(const Tag& tag);
    void seek(Session& s, int64_t positionMs, int speed);

    // Runs body on the session of id on the engine's thread, if it has one.
    void onSession(KVL_ID id, std::function<void(Session&)> body)
    {
        // The session is looked up when the task runs, not when it is posted. A pause posted right
        // after an open therefore finds the session which that open has made.
        post([this, id, body = std::move(body)] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto it = sessions_.find(id);
            if (it == sessions_.end())
                return;
            Session& s = it->second;
            lock.unlock(); // only this thread changes sessions_
            // Runs without the lock: a seek or state change may wait for a streaming thread, and
            // that thread may be waiting for mutex_ in onSample.
            body(s);
        });
    }

    // The pipeline of id, for a query from any thread.
    GstRef<GstElement> pipeline(KVL_ID id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(id);
        if (it == sessions_.end())
            return nullptr;
        // The extra reference is taken under the lock, so the element outlives a teardown that
        // happens while the caller is still querying it.
        return GstRef<GstElement>(GST_ELEMENT(gst_object_ref(it->second.pipeline)));
    }

    // The id of one of playbin's stream numbers, -1 for none.
    int trackIdOf(KVL_ID id, std::vector<int> Session::*ids, int index)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(id);
        // With ids {257, 258}, index 1 gives 258, while 2 or -1 gives -1. The lists are empty
        // until the pipeline first plays, so the answer is -1 until then too.
        if (it == sessions_.end() || index < 0 || size_t(index) >= (it->second.*ids).size())
            return -1;
        return (it->second.*ids)[size_t(index)];
    }

    // Hands out copies, so the caller can draw at leisure while onSample replaces the stored
    // pictures.
    std::vector<VideoFrame> frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<VideoFrame> out;
        for (const auto& [id, frame] : frames_) {
            VideoFrame f;
            f.player = id;
            f.width = frame.width;
            f.height = frame.height;
            f.pixels = frame.pixels;
            out.push_back(std::move(f));
        }
        return out;
    }

private:
    Engine()
        : context_(g_main_context_new())
        , loop_(g_main_loop_new(context_, FALSE))
    {
        // Started in the body, once context_ and loop_ exist. Tasks posted before the loop runs
        // wait in the context.
        thread_ = std::thread([this] {
            // Code on this thread that asks GLib for the thread's default context now gets this
            // one, whose loop is running.
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data);
    void fail(KVL_ID id, uint64_t session, const std::string& text);
    void attach(GSource* source, const Tag& tag, GSourceFunc callback);

    // Atomic because ifStarted reads it from whichever thread makes a real*() call.
    static inline std::atomic<bool> started_{false};
    // Declared before loop_, as members are initialised in this order and the loop is made from
    // the context.
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::mutex mutex_; // sessions_ as other threads read it, and frames_
    std::map<KVL_ID, Session> sessions_;
    // A player has an entry only while it has a session: teardown erases both together, and
    // onSample checks the session before it stores.
    std::map<KVL_ID, Frame> frames_;
};

void Engine::attach(GSource* source, const Tag& tag, GSourceFunc callback)
{
    // GLib owns this copy of the tag and deletes it when the source is destroyed.
    g_source_set_callback(source, callback, new Tag(tag), [](gpointer data) { delete static_cast<Tag*>(data); });
    g_source_attach(source, context_);
}

void Engine::open(KVL_ID id, uint64_t session, const std::string& uri, int64_t startMs, int volume, int mute,
                  bool subtitles)
{
    // A player has at most one pipeline, so the previous source goes before the new one is built.
    teardown(id);
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    if (!playbin || !videoSink || !audioSink) {
        // New elements carry a floating reference; ref_sink turns it into a real one, and the
        // unref then frees the element.
        for (GstElement* element : {playbin, videoSink, audioSink}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        fail(id, session, "cannot make a playbin");
        return;
    }
    // 0xffRRGGBB words in the machine's byte order.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                                        G_BYTE_ORDER == G_LITTLE_ENDIAN ? "BGRx" : "xRGB", nullptr);
    // With one buffer and drop set, the sink keeps only the newest picture and never holds up
    // decoding; sync releases each picture at its time on the clock.
    g_object_set(videoSink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = &Engine::onSample;
    // The sink calls onSample on a streaming thread and deletes the tag when it lets go of the
    // callbacks.
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, new Tag{id, session},
                               [](gpointer data) { delete static_cast<Tag*>(data); });
    // fakesink does not follow the clock by default; without this, sound would be consumed as fast
    // as it can be decoded.
    g_object_set(audioSink, "sync", TRUE, nullptr);
    // Volume comes in percent and playbin wants a factor: 40 becomes 0.4.
    g_object_set(playbin, "uri", uri.c_str(), "video-sink", videoSink, "audio-sink", audioSink, "volume",
                 volume / 100.0, "mute", mute != 0, nullptr);
    showSubtitles(playbin, subtitles);
    g_signal_connect(playbin, "source-setup", G_CALLBACK(+[](GstElement*, GstElement* source, gpointer) {
                         // Give up on a silent network source instead of waiting for ever.
                         if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "retries"))
                             g_object_set(source, "retries", 0, nullptr);
                         const char* factory = GST_OBJECT_NAME(gst_element_get_factory(source));
                         // udpsrc counts its timeout in nanoseconds, so 4 s is 4,000,000,000. When
                         // it runs out, the element posts GstUDPSrcTimeout, which message() turns
                         // into a failure.
                         if (std::strcmp(factory, "udpsrc") == 0)
                             g_object_set(source, "timeout", guint64(kStallSeconds) * GST_SECOND, nullptr);
                         else if (std::strcmp(factory, "rtpsrc") == 0)
                             g_object_set(source, "encoding-name", "MP2T", nullptr); // what IPTV sends
                         else if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "timeout"))
                             g_object_set(source, "timeout", kStallSeconds, nullptr);
                     }),
                     nullptr);

    Session s;
    s.session = session;
    // Takes over the floating reference, which makes the session the owner; teardown gives it
    // back.
    s.pipeline = GST_ELEMENT(gst_object_ref_sink(playbin));
    s.startMs = startMs;
    GstBus* bus = gst_element_get_bus(playbin);
    // The watch keeps its own reference to the bus, so the one fetched above can be dropped at
    // once.
    s.bus = gst_bus_create_watch(bus);
    gst_object_unref(bus);
    attach(s.bus, Tag{id, session}, G_SOURCE_FUNC(+[](GstBus*, GstMessage* message, gpointer data) {
               Engine::instance().message(*static_cast<Tag*>(data), message);
               return gboolean(G_SOURCE_CONTINUE);
           }));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Has to be stored before the state change: message and onSample discard whatever comes
        // from a session that is not in the map.
        sessions_[id] = std::move(s);
    }
    // Paused first: a start position is sought before the first picture shows. A live
    // source (udp) does not preroll, so it goes on to playing at once.
    const GstStateChangeReturn change = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_NO_PREROLL) {
        std::lock_guard<std::mutex> lock(mutex_);
        // From now on pause and seek requests go straight to the pipeline, and a later ASYNC_DONE
        // does not run the start steps. The start position is not sought for such a source.
        sessions_[id].prerolled = true;
        gst_element_set_state(playbin, GST_STATE_PLAYING);
    }
}

void Engine::teardown(KVL_ID id)
{
    Session s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(id);
        if (it == sessions_.end())
            return;
        // The session leaves the map before its pipeline stops, so a picture that still arrives
        // finds no entry and is not stored.
        s = std::move(it->second);
        sessions_.erase(it);
        frames_.erase(id);
    }
    for (GSource* source : {s.bus, s.tick}) {
        if (source) {
            // Destroying a source detaches it from the loop, so no further message or tick comes
            // for this session; the unref drops the reference the session held.
            g_source_destroy(source);
            g_source_unref(source);
        }
    }
    // Done without the lock: going to NULL waits for the streaming threads, and one of them may be
    // waiting for mutex_ in onSample.
    gst_element_set_state(s.pipeline, GST_STATE_NULL);
    gst_object_unref(s.pipeline);
}

void Engine::fail(KVL_ID id, uint64_t session, const std::string& text)
{
    qCDebug(lcMedia).noquote() << "player" << id << "failed:" << QString::fromStdString(text);
    // The pipeline is gone before the device hears of the failure. If open failed before storing a
    // session, teardown finds nothing and only the report remains.
    teardown(id);
    realFailed(id, session);
}

void Engine::seek(Session& s, int64_t positionMs, int speed)
{
    // GStreamer counts in nanoseconds: 1500 ms becomes 1,500,000,000.
    const gint64 at = positionMs * GST_MSECOND;
    // Decoded from the key frame before and shown from the exact position.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // Forwards, playback runs from the position and the end stays as it was. Backwards, the
    // position is the end of the segment: at speed -2 and 30 s, the part from 0 to 30 s plays from
    // its end down to 0. Speed 0 must not get here; realRate filters it out.
    const bool done = speed > 0
        ? gst_element_seek(s.pipeline, speed, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, 0)
        : gst_element_seek(s.pipeline, speed, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, at);
    if (!done)
        qCDebug(lcMedia) << "the source refuses a seek to" << positionMs << "ms at speed" << speed;
}

void Engine::message(const Tag& tag, GstMessage* message)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = sessions_.find(tag.id);
    // A message may come from a pipeline that has been closed or replaced; only the session it was
    // tagged with may act on it.
    if (it == sessions_.end() || it->second.session != tag.session)
        return;
    Session& s = it->second;
    // Released because the cases below call teardown, which locks mutex_ itself, and the real*()
    // functions, which expect no engine lock. The reference s stays valid until this thread tears
    // the session down.
    lock.unlock();
    // Each element inside playbin reports its own state changes; only those of the whole pipeline
    // count as the start.
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(s.pipeline);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        // ASYNC_DONE also follows every flushing seek, so the flag limits the start steps to the
        // first one. Without it the seek to startMs would trigger itself again.
        if (!s.prerolled) {
            s.prerolled = true;
            if (s.startMs > 0)
                seek(s, s.startMs, 1);
            // A pause requested during preroll was only noted; the pipeline then stays paused
            // until realPause resumes it.
            if (!s.paused)
                gst_element_set_state(s.pipeline, GST_STATE_PLAYING);
        }
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        GstState state = GST_STATE_NULL;
        gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        if (!fromPipeline || state != GST_STATE_PLAYING || s.started)
            break;
        s.started = true;
        RealTracks tracks;
        // The id lists filled here are what realSelect and trackIdOf later use to translate
        // between track ids and stream numbers.
        tracks.video = tracksOf(s.pipeline, "video", &s.videoIds);
        tracks.audio = tracksOf(s.pipeline, "audio", &s.audioIds);
        tracks.subtitle = tracksOf(s.pipeline, "text", &s.textIds);
        gint video = -1, audio = -1;
        g_object_get(s.pipeline, "current-video", &video, "current-audio", &audio, nullptr);
        // playbin gives a stream number, the device wants an id: number 1 with ids {257, 258}
        // means 258. With no current stream the PID stays -1.
        if (video >= 0 && size_t(video) < s.videoIds.size())
            tracks.videoPid = s.videoIds[size_t(video)];
        if (audio >= 0 && size_t(audio) < s.audioIds.size())
            tracks.audioPid = s.audioIds[size_t(audio)];
        gint64 duration = -1;
        if (!gst_element_query_duration(s.pipeline, GST_FORMAT_TIME, &duration))
            duration = -1;
        // Created only now and once per session, so the first position report comes a second after
        // the start has been announced.
        s.tick = g_timeout_source_new(kTickMs);
        attach(s.tick, tag, [](gpointer data) {
            Engine::instance().tick(*static_cast<Tag*>(data));
            return gboolean(G_SOURCE_CONTINUE);
        });
        // Nanoseconds become milliseconds, so 90 s is passed as 90000; an unknown length stays -1.
        realStarted(tag.id, tag.session, tracks, duration >= 0 ? duration / GST_MSECOND : -1);
        break;
    }
    case GST_MESSAGE_EOS:
        // This frees the session, so s must not be used afterwards. The tag stays valid, because
        // GLib holds the callback's data until the dispatch has returned.
        teardown(tag.id);
        realEnded(tag.id, tag.session);
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        // Hands over both the error and the debug text, which are freed below once they have been
        // copied into text.
        gst_message_parse_error(message, &error, &debug);
        std::string text =
            std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (error ? error->message : "error");
        if (debug)
            text += std::string(" (") + debug + ")";
        g_clear_error(&error);
        g_free(debug);
        fail(tag.id, tag.session, text);
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (gst_message_has_name(message, "GstUDPSrcTimeout"))
            fail(tag.id, tag.session, "no data for " + std::to_string(kStallSeconds) + " s");
        break;
    default:
        break;
    }
}

void Engine::tick(const Tag& tag)
{
    const GstRef<GstElement> pipeline = this->pipeline(tag.id);
    if (!pipeline)
        return;
    gint64 position = 0, duration = -1;
    // A pipeline that cannot tell its position yet skips this report; the next tick tries again.
    if (!gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &position))
        return;
    if (!gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration))
        duration = -1;
    realTick(tag.id, tag.session, position / GST_MSECOND, duration >= 0 ? duration / GST_MSECOND : -1);
}

// Runs on a GStreamer streaming thread: it copies the picture into words of its own and holds
// mutex_ only to store the result.
GstFlowReturn Engine::onSample(GstAppSink* sink, gpointer data)
{
    const Tag& tag = *static_cast<Tag*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample means that the stream has ended or the sink is stopping.
    if (!sample)
        return GST_FLOW_EOS;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        const auto* bytes = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            // Copied row by row, because a row in the buffer may be longer than its pixels: 100
            // pixels take 400 bytes, and the stride may add padding.
            std::memcpy(&pixels[size_t(y) * size_t(width)], bytes + size_t(y) * size_t(stride), size_t(width) * 4);
            // The fourth byte of these formats is undefined, so it is set to opaque: 0x00336699
            // becomes 0xff336699.
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] |= 0xff000000u;
        }
        gst_video_frame_unmap(&frame);
        Engine& engine = instance();
        std::lock_guard<std::mutex> lock(engine.mutex_);
        const auto it = engine.sessions_.find(tag.id);
        // A late picture of a source that was closed or replaced must not appear under the
        // player's new session.
        if (it != engine.sessions_.end() && it->second.session == tag.session)
            engine.frames_[tag.id] = Frame{width, height, std::move(pixels)};
    }
    gst_sample_unref(sample);
    // A picture that could not be mapped is skipped without stopping the stream.
    return GST_FLOW_OK;
}

} // namespace

bool realMediaReady(std::string* why)
{
    return gstReady(why);
}

void realOpen(KVL_ID id, uint64_t session, const std::string& uri, int64_t startSec, int volume, int mute,
              bool subtitles)
{
    Engine& engine = Engine::instance();
    // The task keeps its own copy of uri, since the caller's string may be gone by the time it
    // runs.
    engine.post([&engine, id, session, uri, startSec, volume, mute, subtitles] {
        engine.open(id, session, uri, startSec * 1000, volume, mute, subtitles);
    });
}

void realSubtitles(KVL_ID id, bool shown)
{
    if (Engine* engine = Engine::ifStarted())
        engine->onSession(id, [shown](Session& s) { showSubtitles(s.pipeline, shown); });
}

void realPause(KVL_ID id, bool paused)
{
    if (Engine* engine = Engine::ifStarted()) {
        engine->onSession(id, [paused](Session& s) {
            s.paused = paused;
            // Before preroll only the wish is stored; message() reads it when the pipeline is
            // ready.
            if (s.prerolled)
                gst_element_set_state(s.pipeline, paused ? GST_STATE_PAUSED : GST_STATE_PLAYING);
        });
    }
}

void realSeek(KVL_ID id, int64_t sec)
{
    if (Engine* engine = Engine::ifStarted()) {
        engine->onSession(id, [engine, sec](Session& s) {
            // A pipeline that has not prerolled cannot seek yet, so the target replaces the start
            // position instead.
            if (s.prerolled)
                engine->seek(s, sec * 1000, s.speed);
            else
                s.startMs = sec * 1000;
        });
    }
}

void realRate(KVL_ID id, int speed)
{
    Engine* engine = Engine::ifStarted();
    // Speed 0 holds the clock's position; a pipeline has no rate 0.
    if (!engine || speed == 0)
        return;
    engine->onSession(id, [engine, speed](Session& s) {
        // Remembered so that later seeks keep this speed.
        s.speed = speed;
        gint64 position = 0;
        // GStreamer sets the rate as part of a seek, so a change of speed is a seek to the current
        // position.
        if (s.prerolled && gst_element_query_position(s.pipeline, GST_FORMAT_TIME, &position))
            engine->seek(s, position / GST_MSECOND, speed);
    });
}

void realSound(KVL_ID id, int volume, int mute)
{
    if (Engine* engine = Engine::ifStarted()) {
        engine->onSession(id, [volume, mute](Session& s) {
            g_object_set(s.pipeline, "volume", volume / 100.0, "mute", mute != 0, nullptr);
        });
    }
}

void realSelect(KVL_ID id, TrackKind kind, int pid)
{
    Engine* engine = Engine::ifStarted();
    if (!engine || (kind != TrackKind::Audio && kind != TrackKind::Subtitle && kind != TrackKind::Video))
        return;
    engine->onSession(id, [kind, pid](Session& s) {
        const std::vector<int>& ids = kind == TrackKind::Audio ? s.audioIds
            : kind == TrackKind::Video                         ? s.videoIds
                                                               : s.textIds;
        // The place in the list is the stream number: pid 258 in {257, 258} selects 1. A pid that
        // is not in the list changes nothing, nor does any pid before the tracks are known.
        const auto found = std::find(ids.begin(), ids.end(), pid);
        if (found == ids.end())
            return;
        const char* property = kind == TrackKind::Audio ? "current-audio"
            : kind == TrackKind::Video                  ? "current-video"
                                                        : "current-text";
        g_object_set(s.pipeline, property, gint(found - ids.begin()), nullptr);
    });
}

void realClose(KVL_ID id)
{
    // Posted like the open, so a close that follows an open on the same thread also runs after it
    // and leaves no pipeline behind.
    if (Engine* engine = Engine::ifStarted())
        engine->post([engine, id] { engine->teardown(id); });
}

void realCloseAll()
{
    Engine* engine = Engine::ifStarted();
    if (!engine)
        return;
    engine->post([engine] { engine->teardownAll(); });
    // The tasks run in order, so when this returns the teardown posted before it is complete.
    engine->wait();
}

std::optional<int64_t> realPositionMs(KVL_ID id)
{
    Engine* engine = Engine::ifStarted();
    const GstRef<GstElement> pipeline = engine ? engine->pipeline(id) : nullptr;
    gint64 position = 0;
    // Empty when nothing was ever opened, when the player has no pipeline, or when the pipeline
    // does not know its position yet.
    if (!pipeline || !gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &position))
        return std::nullopt;
    return position / GST_MSECOND;
}

std::vector<VideoFrame> realFrames()
{
    Engine* engine = Engine::ifStarted();
    return engine ? engine->frames() : std::vector<VideoFrame>();
}

std::optional<PipelineState> realPipelineState(KVL_ID id)
{
    Engine* engine = Engine::ifStarted();
    const GstRef<GstElement> pipeline = engine ? engine->pipeline(id) : nullptr;
    if (!pipeline)
        return std::nullopt;
    gdouble volume = 1;
    gboolean mute = FALSE;
    gint audio = -1, text = -1;
    guint flags = 0;
    g_object_get(pipeline.get(), "volume", &volume, "mute", &mute, "current-audio", &audio, "current-text", &text,
                 "flags", &flags, nullptr);
    // The subtitle track counts as -1 while the text flag is off, even if playbin has a current
    // text stream. The volume is playbin's factor, not the percentage given to realSound.
    return PipelineState{volume, mute != FALSE, engine->trackIdOf(id, &Session::audioIds, audio),
                         (flags & kTextFlag) ? engine->trackIdOf(id, &Session::textIds, text) : -1};
}

} // namespace kvlemu::detail

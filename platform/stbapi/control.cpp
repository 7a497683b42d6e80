#include "stbapi_control.h"

#include "device.h"
#include "devicefile.h"
#include "events.h"
#include "players.h"
#include "realmedia.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

using namespace kvlemu::detail;

namespace kvlemu {

namespace {

// Runs body on the device under its lock.
template <typename Body>
auto locked(Body&& body)
{
    // std::mutex is not recursive, so a body must not call locked() or a function that uses it.
    // The result is returned by value and built before the lock is released.
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    return body(d);
}

bool applyDeviceFile(const QByteArray& json, const std::string& label, std::string* error)
{
    DeviceFile file;
    // A text that cannot be read returns here, before applyTo() has touched the state.
    if (!file.read(json, label, error))
        return false;
    locked([&](Device& d) {
        for (const TimedEvent& event : file.applyTo(d.state)) {
            const std::chrono::milliseconds delay(event.afterMs);
            // A recordings event carries only a value. For the other kind id and event must both
            // be set, as they are dereferenced directly.
            if (event.records)
                postRecordsEvent(event.value, delay);
            else
                postEvent(*event.id, *event.event, event.value, delay);
        }
    });
    return true;
}

std::optional<std::string> optionalText(const char* text)
{
    // Keeps null apart from an empty text; building a std::string from null would be undefined.
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

void setBoxRoot(const std::string& dir)
{
    // A relative dir is fixed against the working directory now, so a later change of that
    // directory does not move the box: "a/../root" called from /srv gives /srv/root. Empty is
    // handled apart because QDir takes it as the working directory, whereas here it means no box
    // root.
    const QString absolute = QDir(QString::fromStdString(dir)).absolutePath();
    const std::string root = dir.empty() ? std::string() : QFile::encodeName(QDir::cleanPath(absolute)).toStdString();
    locked([&](Device& d) { d.boxRoot = root; });
}

bool loadDeviceFile(const std::string& path, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + ": cannot be read: " + file.errorString().toStdString();
        return false;
    }
    return applyDeviceFile(file.readAll(), path, error);
}

bool loadDeviceJson(const std::string& json, std::string* error)
{
    return applyDeviceFile(QByteArray::fromStdString(json), "device JSON", error);
}

void reset()
{
    Device& d = device();
    realCloseAll();
    d.thread.cancelPending();
    d.thread.release();
    locked([](Device& d) {
        d.state = State();
        d.journal.clear();
    });
}

bool realMediaAvailable(std::string* why)
{
    return realMediaReady(why);
}

bool setMediaMode(MediaMode mode, std::string* error)
{
    if (mode == MediaMode::Real && !realMediaReady(error))
        return false;
    locked([&](Device& d) { d.state.media = mode; });
    return true;
}

std::vector<VideoFrame> videoFrames()
{
    std::vector<VideoFrame> frames = realFrames();
    locked([&](Device& d) {
        for (VideoFrame& frame : frames) {
            if (const Player* p = d.state.player(frame.player)) {
                frame.viewport = p->viewport;
                frame.visible = p->visible;
                frame.alpha = p->alpha;
                frame.zoom = p->zoom;
            }
        }
    });
    return frames;
}

std::optional<PipelineState> pipelineState(KVL_ID player)
{
    return realPipelineState(player);
}

bool setJournalFile(const std::string& path)
{
    // The old file is closed before the new one is opened, and an empty path stops there. Mode "w"
    // empties an existing file, and lines already in the memory journal are not copied over. If
    // opening fails, journalFile stays null and only the memory journal goes on.
    return locked([&](Device& d) {
        if (d.journalFile) {
            std::fclose(d.journalFile);
            d.journalFile = nullptr;
        }
        if (path.empty())
            return true;
        d.journalFile = std::fopen(path.c_str(), "w");
        return d.journalFile != nullptr;
    });
}

std::vector<std::string> journal()
{
    return locked([](Device& d) { return d.journal; });
}

void clearJournal()
{
    locked([](Device& d) { d.journal.clear(); });
}

void journalLine(const std::string& line)
{
    locked([&](Device& d) { d.writeJournal(line); });
}

bool forceResult(const std::string& function, int result)
{
    if (!isForceableFunction(function))
        return false;
    // call() still runs the function's body for a forced result of zero or more and skips it for a
    // negative one: forcing 7 on KVL_AddRecord runs the body and returns 7, forcing -1 leaves the
    // recordings alone.
    locked([&](Device& d) { d.state.forcedResults[function] = result; });
    return true;
}

void leavePointersOnFailure(bool on)
{
    locked([&](Device& d) { d.state.pointersOnFailure = on; });
}

void clearForcedResults()
{
    locked([](Device& d) { d.state.forcedResults.clear(); });
}

void fireEvent(KVL_ID id, int event, int value)
{
    postEvent(id, event, value);
}

void fireRecordsCallback(int value)
{
    postRecordsEvent(value);
}

void waitIdle()
{
    device().thread.waitIdle();
}

void holdClock(int64_t wallMs)
{
    device().thread.hold(wallMs);
}

void advanceClock(int64_t ms)
{
    device().thread.advance(ms);
}

DeviceState state()
{
    return locked([](Device& d) {
        DeviceState out;
        // Copies only the BoxState part; handlers, playback and forced results stay behind.
        static_cast<BoxState&>(out) = d.state;
        for (const auto& entry : d.state.players) {
            out.players.push_back(entry.second);
            // The stored position belongs to the playback's origin time, so the copy gets the one
            // worked out for this moment.
            out.players.back().position = positionNow(d.state, entry.second);
        }
        for (const auto& r : d.state.recordings)
            out.recordings.push_back({r->id, fieldText(r->addr), r->duration, fieldText(r->file), r->start, r->state});
        out.recordsCallbackSet = d.state.recordsCallback != nullptr;
        return out;
    });
}

bool hasEventHandler(KVL_ID id, int event)
{
    return locked([&](Device& d) { return d.state.handlers.count({id, event}) != 0; });
}

void setDeviceTexts(const char* model, const char* firmware, const char* serial)
{
    locked([&](Device& d) {
        d.state.model = optionalText(model);
        d.state.firmware = optionalText(firmware);
        d.state.serial = optionalText(serial);
    });
}

void setTextLeftOnFailure(const char* text)
{
    locked([&](Device& d) {
        // Null switches this off, while an empty text leaves it on with an empty buffer. The
        // buffer has 64 bytes, so a longer text is cut to 63 and a NUL.
        d.state.leavesTextOnFailure = text != nullptr;
        copyText(d.state.textLeftOnFailure, text ? std::string(text) : std::string());
    });
}

void setHdmiState(int state)
{
    locked([&](Device& d) { d.state.hdmiState = state; });
}

void setOutportsEnabled(int enabled)
{
    locked([&](Device& d) { d.state.outportsEnabled = enabled; });
}

bool setPlayerTracks(KVL_ID player, TrackKind kind, const std::vector<KVL_TrackInfo>& tracks)
{
    using List = std::vector<KVL_TrackInfo> Player::*;
    // Indexed by the number of kind, so the order must follow the values of TrackKind and a new
    // kind needs an entry.
    static const List lists[] = {&Player::videoTracks, &Player::audioTracks, &Player::subtitleTracks,
                                 &Player::teletextTracks};
    return locked([&](Device& d) {
        Player* p = d.state.player(player);
        if (p)
            p->*lists[static_cast<int>(kind)] = tracks;
        return p != nullptr;
    });
}

bool setPlayerMulticast(KVL_ID player, const char* ipPort, int state)
{
    return locked([&](Device& d) {
        Player* p = d.state.player(player);
        if (!p)
            return false;
        copyText(p->multicast.ip_port, ipPort ? ipPort : "");
        p->multicast.state = state;
        return true;
    });
}

bool setRecordingState(KVL_ID recording, int32_t state)
{
    return locked([&](Device& d) {
        KVL_RecordInfo* record = d.state.recording(recording);
        // Only the number changes; no recordings event is posted from here.
        if (record)
            record->state = state;
        return record != nullptr;
    });
}

void putRecording(const KVL_RecordInfo& record)
{
    locked([&](Device& d) {
        State& s = d.state;
        // Without its plan the recorder no longer carries this recording out itself, also when it
        // replaces a scheduled one.
        s.recordingPlans.erase(record.id);
        // Overwritten in place, so a pointer to its file field stays valid and shows the new name.
        if (KVL_RecordInfo* existing = s.recording(record.id)) {
            *existing = record;
            return;
        }
        s.recordings.push_back(std::make_unique<KVL_RecordInfo>(record));
        // Keeps ids handed out later clear of this one: with the next id at 3, putting in 10 moves
        // it to 11, and putting in 2 leaves it. INT32_MAX is left out because adding 1 would
        // overflow.
        if (record.id >= s.nextRecordingId && record.id < INT32_MAX)
            s.nextRecordingId = record.id + 1;
    });
}

KVL_TrackInfo track(int32_t id, const char* descr, int32_t supported, int32_t encoding)
{
    KVL_TrackInfo info = {};
    info.id = id;
    copyText(info.descr, descr ? descr : "");
    info.supported = supported;
    info.encoding = encoding;
    return info;
}

} // namespace kvlemu

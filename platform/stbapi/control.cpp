#include "stbapi_control.h"

#include "device.h"
#include "devicefile.h"
#include "events.h"
#include "players.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

using namespace kvlemu::detail;

namespace kvlemu {

namespace {

bool applyDeviceFile(const QByteArray& json, const std::string& label, std::string* error)
{
    DeviceFile file;
    if (!parseDeviceFile(json, label, &file, error))
        return false;
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    for (const auto& change : file.changes)
        change(d.state);
    for (const TimedEvent& event : file.events) {
        const std::chrono::milliseconds delay(event.afterMs);
        if (event.records)
            postRecordsEvent(event.value, delay);
        else
            postEvent(event.id, event.event, event.value, delay);
    }
    return true;
}

std::optional<std::string> optionalText(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

void setBoxRoot(const std::string& dir)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.boxRoot = dir.empty() ? std::string()
                            : QFile::encodeName(QDir::cleanPath(QDir(QString::fromStdString(dir)).absolutePath()))
                                  .toStdString();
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
    d.thread.cancelPending();
    d.thread.release();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state = State();
    d.journal.clear();
}

bool setJournalFile(const std::string& path)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.journalFile) {
        std::fclose(d.journalFile);
        d.journalFile = nullptr;
    }
    if (path.empty())
        return true;
    d.journalFile = std::fopen(path.c_str(), "w");
    return d.journalFile != nullptr;
}

std::vector<std::string> journal()
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.journal;
}

void clearJournal()
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.journal.clear();
}

void journalLine(const std::string& line)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.writeJournal(line);
}

bool forceResult(const std::string& function, int result)
{
    if (!isForceableFunction(function))
        return false;
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.forcedResults[function] = result;
    return true;
}

void leaveStaticPointersOnFailure(bool on)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.staticPointersOnFailure = on;
}

void clearForcedResults()
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.forcedResults.clear();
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
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    const State& s = d.state;
    DeviceState out;
    out.model = s.model.value_or(std::string());
    out.firmware = s.firmware.value_or(std::string());
    out.serial = s.serial.value_or(std::string());
    out.hasModel = s.model.has_value();
    out.hasFirmware = s.firmware.has_value();
    out.hasSerial = s.serial.has_value();
    out.graphicsViewport = s.graphicsViewport;
    out.graphicsVisible = s.graphicsVisible;
    out.graphicsAlpha = s.graphicsAlpha;
    out.resolution = s.resolution;
    out.layout = s.layout;
    out.chromaKey = s.chromaKey;
    out.chromaKeyEnabled = s.chromaKeyEnabled;
    out.order = s.order;
    out.bootParams = s.bootParams;
    out.bootParamSyncs = s.bootParamSyncs;
    out.hdmiState = s.hdmiState;
    out.outportsEnabled = s.outportsEnabled;
    out.firmwareUpgradeUrl = s.firmwareUpgradeUrl;
    for (const auto& entry : s.players) {
        out.players.push_back(entry.second);
        out.players.back().position = positionNow(d.state, entry.second);
    }
    for (const auto& record : s.recordings) {
        Recording r;
        r.id = record->id;
        r.addr = record->addr;
        r.duration = record->duration;
        r.file = record->file;
        r.start = record->start;
        r.state = record->state;
        out.recordings.push_back(r);
    }
    out.recordsCallbackSet = s.recordsCallback != nullptr;
    return out;
}

bool hasEventHandler(KVL_ID id, int event)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.state.handlers.count({id, event}) != 0;
}

void setDeviceTexts(const char* model, const char* firmware, const char* serial)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.model = optionalText(model);
    d.state.firmware = optionalText(firmware);
    d.state.serial = optionalText(serial);
}

void setTextLeftOnFailure(const char* text)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.leavesTextOnFailure = text != nullptr;
    copyText(d.state.textLeftOnFailure, text ? std::string(text) : std::string());
}

void setHdmiState(int state)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.hdmiState = state;
}

void setOutportsEnabled(int enabled)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.outportsEnabled = enabled;
}

bool setPlayerTracks(KVL_ID player, TrackKind kind, const std::vector<KVL_TrackInfo>& tracks)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    Player* p = d.state.player(player);
    if (!p)
        return false;
    switch (kind) {
    case TrackKind::Video: p->videoTracks = tracks; break;
    case TrackKind::Audio: p->audioTracks = tracks; break;
    case TrackKind::Subtitle: p->subtitleTracks = tracks; break;
    case TrackKind::Teletext: p->teletextTracks = tracks; break;
    }
    return true;
}

bool setPlayerMulticast(KVL_ID player, const char* ipPort, int state)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    Player* p = d.state.player(player);
    if (!p)
        return false;
    copyText(p->multicast.ip_port, ipPort ? ipPort : "");
    p->multicast.state = state;
    return true;
}

bool setRecordingState(KVL_ID recording, int32_t state)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    KVL_RecordInfo* record = d.state.recording(recording);
    if (!record)
        return false;
    record->state = state;
    return true;
}

void putRecording(const KVL_RecordInfo& record)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.state.recordingPlans.erase(record.id);
    if (KVL_RecordInfo* existing = d.state.recording(record.id)) {
        *existing = record;
        return;
    }
    d.state.recordings.push_back(std::make_unique<KVL_RecordInfo>(record));
    if (record.id >= d.state.nextRecordingId && record.id < INT32_MAX)
        d.state.nextRecordingId = record.id + 1;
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

// Scheduled recordings and their shared callback. A recording scheduled here is carried
// out by the box: it starts at its start time and is done when its duration is over,
// each step reported to the shared callback with the recording's id.

#include "recordings.h"
#include "device.h"
#include "events.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace kvlemu::detail;

namespace {

// Text that fits the record's field with its terminating NUL.
template <size_t N>
bool fits(const char* text, const char (&)[N])
{
    return text && *text && std::strlen(text) < N;
}

template <typename Body>
int onRecording(State& s, KVL_ID id, Body&& body)
{
    KVL_RecordInfo* record = s.recording(id);
    return record ? body(*record) : KVL_ERR_INVALID_ID;
}

// A start this far in the past still counts as now: a portal scheduling "now" hands
// over a time that has just gone by.
constexpr int64_t kMissedAfterMs = 60000;

// Where a finished recording's file lies on the box: a bare name in the recordings
// directory of the storage, a path as it is if it lies in the storage; else nowhere.
std::string recordingPath(const std::string& file)
{
    static const QString storage = QStringLiteral("/mnt/stb/");
    const QString name = QString::fromStdString(file);
    if (name.isEmpty())
        return {};
    const QString path =
        QDir::cleanPath(name.startsWith(QLatin1Char('/')) ? name : storage + QStringLiteral("records/") + name);
    if (!path.startsWith(storage))
        return {};
    return QFile::encodeName(path).toStdString();
}

// What the recorder leaves: a file of the stream it recorded.
void leaveFile(const std::string& onDisk, const std::string& addr)
{
    QFile out(QFile::decodeName(onDisk.c_str()));
    if (!QDir().mkpath(QFileInfo(out).path()) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    out.write(QByteArray("emulated recording of ") + addr.c_str() + '\n');
}

// Posts the next step of the plan for when it falls due on the box's wall clock.
void scheduleStep(State& s, KVL_ID id, uint64_t plan);

void step(KVL_ID id, uint64_t plan)
{
    Device& d = device();
    int steps = 0;
    std::string fileOnDisk;
    std::string addr;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        State& s = d.state;
        const auto it = s.recordingPlans.find(id);
        KVL_RecordInfo* r = s.recording(id);
        if (it == s.recordingPlans.end() || it->second != plan || !r)
            return;
        const int64_t now = d.thread.wallMs();
        const int64_t start = int64_t(r->start) * 1000;
        if (r->state == kvlemu::RecordingScheduled && now >= start) {
            r->state = kvlemu::RecordingRunning;
            ++steps;
        }
        if (r->state == kvlemu::RecordingRunning && now >= start + int64_t(r->duration) * 1000) {
            r->state = kvlemu::RecordingDone;
            ++steps;
            const std::string path = recordingPath(fieldText(r->file));
            if (!path.empty()) {
                fileOnDisk = onMachine(d, path);
                addr = fieldText(r->addr);
            }
        }
        scheduleStep(s, id, plan);
    }
    // Written before the recordings callback hears of it, as a box has the file by then.
    if (!fileOnDisk.empty())
        leaveFile(fileOnDisk, addr);
    for (int i = 0; i < steps; ++i)
        deliverRecordsEvent(id);
}

void scheduleStep(State& s, KVL_ID id, uint64_t plan)
{
    const KVL_RecordInfo* r = s.recording(id);
    int64_t at = int64_t(r->start) * 1000;
    if (r->state == kvlemu::RecordingRunning)
        at += int64_t(r->duration) * 1000;
    else if (r->state != kvlemu::RecordingScheduled) {
        s.recordingPlans.erase(id);
        return;
    }
    Device& d = device();
    const int64_t delay = std::max<int64_t>(at - d.thread.wallMs(), 0);
    d.thread.postAt([id, plan] { step(id, plan); }, d.thread.nowMs() + delay, delay > 0);
}

} // namespace

namespace kvlemu::detail {

void planRecording(State& s, KVL_ID id)
{
    const KVL_RecordInfo* r = s.recording(id);
    if (!r)
        return;
    const uint64_t plan = s.nextPlan++;
    s.recordingPlans[id] = plan;
    // A start that passed well before it was asked for is missed, as a timer set for
    // the past never rings: the recording stays scheduled until its time is changed.
    if (r->state == kvlemu::RecordingScheduled && int64_t(r->start) * 1000 < device().thread.wallMs() - kMissedAfterMs)
        return;
    scheduleStep(s, id, plan);
}

void replanRecording(State& s, KVL_ID id)
{
    if (s.recordingPlans.count(id))
        planRecording(s, id);
}

} // namespace kvlemu::detail

extern "C" {

int KVL_SetRecordsSharedCallback(KVL_EventCallback callback)
{
    return call("KVL_SetRecordsSharedCallback", args(callback), [&](State& s) {
        if (!callback)
            return kFailed;
        s.recordsCallback = callback;
        return 0;
    });
}

int KVL_CleanRecordsSharedCallback(void)
{
    return call("KVL_CleanRecordsSharedCallback", args(), [](State& s) {
        s.recordsCallback = nullptr;
        return 0;
    });
}

int KVL_AddRecord(const char* url, const char* file, uint32_t start, int32_t duration)
{
    return call("KVL_AddRecord", args(url, file, start, duration), [&](State& s) {
        auto record = std::make_unique<KVL_RecordInfo>();
        if (!fits(url, record->addr) || !fits(file, record->file) || duration < 0)
            return kFailed;
        // Once INT32_MAX is given out, no id is left.
        if (s.recording(s.nextRecordingId))
            return kFailed;
        record->id = s.nextRecordingId;
        if (s.nextRecordingId < INT32_MAX)
            ++s.nextRecordingId;
        copyText(record->addr, url);
        record->duration = duration;
        copyText(record->file, file);
        record->start = start;
        record->state = 0;
        s.recordings.push_back(std::move(record));
        const KVL_ID id = s.recordings.back()->id;
        planRecording(s, id);
        return id;
    });
}

int KVL_GetRecordsList(KVL_RecordInfo** records, int* count)
{
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    const int result = call("KVL_GetRecordsList", args(Out{records}, Out{count}), [&](State& s) {
        if (!records || !count)
            return kFailed;
        std::vector<KVL_RecordInfo> list;
        for (const auto& record : s.recordings)
            list.push_back(*record);
        *records = mallocCopy(list);
        if (!list.empty() && !*records)
            return kFailed;
        *count = static_cast<int>(list.size());
        return 0;
    });
    // Its caller releases the array on every path.
    leavePointer(result, records, count, LeftOnFailure::Allocation);
    return result;
}

int KVL_GetRecordStatus(KVL_ID id)
{
    return call("KVL_GetRecordStatus", args(id),
                [&](State& s) { return onRecording(s, id, [](KVL_RecordInfo& r) { return r.state; }); });
}

int KVL_SetRecordStartTime(KVL_ID id, uint32_t start)
{
    return call("KVL_SetRecordStartTime", args(id, start), [&](State& s) {
        return onRecording(s, id, [&](KVL_RecordInfo& r) {
            r.start = start;
            replanRecording(s, id);
            return 0;
        });
    });
}

int KVL_SetRecordDuration(KVL_ID id, int32_t duration)
{
    return call("KVL_SetRecordDuration", args(id, duration), [&](State& s) {
        return onRecording(s, id, [&](KVL_RecordInfo& r) {
            if (duration < 0)
                return kFailed;
            r.duration = duration;
            replanRecording(s, id);
            return 0;
        });
    });
}

int KVL_SetRecordFilename(KVL_ID id, const char* file)
{
    return call("KVL_SetRecordFilename", args(id, file), [&](State& s) {
        return onRecording(s, id, [&](KVL_RecordInfo& r) {
            if (!fits(file, r.file))
                return kFailed;
            copyText(r.file, file);
            return 0;
        });
    });
}

int KVL_SetRecordUrl(KVL_ID id, const char* url)
{
    return call("KVL_SetRecordUrl", args(id, url), [&](State& s) {
        return onRecording(s, id, [&](KVL_RecordInfo& r) {
            if (!fits(url, r.addr))
                return kFailed;
            copyText(r.addr, url);
            return 0;
        });
    });
}

const char* KVL_GetRecordFilename(KVL_ID id)
{
    return call("KVL_GetRecordFilename", args(id), [&](State& s) -> const char* {
        const KVL_RecordInfo* record = s.recording(id);
        return record ? record->file : nullptr;
    });
}

int KVL_CleanUpRecords(void)
{
    return call("KVL_CleanUpRecords", args(), [](State& s) {
        s.recordings.clear();
        s.recordingPlans.clear();
        return 0;
    });
}

int KVL_DeleteRecord(KVL_ID id)
{
    return call("KVL_DeleteRecord", args(id), [&](State& s) {
        for (auto it = s.recordings.begin(); it != s.recordings.end(); ++it) {
            if ((*it)->id == id) {
                s.recordings.erase(it);
                s.recordingPlans.erase(id);
                return 0;
            }
        }
        return KVL_ERR_INVALID_ID;
    });
}

} // extern "C"

// Scheduled recordings and their shared callback.

#include "device.h"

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

} // namespace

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
        record->id = s.nextRecordingId++;
        copyText(record->addr, url);
        record->duration = duration;
        copyText(record->file, file);
        record->start = start;
        record->state = 0;
        s.recordings.push_back(std::move(record));
        return s.recordings.back()->id;
    });
}

int KVL_GetRecordsList(KVL_RecordInfo** records, int* count)
{
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    return call("KVL_GetRecordsList", args(Out{records}, Out{count}), [&](State& s) {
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
}

int KVL_GetRecordStatus(KVL_ID id)
{
    return call("KVL_GetRecordStatus", args(id), [&](State& s) {
        return onRecording(s, id, [](KVL_RecordInfo& r) { return r.state; });
    });
}

int KVL_SetRecordStartTime(KVL_ID id, uint32_t start)
{
    return call("KVL_SetRecordStartTime", args(id, start), [&](State& s) {
        return onRecording(s, id, [&](KVL_RecordInfo& r) {
            r.start = start;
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
        return 0;
    });
}

int KVL_DeleteRecord(KVL_ID id)
{
    return call("KVL_DeleteRecord", args(id), [&](State& s) {
        for (auto it = s.recordings.begin(); it != s.recordings.end(); ++it) {
            if ((*it)->id == id) {
                s.recordings.erase(it);
                return 0;
            }
        }
        return KVL_ERR_INVALID_ID;
    });
}

} // extern "C"

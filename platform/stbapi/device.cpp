#include "device.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <set>

namespace kvlemu::detail {

namespace {

// Every function of the library whose result is a number.
const std::set<std::string>& numericFunctions()
{
    static const std::set<std::string> names = {
        "KVL_AddRecord",
        "KVL_CleanRecordsSharedCallback",
        "KVL_CleanUpRecords",
        "KVL_ClosePlayer",
        "KVL_Continue",
        "KVL_CreatePlayer",
        "KVL_DeleteEventHandler",
        "KVL_DeleteRecord",
        "KVL_GetAudioPid",
        "KVL_GetAudioTrackList",
        "KVL_GetBootParamValue",
        "KVL_GetChromaKey",
        "KVL_GetCurrentLayout",
        "KVL_GetDeviceModel",
        "KVL_GetDeviceSerialNumber",
        "KVL_GetDuration",
        "KVL_GetFirmwareVersion",
        "KVL_GetFps",
        "KVL_GetGraphicsAlphaLevel",
        "KVL_GetGraphicsViewport",
        "KVL_GetHdmiState",
        "KVL_GetLastMulticastEvent",
        "KVL_GetOrder",
        "KVL_GetPlayerAlphaLevel",
        "KVL_GetPlayerDisplayMode",
        "KVL_GetPlayerState",
        "KVL_GetPlayerViewPort",
        "KVL_GetPlayersCount",
        "KVL_GetPosition",
        "KVL_GetRecordStatus",
        "KVL_GetRecordsList",
        "KVL_GetSpeed",
        "KVL_GetSubtitlePid",
        "KVL_GetSubtitleTrackList",
        "KVL_GetTeletextPage",
        "KVL_GetTeletextPid",
        "KVL_GetTeletextTrackList",
        "KVL_GetVideoPid",
        "KVL_GetVideoTrackList",
        "KVL_GetVolume",
        "KVL_GetZoom",
        "KVL_IsChromaKeyEnable",
        "KVL_IsGraphicsVisible",
        "KVL_IsMute",
        "KVL_IsOutportsEnabled",
        "KVL_IsPlayerVisible",
        "KVL_IsSubtitlesVisible",
        "KVL_IsTeletextVisible",
        "KVL_NextFrame",
        "KVL_Pause",
        "KVL_PlayFile",
        "KVL_PlayHttp",
        "KVL_PlayMagnet",
        "KVL_PlayRtsp",
        "KVL_PlayStream",
        "KVL_RegisterEventHandler",
        "KVL_SetAudioPid",
        "KVL_SetBootParamValue",
        "KVL_SetChromaKey",
        "KVL_SetChromaKeyEnable",
        "KVL_SetCurrentLayout",
        "KVL_SetGraphicsAlphaLevel",
        "KVL_SetGraphicsViewport",
        "KVL_SetGraphicsVisible",
        "KVL_SetMute",
        "KVL_SetOrder",
        "KVL_SetPlayerAlphaLevel",
        "KVL_SetPlayerDisplayMode",
        "KVL_SetPlayerViewPort",
        "KVL_SetPlayerVisible",
        "KVL_SetPosition",
        "KVL_SetRecordDuration",
        "KVL_SetRecordFilename",
        "KVL_SetRecordStartTime",
        "KVL_SetRecordUrl",
        "KVL_SetRecordsSharedCallback",
        "KVL_SetResolution",
        "KVL_SetSpeed",
        "KVL_SetSubtitlePid",
        "KVL_SetSubtitlesVisible",
        "KVL_SetTeletextPage",
        "KVL_SetTeletextPid",
        "KVL_SetTeletextVisible",
        "KVL_SetVolume",
        "KVL_SetZoom",
        "KVL_Stop",
        "KVL_SwitchToNextLayout",
        "KVL_SyncBootParams",
        "KVL_UpgradeFirmware",
    };
    return names;
}

} // namespace

std::string onMachine(const Device& d, const std::string& boxPath)
{
    if (d.boxRoot.empty())
        return {};
    // ".." stops at the box's own root, as it does on the box.
    QStringList parts;
    for (const QString& part : QString::fromStdString(boxPath).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != QLatin1String("."))
            parts << part;
    }
    return d.boxRoot + "/" + QFile::encodeName(parts.join(QLatin1Char('/'))).toStdString();
}

Player* State::player(KVL_ID id)
{
    const auto it = players.find(id);
    // A std::map keeps its elements in place, so the pointer outlasts the adding or removal of
    // other players, but not the removal of this one or a reset().
    return it == players.end() ? nullptr : &it->second;
}

KVL_RecordInfo* State::recording(KVL_ID id)
{
    for (const auto& record : recordings) {
        if (record->id == id)
            return record.get();
    }
    // The records are held by pointer, so one that was found stays where it is when the vector
    // grows.
    return nullptr;
}

Device::~Device()
{
    // This body runs before the members are destroyed, so the thread still exists here and its
    // queued work can be dropped before it stops.
    thread.cancelPending();
    if (journalFile)
        std::fclose(journalFile);
}

void Device::writeJournal(const std::string& line)
{
    // call() holds the mutex when it gets here, so locking again in this method would deadlock.
    journal.push_back(line);
    if (journalFile) {
        std::fputs(line.c_str(), journalFile);
        std::fputc('\n', journalFile);
        // Flushed after each line, so the file holds the calls up to the last one even if the
        // process then dies.
        std::fflush(journalFile);
    }
}

Device& device()
{
    // Built on the first call, and the language makes sure that several threads calling at once
    // still build it only once. It is destroyed at program exit.
    static Device instance;
    return instance;
}

bool isForceableFunction(const std::string& name)
{
    return numericFunctions().count(name) != 0;
}

std::string resultText(int value)
{
    // call() picks the overload by the result type of the function it runs, so that one template
    // can journal numbers, callbacks and text alike.
    return field(value);
}

std::string resultText(int64_t value)
{
    return field(value);
}

std::string resultText(double value)
{
    return field(value);
}

std::string resultText(KVL_EventCallback value)
{
    return field(value);
}

std::string resultText(const char* value)
{
    return jsonText(value);
}

} // namespace kvlemu::detail

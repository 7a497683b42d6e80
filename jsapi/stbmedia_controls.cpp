// StbMedia: stream selection, picture and sound controls, and the persisted sound.

#include "stbmedia.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "mediashared.h"
#include <stbapi.h>

#include <QDebug>
#include <QSettings>

namespace KorvelJS {

namespace {

const QString kVolumeKey = QStringLiteral("volume/volumeValue");
const QString kMuteKey = QStringLiteral("volume/mute");

QString soundSettingsFile()
{
    return Common::BoxSystem::hostPath(Common::BoxPaths::soundSettingsFile);
}

enum class SettingsFile { Missing, Usable, Unusable };

// QSettings reads the whole file before it reads or writes a key, and a write replaces
// what it found: a FIFO would block it for good, and a link, a device or a huge file is
// no settings file of ours. Such a file reads as missing and is never written through.
SettingsFile settingsFileState(const QString& file)
{
    QByteArray content;
    const Common::BoxFile::Result read = Common::BoxFile::read(file, Common::BoxFile::Limit::soundSettingsFile,
                                                               Common::BoxFile::Links::Refuse, &content);
    if (read.ok())
        return SettingsFile::Usable;
    if (read.absent())
        return SettingsFile::Missing;
    qWarning().noquote() << Common::BoxPaths::soundSettingsFile << "cannot be read:" << read.error;
    return SettingsFile::Unusable;
}

} // namespace

int StbMedia::GetVideoPid(int id)
{
    JsApiTracer::TRACE("StbMedia.GetVideoPid(%1)", id);
    return KVL_GetVideoPid(id);
}

int StbMedia::SetAudioPid(int id, int pid)
{
    JsApiTracer::TRACE("StbMedia.SetAudioPid(%1, %2)", id, pid);
    return KVL_SetAudioPid(id, pid);
}

int StbMedia::GetAudioPid(int id)
{
    JsApiTracer::TRACE("StbMedia.GetAudioPid(%1)", id);
    return KVL_GetAudioPid(id);
}

int StbMedia::SetSubtitlePid(int id, int pid)
{
    JsApiTracer::TRACE("StbMedia.SetSubtitlePid(%1, %2)", id, pid);
    return KVL_SetSubtitlePid(id, pid);
}

int StbMedia::GetSubtitlePid(int id)
{
    JsApiTracer::TRACE("StbMedia.GetSubtitlePid(%1)", id);
    return KVL_GetSubtitlePid(id);
}

int StbMedia::SetSubtitlesVisible(int id, int visibility)
{
    JsApiTracer::TRACE("StbMedia.SetSubtitlesVisible(%1, %2)", id, visibility);
    return KVL_SetSubtitlesVisible(id, visibility);
}

int StbMedia::IsSubtitlesVisible(int playerInstance)
{
    JsApiTracer::TRACE("StbMedia.IsSubtitlesVisible(%1)", playerInstance);
    return KVL_IsSubtitlesVisible(playerInstance);
}

int StbMedia::SetVolume(int id, int vol)
{
    JsApiTracer::TRACE("StbMedia.SetVolume(%1, %2)", id, vol);
    return KVL_SetVolume(id, vol);
}

int StbMedia::GetVolume(int id)
{
    JsApiTracer::TRACE("StbMedia.GetVolume(%1)", id);
    return KVL_GetVolume(id);
}

int StbMedia::IsMute(int id)
{
    JsApiTracer::TRACE("StbMedia.IsMute(%1)", id);
    return KVL_IsMute(id);
}

int StbMedia::SetMute(int id, int mute)
{
    JsApiTracer::TRACE("StbMedia.SetMute(%1, %2)", id, mute);
    return KVL_SetMute(id, mute);
}

double StbMedia::GetZoom(int id)
{
    JsApiTracer::TRACE("StbMedia.GetZoom(%1)", id);
    return KVL_GetZoom(id);
}

int StbMedia::SetZoom(int id, double zoom)
{
    JsApiTracer::TRACE("StbMedia.SetZoom(%1, %2)", id, zoom);
    return KVL_SetZoom(id, zoom);
}

double StbMedia::GetFps(int id)
{
    JsApiTracer::TRACE("StbMedia.GetFps(%1)", id);
    return KVL_GetFps(id);
}

int StbMedia::SetPlayerViewPort(int id, int x, int y, int w, int h)
{
    JsApiTracer::TRACE("StbMedia.SetPlayerViewPort(%1, %2, %3, %4, %5)", id, x, y, w, h);
    const KVL_Rect rect = {x, y, w, h};
    return KVL_SetPlayerViewPort(id, &rect);
}

int StbMedia::SetPlayerAlphaLevel(int id, int alpha)
{
    JsApiTracer::TRACE("StbMedia.SetPlayerAlphaLevel(%1, %2)", id, alpha);
    return KVL_SetPlayerAlphaLevel(id, alpha);
}

int StbMedia::GetPlayerAlphaLevel(int id)
{
    JsApiTracer::TRACE("StbMedia.GetPlayerAlphaLevel(%1)", id);
    return KVL_GetPlayerAlphaLevel(id);
}

int StbMedia::SetPlayerVisible(int id, int visibility)
{
    JsApiTracer::TRACE("StbMedia.SetPlayerVisible(%1, %2)", id, visibility);
    return KVL_SetPlayerVisible(id, visibility);
}

int StbMedia::IsPlayerVisible(int id)
{
    JsApiTracer::TRACE("StbMedia.IsPlayerVisible(%1)", id);
    return KVL_IsPlayerVisible(id);
}

int StbMedia::GetPlayerDisplayMode(int id)
{
    JsApiTracer::TRACE("StbMedia.GetPlayerDisplayMode(%1)", id);
    return KVL_GetPlayerDisplayMode(id);
}

int StbMedia::SetPlayerDisplayMode(int id, int mode)
{
    JsApiTracer::TRACE("StbMedia.SetPlayerDisplayMode(%1, %2)", id, mode);
    return KVL_SetPlayerDisplayMode(id, mode);
}

int StbMedia::SetTeletextPid(int id, int pid)
{
    JsApiTracer::TRACE("StbMedia.SetTeletextPid(%1, %2)", id, pid);
    return KVL_SetTeletextPid(id, pid);
}

int StbMedia::GetTeletextPid(int id)
{
    JsApiTracer::TRACE("StbMedia.GetTeletextPid(%1)", id);
    return KVL_GetTeletextPid(id);
}

int StbMedia::SetTeletextPage(int id, int page)
{
    JsApiTracer::TRACE("StbMedia.SetTeletextPage(%1, %2)", id, page);
    return KVL_SetTeletextPage(id, page);
}

int StbMedia::GetTeletextPage(int id)
{
    JsApiTracer::TRACE("StbMedia.GetTeletextPage(%1)", id);
    return KVL_GetTeletextPage(id);
}

int StbMedia::SetTeletextVisible(int id, int visibility)
{
    JsApiTracer::TRACE("StbMedia.SetTeletextVisible(%1, %2)", id, visibility);
    return KVL_SetTeletextVisible(id, visibility);
}

int StbMedia::IsTeletextVisible(int id)
{
    JsApiTracer::TRACE("StbMedia.IsTeletextVisible(%1)", id);
    return KVL_IsTeletextVisible(id);
}

// Each operation opens and drops its own QSettings, so a write is on disk when it returns.

int StbMedia::GetSystemVolume()
{
    const QString file = soundSettingsFile();
    if (settingsFileState(file) != SettingsFile::Usable)
        return 0;
    return QSettings(file, QSettings::NativeFormat).value(kVolumeKey).toInt();
}

int StbMedia::IsSystemMute()
{
    const QString file = soundSettingsFile();
    if (settingsFileState(file) != SettingsFile::Usable)
        return 0;
    return QSettings(file, QSettings::NativeFormat).value(kMuteKey).toBool() ? 1 : 0;
}

void StbMedia::SetSystemVolume(int volume)
{
    const QString file = soundSettingsFile();
    if (settingsFileState(file) != SettingsFile::Unusable)
        QSettings(file, QSettings::NativeFormat).setValue(kVolumeKey, volume);
}

void StbMedia::SetSystemMute(int mute)
{
    const QString file = soundSettingsFile();
    if (settingsFileState(file) != SettingsFile::Unusable)
        QSettings(file, QSettings::NativeFormat).setValue(kMuteKey, mute);
}

} // namespace KorvelJS

// StbMedia: stream selection, picture and sound controls, and the persisted sound.

#include "stbmedia.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/passthrough.h"
#include "mediashared.h"
#include <stbapi.h>

#include <QDebug>
#include <QSettings>

namespace KorvelJS {

namespace {

// Carries the page's stream, picture and sound settings to the native player and keeps one volume
// and mute state on disk. The public methods trace the call and return the native result
// unchanged, with no range check of their own. The four private methods at the end work on the
// settings file instead: each resolves its path, has settingsFileState judge it, and only then
// opens QSettings. CreatePlayer reads that state, and ClosePlayer and the destructor write it.
const QString kVolumeKey = QStringLiteral("volume/volumeValue");
// The part before the slash is the QSettings group, so both keys share the group "volume".
// Renaming either one orphans the value already saved on a box, and reads fall back to 0.
const QString kMuteKey = QStringLiteral("volume/mute");

// The path is resolved anew for each read or write and not cached.
QString soundSettingsFile()
{
    return Common::BoxSystem::hostPath(Common::BoxPaths::soundSettingsFile);
}

// Missing and Unusable differ only for writers: a missing file may be created by the first save,
// an unusable one is left alone. Readers treat both as nothing saved.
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
    return passThrough(kObject, __func__, KVL_GetVideoPid, id);
}

int StbMedia::SetAudioPid(int id, int pid)
{
    return passThrough(kObject, __func__, KVL_SetAudioPid, id, pid);
}

int StbMedia::GetAudioPid(int id)
{
    return passThrough(kObject, __func__, KVL_GetAudioPid, id);
}

int StbMedia::SetSubtitlePid(int id, int pid)
{
    return passThrough(kObject, __func__, KVL_SetSubtitlePid, id, pid);
}

int StbMedia::GetSubtitlePid(int id)
{
    return passThrough(kObject, __func__, KVL_GetSubtitlePid, id);
}

int StbMedia::SetSubtitlesVisible(int id, int visibility)
{
    return passThrough(kObject, __func__, KVL_SetSubtitlesVisible, id, visibility);
}

int StbMedia::IsSubtitlesVisible(int playerInstance)
{
    return passThrough(kObject, __func__, KVL_IsSubtitlesVisible, playerInstance);
}

int StbMedia::SetVolume(int id, int vol)
{
    return passThrough(kObject, __func__, KVL_SetVolume, id, vol);
}

int StbMedia::GetVolume(int id)
{
    return passThrough(kObject, __func__, KVL_GetVolume, id);
}

int StbMedia::IsMute(int id)
{
    return passThrough(kObject, __func__, KVL_IsMute, id);
}

int StbMedia::SetMute(int id, int mute)
{
    return passThrough(kObject, __func__, KVL_SetMute, id, mute);
}

double StbMedia::GetZoom(int id)
{
    return passThrough(kObject, __func__, KVL_GetZoom, id);
}

int StbMedia::SetZoom(int id, double zoom)
{
    return passThrough(kObject, __func__, KVL_SetZoom, id, zoom);
}

double StbMedia::GetFps(int id)
{
    return passThrough(kObject, __func__, KVL_GetFps, id);
}

int StbMedia::SetPlayerViewPort(int id, int x, int y, int w, int h)
{
    return passThrough(kObject, __func__, Media::setPlayerViewPort, id, x, y, w, h);
}

int StbMedia::SetPlayerAlphaLevel(int id, int alpha)
{
    return passThrough(kObject, __func__, KVL_SetPlayerAlphaLevel, id, alpha);
}

int StbMedia::GetPlayerAlphaLevel(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerAlphaLevel, id);
}

int StbMedia::SetPlayerVisible(int id, int visibility)
{
    return passThrough(kObject, __func__, KVL_SetPlayerVisible, id, visibility);
}

int StbMedia::IsPlayerVisible(int id)
{
    return passThrough(kObject, __func__, KVL_IsPlayerVisible, id);
}

int StbMedia::GetPlayerDisplayMode(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerDisplayMode, id);
}

int StbMedia::SetPlayerDisplayMode(int id, int mode)
{
    return passThrough(kObject, __func__, KVL_SetPlayerDisplayMode, id, mode);
}

int StbMedia::SetTeletextPid(int id, int pid)
{
    return passThrough(kObject, __func__, KVL_SetTeletextPid, id, pid);
}

int StbMedia::GetTeletextPid(int id)
{
    return passThrough(kObject, __func__, KVL_GetTeletextPid, id);
}

int StbMedia::SetTeletextPage(int id, int page)
{
    return passThrough(kObject, __func__, KVL_SetTeletextPage, id, page);
}

int StbMedia::GetTeletextPage(int id)
{
    return passThrough(kObject, __func__, KVL_GetTeletextPage, id);
}

int StbMedia::SetTeletextVisible(int id, int visibility)
{
    return passThrough(kObject, __func__, KVL_SetTeletextVisible, id, visibility);
}

int StbMedia::IsTeletextVisible(int id)
{
    return passThrough(kObject, __func__, KVL_IsTeletextVisible, id);
}

// Each operation opens and drops its own QSettings, so a write is on disk when it returns.

int StbMedia::GetSystemVolume()
{
    const QString file = soundSettingsFile();
    // Checked before QSettings is built, since its constructor is already given the file. Without
    // a usable file the volume is 0, so a player created before anything was saved starts at 0.
    if (settingsFileState(file) != SettingsFile::Usable)
        return 0;
    // A missing key or text that is no number also yields 0, the same as no file.
    return QSettings(file, QSettings::NativeFormat).value(kVolumeKey).toInt();
}

int StbMedia::IsSystemMute()
{
    const QString file = soundSettingsFile();
    if (settingsFileState(file) != SettingsFile::Usable)
        return 0;
    // Values come back from the file as text, and toBool() takes an empty text, "0" and "false" as
    // false and other text as true. A saved 1 therefore reads as 1, a saved 2 also as 1, and a
    // missing key as 0.
    return QSettings(file, QSettings::NativeFormat).value(kMuteKey).toBool() ? 1 : 0;
}

void StbMedia::SetSystemVolume(int volume)
{
    const QString file = soundSettingsFile();
    // Missing is let through so that the first save creates the file. When the file is unusable
    // the save is skipped silently, and later reads give 0. Setting this key leaves the mute key
    // in place.
    if (settingsFileState(file) != SettingsFile::Unusable)
        QSettings(file, QSettings::NativeFormat).setValue(kVolumeKey, volume);
}

void StbMedia::SetSystemMute(int mute)
{
    const QString file = soundSettingsFile();
    // A separate write from the volume, so closing a player opens the file once for each value.
    // The number is stored as given and reduced to 0 or 1 only when IsSystemMute reads it.
    if (settingsFileState(file) != SettingsFile::Unusable)
        QSettings(file, QSettings::NativeFormat).setValue(kMuteKey, mute);
}

} // namespace KorvelJS

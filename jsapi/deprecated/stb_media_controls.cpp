// stb_media: stream selection, picture and sound controls.

#include "stb_media.h"

#include "common/other/jsapitracer.h"
#include "jsapi/mediashared.h"
#include "jsapi/passthrough.h"
#include <stbapi.h>

namespace KorvelJSDeprecated {

using KorvelJS::passThrough;

int stb_media::GetVideoPid(int id)
{
    return passThrough(kObject, __func__, KVL_GetVideoPid, id);
}

int stb_media::SetAudioPid(int id, int pid)
{
    return passThrough(kObject, __func__, KVL_SetAudioPid, id, pid);
}

int stb_media::GetAudioPid(int id)
{
    return passThrough(kObject, __func__, KVL_GetAudioPid, id);
}

int stb_media::SetSubtitlePid(int id, int pid)
{
    return passThrough(kObject, __func__, KVL_SetSubtitlePid, id, pid);
}

int stb_media::GetSubtitlePid(int id)
{
    return passThrough(kObject, __func__, KVL_GetSubtitlePid, id);
}

int stb_media::SetSubtitlesVisible(int id, int visibility)
{
    return passThrough(kObject, __func__, KVL_SetSubtitlesVisible, id, visibility);
}

int stb_media::IsSubtitlesVisible(int playerInstance)
{
    return passThrough(kObject, __func__, KVL_IsSubtitlesVisible, playerInstance);
}

int stb_media::SetVolume(int id, int vol)
{
    return passThrough(kObject, __func__, KVL_SetVolume, id, vol);
}

int stb_media::GetVolume(int id)
{
    return passThrough(kObject, __func__, KVL_GetVolume, id);
}

int stb_media::IsMute(int id)
{
    return passThrough(kObject, __func__, KVL_IsMute, id);
}

int stb_media::SetMute(int id, int mute)
{
    return passThrough(kObject, __func__, KVL_SetMute, id, mute);
}

double stb_media::GetZoom(int id)
{
    return passThrough(kObject, __func__, KVL_GetZoom, id);
}

int stb_media::SetZoom(int id, double zoom)
{
    return passThrough(kObject, __func__, KVL_SetZoom, id, zoom);
}

double stb_media::GetFps(int id)
{
    return passThrough(kObject, __func__, KVL_GetFps, id);
}

int stb_media::SetPlayerViewPort(int id, int x, int y, int w, int h)
{
    return passThrough(kObject, __func__, KorvelJS::Media::setPlayerViewPort, id, x, y, w, h);
}

int stb_media::SetPlayerAlphaLevel(int id, int alpha)
{
    return passThrough(kObject, __func__, KVL_SetPlayerAlphaLevel, id, alpha);
}

int stb_media::GetPlayerAlphaLevel(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerAlphaLevel, id);
}

int stb_media::SetPlayerVisible(int id, int visibility)
{
    return passThrough(kObject, __func__, KVL_SetPlayerVisible, id, visibility);
}

int stb_media::IsPlayerVisible(int id)
{
    return passThrough(kObject, __func__, KVL_IsPlayerVisible, id);
}

int stb_media::GetPlayerDisplayMode(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerDisplayMode, id);
}

int stb_media::SetPlayerDisplayMode(int id, int mode)
{
    return passThrough(kObject, __func__, KVL_SetPlayerDisplayMode, id, mode);
}

} // namespace KorvelJSDeprecated

// stb_media: stream selection, picture and sound controls.

#include "stb_media.h"

#include "common/other/jsapitracer.h"
#include "jsapi/mediashared.h"
#include <stbapi.h>

namespace KorvelJSDeprecated {

int stb_media::GetVideoPid(int id)
{
    JsApiTracer::TRACE("stb_media.GetVideoPid(%1)", id);
    return KVL_GetVideoPid(id);
}

int stb_media::SetAudioPid(int id, int pid)
{
    JsApiTracer::TRACE("stb_media.SetAudioPid(%1, %2)", id, pid);
    return KVL_SetAudioPid(id, pid);
}

int stb_media::GetAudioPid(int id)
{
    JsApiTracer::TRACE("stb_media.GetAudioPid(%1)", id);
    return KVL_GetAudioPid(id);
}

int stb_media::SetSubtitlePid(int id, int pid)
{
    JsApiTracer::TRACE("stb_media.SetSubtitlePid(%1, %2)", id, pid);
    return KVL_SetSubtitlePid(id, pid);
}

int stb_media::GetSubtitlePid(int id)
{
    JsApiTracer::TRACE("stb_media.GetSubtitlePid(%1)", id);
    return KVL_GetSubtitlePid(id);
}

int stb_media::SetSubtitlesVisible(int id, int visibility)
{
    JsApiTracer::TRACE("stb_media.SetSubtitlesVisible(%1, %2)", id, visibility);
    return KVL_SetSubtitlesVisible(id, visibility);
}

int stb_media::IsSubtitlesVisible(int playerInstance)
{
    JsApiTracer::TRACE("stb_media.IsSubtitlesVisible(%1)", playerInstance);
    return KVL_IsSubtitlesVisible(playerInstance);
}

int stb_media::SetVolume(int id, int vol)
{
    JsApiTracer::TRACE("stb_media.SetVolume(%1, %2)", id, vol);
    return KVL_SetVolume(id, vol);
}

int stb_media::GetVolume(int id)
{
    JsApiTracer::TRACE("stb_media.GetVolume(%1)", id);
    return KVL_GetVolume(id);
}

int stb_media::IsMute(int id)
{
    JsApiTracer::TRACE("stb_media.IsMute(%1)", id);
    return KVL_IsMute(id);
}

int stb_media::SetMute(int id, int mute)
{
    JsApiTracer::TRACE("stb_media.SetMute(%1, %2)", id, mute);
    return KVL_SetMute(id, mute);
}

double stb_media::GetZoom(int id)
{
    JsApiTracer::TRACE("stb_media.GetZoom(%1)", id);
    return KVL_GetZoom(id);
}

int stb_media::SetZoom(int id, double zoom)
{
    JsApiTracer::TRACE("stb_media.SetZoom(%1, %2)", id, zoom);
    return KVL_SetZoom(id, zoom);
}

double stb_media::GetFps(int id)
{
    JsApiTracer::TRACE("stb_media.GetFps(%1)", id);
    return KVL_GetFps(id);
}

int stb_media::SetPlayerViewPort(int id, int x, int y, int w, int h)
{
    JsApiTracer::TRACE("stb_media.SetPlayerViewPort(%1, %2, %3, %4, %5)", id, x, y, w, h);
    const KVL_Rect rect = {x, y, w, h};
    return KVL_SetPlayerViewPort(id, &rect);
}

int stb_media::SetPlayerAlphaLevel(int id, int alpha)
{
    JsApiTracer::TRACE("stb_media.SetPlayerAlphaLevel(%1, %2)", id, alpha);
    return KVL_SetPlayerAlphaLevel(id, alpha);
}

int stb_media::GetPlayerAlphaLevel(int id)
{
    JsApiTracer::TRACE("stb_media.GetPlayerAlphaLevel(%1)", id);
    return KVL_GetPlayerAlphaLevel(id);
}

int stb_media::SetPlayerVisible(int id, int visibility)
{
    JsApiTracer::TRACE("stb_media.SetPlayerVisible(%1, %2)", id, visibility);
    return KVL_SetPlayerVisible(id, visibility);
}

int stb_media::IsPlayerVisible(int id)
{
    JsApiTracer::TRACE("stb_media.IsPlayerVisible(%1)", id);
    return KVL_IsPlayerVisible(id);
}

int stb_media::GetPlayerDisplayMode(int id)
{
    JsApiTracer::TRACE("stb_media.GetPlayerDisplayMode(%1)", id);
    return KVL_GetPlayerDisplayMode(id);
}

int stb_media::SetPlayerDisplayMode(int id, int mode)
{
    JsApiTracer::TRACE("stb_media.SetPlayerDisplayMode(%1, %2)", id, mode);
    return KVL_SetPlayerDisplayMode(id, mode);
}

} // namespace KorvelJSDeprecated

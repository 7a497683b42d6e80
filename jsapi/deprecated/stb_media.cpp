// stb_media: the object, player lifecycle, playback, transport and events.

#include "stb_media.h"

#include "common/other/jsapitracer.h"
#include "jsapi/mediashared.h"
#include "jsapi/passthrough.h"
#include <stbapi.h>

namespace KorvelJSDeprecated {

using KorvelJS::passThrough;

namespace {

// Ascending native event numbers; no teletext (14, 15) here.
const KorvelJS::Media::PlayerEvent kPlayerEvents[] = {
    {1, statcb}, {2, metacb}, {3, poscb},  {4, audcb},  {5, vidcb},
    {6, subcb},  {7, volcb},  {8, zoomcb}, {9, mutecb}, {11, multcb},
};

} // namespace

stb_media::stb_media()
    : QObject(nullptr)
{}

stb_media::~stb_media()
{
    // ClosePlayer() takes its id out of the set, so what is left are the players the page did not
    // close. qAsConst keeps the loop from making a copy of the shared set.
    for (const int id : qAsConst(playerIds_))
        KVL_ClosePlayer(id);
}

QString stb_media::getEventHandler()
{
    return QString();
}

void stb_media::setEventHandler(QString handler)
{
    // The text is not kept here; it only leaves as a signal, which is why getEventHandler() has
    // nothing to give back.
    emit jsCallback(handler);
}

void stb_media::setLastEvent(int value, int type)
{
    // The value is stored as the id and the event number as the type: after (4, 1),
    // getEventDescription() answers id 4, type 1. Each call overwrites the pair before it.
    lastEventId_ = value;
    lastEventType_ = type;
}

int stb_media::CreatePlayer()
{
    JsApiTracer::call(kObject, __func__);
    const int id = KorvelJS::Media::createPlayer(kPlayerEvents);
    if (id >= 0)
        playerIds_.insert(id);
    return id;
}

int stb_media::ClosePlayer(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    playerIds_.remove(id);
    return KVL_ClosePlayer(id);
}

int stb_media::GetPlayersCount()
{
    return passThrough(kObject, __func__, KVL_GetPlayersCount);
}

int stb_media::PlayFile(int id, QString path, long long pos, long long duration, double fps, QString subt)
{
    return passThrough(kObject, __func__, KorvelJS::Media::playFile, id, path, pos, duration, fps, subt);
}

int stb_media::PlayStream(int id, QString path)
{
    return passThrough(kObject, __func__, KorvelJS::Media::playStream, id, path);
}

int stb_media::PlayHttp(int id, QString path, QString opt)
{
    return passThrough(kObject, __func__, KorvelJS::Media::playHttp, id, path, opt);
}

int stb_media::PlayRtsp(int id, QString path, int mode)
{
    JsApiTracer::call(kObject, __func__, id, path, mode);
    return KorvelJS::Media::playRtsp(id, path, 0, mode);
}

int stb_media::PlayMagnet(int id, QString magnet, QString name, long long size, long long pos, long long duration,
                          double fps)
{
    return passThrough(kObject, __func__, KorvelJS::Media::playMagnet, id, magnet, name, size, pos, duration, fps);
}

int stb_media::Pause(int id)
{
    return passThrough(kObject, __func__, KVL_Pause, id);
}

int stb_media::Stop(int id)
{
    return passThrough(kObject, __func__, KVL_Stop, id);
}

int stb_media::Continue(int id)
{
    return passThrough(kObject, __func__, KVL_Continue, id);
}

int stb_media::NextFrame(int id)
{
    return passThrough(kObject, __func__, KVL_NextFrame, id);
}

int stb_media::SetPosition(int id, long long pos)
{
    return passThrough(kObject, __func__, KVL_SetPosition, id, pos);
}

long long stb_media::GetPosition(int id)
{
    return passThrough(kObject, __func__, KVL_GetPosition, id);
}

long long stb_media::GetDuration(int id)
{
    return passThrough(kObject, __func__, KVL_GetDuration, id);
}

int stb_media::SetSpeed(int id, int speed)
{
    return passThrough(kObject, __func__, KVL_SetSpeed, id, speed);
}

int stb_media::GetSpeed(int id)
{
    return passThrough(kObject, __func__, KVL_GetSpeed, id);
}

int stb_media::GetPlayerState(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerState, id);
}

} // namespace KorvelJSDeprecated

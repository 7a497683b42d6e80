// StbMedia: the object, player lifecycle, playback, transport and events.

#include "stbmedia.h"

#include "common/other/jsapitracer.h"
#include "jsapi/passthrough.h"
#include "mediashared.h"
#include <stbapi.h>

#include <cmath>

namespace KorvelJS {

namespace {

// Ascending native event numbers; 10, 12 and 13 are not handled.
const Media::PlayerEvent kPlayerEvents[] = {
    {1, statcb}, {2, metacb}, {3, poscb},  {4, audcb},   {5, vidcb},      {6, subcb},
    {7, volcb},  {8, zoomcb}, {9, mutecb}, {11, multcb}, {14, telxpidcb}, {15, telxpagecb},
};

} // namespace

// Set by instance() alone; an object built directly through the public constructor does not become
// the shared one.
StbMedia* StbMedia::inst_ = nullptr;

StbMedia::StbMedia(QObject* parent)
    : QObject(parent)
{}

StbMedia::~StbMedia()
{
    // Calls the native close directly, because ClosePlayer would remove ids from the set while
    // this loop walks it. The sound is read first, while the player is still open. With several
    // players open, the one visited last decides what stays saved, and QSet promises no order.
    for (const int id : qAsConst(playerIds_)) {
        SetSystemVolume(GetVolume(id));
        SetSystemMute(IsMute(id));
        KVL_ClosePlayer(id);
    }
    // Destroying some other instance must not clear the shared pointer; clearing it for the shared
    // one lets instance() build a fresh object later.
    if (inst_ == this)
        inst_ = nullptr;
}

StbMedia* StbMedia::instance()
{
    if (!inst_)
        inst_ = new StbMedia;
    return inst_;
}

QString StbMedia::getEventHandler()
{
    JsApiTracer::property(kObject, "onEvent");
    return QString();
}

void StbMedia::setEventHandler(QString handler)
{
    JsApiTracer::call(kObject, "onEvent", handler);
    emit jsCallback(handler);
}

void StbMedia::setLastEvent(int id, int type)
{
    // Only the latest pair is kept, each call overwriting the one before.
    lastEventId_ = id;
    lastEventType_ = type;
}

int StbMedia::CreatePlayer()
{
    JsApiTracer::call(kObject, __func__);
    const int id = Media::createPlayer(kPlayerEvents);
    if (id >= 0)
        playerIds_.insert(id);
    // Also for a failed id: the page sees the same sound calls either way.
    SetVolume(id, GetSystemVolume());
    SetMute(id, IsSystemMute());
    return id;
}

int StbMedia::ClosePlayer(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    SetSystemVolume(GetVolume(id));
    SetSystemMute(IsMute(id));
    playerIds_.remove(id);
    return KVL_ClosePlayer(id);
}

int StbMedia::GetPlayersCount()
{
    return passThrough(kObject, __func__, KVL_GetPlayersCount);
}

int StbMedia::PlayFile(int id, QString path, long long pos, long long duration, double fps, QVariant subt)
{
    JsApiTracer::call(kObject, __func__, id, path, pos, duration, fps, subt);
    if (subt.type() != QVariant::String)
        return -128;
    return Media::playFile(id, path, pos, duration, fps, subt.toString());
}

int StbMedia::PlayFile(int id, QString path, long long pos, long long duration, double fps, QString subt)
{
    // The bridge hands null and undefined over as a null text: no string, so refused.
    return PlayFile(id, path, pos, duration, fps, subt.isNull() ? QVariant() : QVariant(subt));
}

int StbMedia::PlayFile(double id, QString path, double pos, double duration, double fps, double subt)
{
    // Converted as the bridge converts for the int and long long parameters; arrays,
    // objects and invalid dates come as NaN and, like their variants, have no text.
    return PlayFile(QVariant(id).toInt(), path, QVariant(pos).toLongLong(), QVariant(duration).toLongLong(), fps,
                    std::isnan(subt) ? QVariant() : QVariant(subt));
}

int StbMedia::PlayStream(int id, QString path)
{
    return passThrough(kObject, __func__, Media::playStream, id, path);
}

int StbMedia::PlayHttp(int id, QString path, QString opt)
{
    return passThrough(kObject, __func__, Media::playHttp, id, path, opt);
}

int StbMedia::PlayRtsp(int id, QString path, long long pos, int mode)
{
    return passThrough(kObject, __func__, Media::playRtsp, id, path, pos, mode);
}

int StbMedia::PlayMagnet(int id, QString magnet, QString name, long long size, long long pos, long long duration,
                         double fps)
{
    return passThrough(kObject, __func__, Media::playMagnet, id, magnet, name, size, pos, duration, fps);
}

int StbMedia::Pause(int id)
{
    return passThrough(kObject, __func__, KVL_Pause, id);
}

int StbMedia::Stop(int id)
{
    return passThrough(kObject, __func__, KVL_Stop, id);
}

int StbMedia::Continue(int id)
{
    return passThrough(kObject, __func__, KVL_Continue, id);
}

int StbMedia::NextFrame(int id)
{
    return passThrough(kObject, __func__, KVL_NextFrame, id);
}

int StbMedia::SetPosition(int id, long long pos)
{
    return passThrough(kObject, __func__, KVL_SetPosition, id, pos);
}

long long StbMedia::GetPosition(int id)
{
    return passThrough(kObject, __func__, KVL_GetPosition, id);
}

long long StbMedia::GetDuration(int id)
{
    return passThrough(kObject, __func__, KVL_GetDuration, id);
}

int StbMedia::SetSpeed(int id, int speed)
{
    return passThrough(kObject, __func__, KVL_SetSpeed, id, speed);
}

int StbMedia::GetSpeed(int id)
{
    return passThrough(kObject, __func__, KVL_GetSpeed, id);
}

int StbMedia::GetPlayerState(int id)
{
    return passThrough(kObject, __func__, KVL_GetPlayerState, id);
}

} // namespace KorvelJS

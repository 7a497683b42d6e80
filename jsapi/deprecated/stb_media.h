#ifndef STB_MEDIA_H
#define STB_MEDIA_H

#include "jsapi/mediashared.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace KorvelJSDeprecated {

// Native player event handlers of the legacy object, registered by its CreatePlayer:
// its names for StbMedia's own handlers (no teletext ones). They run on a thread of the
// library and only post (value, code) to the EventNotifier, the code being the native
// event number.
using KorvelJS::audcb; // 4
using KorvelJS::metacb; // 2
using KorvelJS::multcb; // 11
using KorvelJS::mutecb; // 9
using KorvelJS::poscb; // 3
using KorvelJS::statcb; // 1
using KorvelJS::subcb; // 6
using KorvelJS::vidcb; // 5
using KorvelJS::volcb; // 7
using KorvelJS::zoomcb; // 8

// The media players of the older portal interface, published to pages as stb_media.
// It drives the same native players as StbMedia, keeps its own set of the players it
// created, answers structured data as JSON text, has no teletext and leaves the
// persisted system volume and mute alone. The slots are the page's interface: names,
// argument and result types must not change.
class stb_media : public QObject
{
    Q_OBJECT
    // Writing installs the text as page code run after every event; reading gives a
    // null text. Neither traces.
    Q_PROPERTY(QString onEvent READ getEventHandler WRITE setEventHandler)

public:
    stb_media();
    // Closes the players it created and that are still open.
    ~stb_media() override;

    QString getEventHandler();
    void setEventHandler(QString handler);
    // The browser calls this with every event pair before the page's callback runs;
    // getEventDescription reports the last one.
    void setLastEvent(int value, int type);

signals:
    // No receiver sets the result.
    int jsCallback(QString jsCode);

public slots:
    int CreatePlayer();
    int ClosePlayer(int id);
    int GetPlayersCount();
    // The subtitle text is always passed, an empty one too.
    int PlayFile(int id, QString path, long long pos, long long duration, double fps, QString subt);
    int PlayStream(int id, QString path);
    int PlayHttp(int id, QString path, QString opt);
    // Always from position 0.
    int PlayRtsp(int id, QString path, int mode);
    int PlayMagnet(int id, QString magnet, QString name, long long size, long long pos, long long duration, double fps);
    int Pause(int id);
    int Stop(int id);
    int Continue(int id);
    int NextFrame(int id);
    int SetPosition(int id, long long pos);
    long long GetPosition(int id);
    long long GetDuration(int id);
    int SetSpeed(int id, int speed);
    int GetSpeed(int id);
    int GetVideoPid(int id);
    QString GetVideoTrackList(int id);
    int SetAudioPid(int id, int pid);
    int GetAudioPid(int id);
    QString GetAudioTrackList(int id);
    int SetSubtitlePid(int id, int pid);
    int GetSubtitlePid(int id);
    QString GetSubtitleTrackList(int id);
    int SetSubtitlesVisible(int id, int visibility);
    int IsSubtitlesVisible(int playerInstance);
    int SetVolume(int id, int vol);
    int GetVolume(int id);
    int IsMute(int id);
    int SetMute(int id, int mute);
    double GetZoom(int id);
    int SetZoom(int id, double zoom);
    double GetFps(int id);
    int SetPlayerViewPort(int id, int x, int y, int w, int h);
    QString GetPlayerViewPort(int id);
    int SetPlayerAlphaLevel(int id, int alpha);
    int GetPlayerAlphaLevel(int id);
    int SetPlayerVisible(int id, int visibility);
    int IsPlayerVisible(int id);
    int GetPlayerDisplayMode(int id);
    int SetPlayerDisplayMode(int id, int mode);
    int GetPlayerState(int id);
    QString GetLastMulticastEvent(int id);
    QString getEventDescription();

private:
    Q_DISABLE_COPY(stb_media)

    // The name its trace lines give it: the one pages know it by.
    static constexpr char kObject[] = "stb_media";

    QSet<int> playerIds_;
    int lastEventId_ = 0;
    int lastEventType_ = 0;
};

} // namespace KorvelJSDeprecated

#endif

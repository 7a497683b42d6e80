#ifndef STBMEDIA_H
#define STBMEDIA_H

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

namespace KorvelJS {

// The box's media players, published to pages as StbMedia. The slots are the page's
// interface: names, argument and result types must not change.
class StbMedia : public QObject
{
    Q_OBJECT
    // Writing installs the text as page code run after every event; reading gives "".
    Q_PROPERTY(QString onEvent READ getEventHandler WRITE setEventHandler)

public:
    explicit StbMedia(QObject* parent = nullptr);
    // Saves the sound of every player still open, then closes it.
    ~StbMedia() override;

    static StbMedia* inst_;
    static StbMedia* instance();

    QString getEventHandler();
    void setEventHandler(QString handler);
    // The browser calls this with every event pair before the page's callback runs.
    void setLastEvent(int id, int type);

    // PlayFile as pages know it. Not a slot: the bridge's conversion of an invalid
    // Date for a QVariant parameter crashes the engine, so pages reach it through the
    // two PlayFile slots, which between them take every value a page can pass.
    int PlayFile(int id, QString path, long long pos, long long duration, double fps, QVariant subt);

signals:
    // No receiver sets the result.
    int jsCallback(QString jsCode);

public slots:
    int CreatePlayer();
    int ClosePlayer(int id);
    int GetPlayersCount();
    // A subtitle text from the page: strings; null and undefined arrive as a null text.
    int PlayFile(int id, QString path, long long pos, long long duration, double fps, QString subt);
    // Numbers, arrays, objects, booleans and dates as subtitle: the bridge prefers this
    // overload for them over the one above, and it refuses them.
    int PlayFile(double id, QString path, double pos, double duration, double fps, double subt);
    int PlayStream(int id, QString path);
    int PlayHttp(int id, QString path, QString opt);
    int PlayRtsp(int id, QString path, long long pos, int mode);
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
    QVariant GetVideoTrackList(int id);
    int SetAudioPid(int id, int pid);
    int GetAudioPid(int id);
    QVariant GetAudioTrackList(int id);
    int SetSubtitlePid(int id, int pid);
    int GetSubtitlePid(int id);
    QVariant GetSubtitleTrackList(int id);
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
    QVariant GetPlayerViewPort(int id);
    int SetPlayerAlphaLevel(int id, int alpha);
    int GetPlayerAlphaLevel(int id);
    int SetPlayerVisible(int id, int visibility);
    int IsPlayerVisible(int id);
    int GetPlayerDisplayMode(int id);
    int SetPlayerDisplayMode(int id, int mode);
    int GetPlayerState(int id);
    QVariant GetLastMulticastEvent(int id);
    QVariant GetTeletextTrackList(int id);
    int SetTeletextPid(int id, int pid);
    int GetTeletextPid(int id);
    int SetTeletextPage(int id, int page);
    int GetTeletextPage(int id);
    int SetTeletextVisible(int id, int visibility);
    int IsTeletextVisible(int id);
    QVariant GetEventDescription();

private:
    Q_DISABLE_COPY(StbMedia)

    // The name its trace lines give it: the one pages know it by.
    static constexpr char kObject[] = "StbMedia";

    // The sound the last closed player had, kept in a settings file across restarts.
    int GetSystemVolume();
    int IsSystemMute();
    void SetSystemVolume(int volume);
    void SetSystemMute(int mute);

    QSet<int> playerIds_;
    int lastEventId_ = 0;
    int lastEventType_ = 0;
};

} // namespace KorvelJS

#endif

/*
 * Answers script calls from public fields that the owner fills beforehand, with no locking and no
 * cached results. The small classes build the answers; each class whose name ends in Interface
 * holds one of them by value, forwards the matching slots to it and answers its other slots with
 * zero or an empty value. The newer objects return lists and maps in a QVariant, the legacy ones
 * return a QString. To change what a forwarded slot returns, set the fields of the inner object.
 */
#ifndef BAREOBJECTS_H
#define BAREOBJECTS_H

// The engine's floor for each call the slot-call benchmark times: plain objects with
// the signatures and results of ours, built from records held in memory, with nothing
// around them (no library, no tracing). Published under the names of ours, so that the
// page's code is the same in both views.

#include "jsapi/stbapi.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

// The state of a single player. A field changed between two calls shows in the next result, since
// the slots read the fields each time.
class BareMedia : public QObject
{
    Q_OBJECT
public:
    // In the order x, y, width, height: a full 1920 by 1080 screen, so GetPlayerViewPort has a
    // result without any set-up.
    KVL_Rect viewport = {0, 0, 1920, 1080};
    // Empty until the owner fills it. GetAudioTrackList then returns an empty list, which is still
    // a valid QVariant.
    std::vector<KVL_TrackInfo> audioTracks;
    int volume = 50;

public slots:
    int GetVolume(int id);
    // Uses neither argument and returns 0, so what remains to be timed is the call itself and the
    // conversion of its arguments.
    int PlayStream(int id, QString path);
    QVariant GetPlayerViewPort(int id);
    QVariant GetAudioTrackList(int id);
};

// BareMedia's calls on an object with StbMedia's whole interface: the same slots,
// property and signal in the same order, every other slot doing nothing. The engine
// looks a called slot up among all of an object's methods at every call, so this is
// the floor for a call on an object with our interface.
class BareMediaInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString onEvent READ getEventHandler WRITE setEventHandler)
public:
    // Not exposed to the page itself: it is reached through the four forwarding slots, PlayStream,
    // GetAudioTrackList, GetVolume and GetPlayerViewPort.
    BareMedia media;

    // The setter drops its value, so whatever a page stores in onEvent reads back as an empty
    // string.
    QString getEventHandler() { return QString(); }
    void setEventHandler(QString) {}

signals:
    int jsCallback(QString jsCode);

public slots:
    int CreatePlayer() { return 0; }
    int ClosePlayer(int) { return 0; }
    int GetPlayersCount() { return 0; }
    int PlayFile(int, QString, long long, long long, double, QString) { return 0; }
    // A second signature of PlayFile. moc records each overload as a method of its own, so
    // removing it would shorten the table the engine searches.
    int PlayFile(double, QString, double, double, double, double) { return 0; }
    // Forwarding adds one C++ call to BareMedia's own cost. Passing the QString on copies a
    // pointer and a reference count, not the characters.
    int PlayStream(int id, QString path) { return media.PlayStream(id, path); }
    int PlayHttp(int, QString, QString) { return 0; }
    int PlayRtsp(int, QString, long long, int) { return 0; }
    int PlayMagnet(int, QString, QString, long long, long long, long long, double) { return 0; }
    int Pause(int) { return 0; }
    int Stop(int) { return 0; }
    int Continue(int) { return 0; }
    int NextFrame(int) { return 0; }
    int SetPosition(int, long long) { return 0; }
    long long GetPosition(int) { return 0; }
    long long GetDuration(int) { return 0; }
    int SetSpeed(int, int) { return 0; }
    int GetSpeed(int) { return 0; }
    int GetVideoPid(int) { return 0; }
    // An invalid QVariant, unlike the empty list that GetAudioTrackList gives when there are no
    // tracks.
    QVariant GetVideoTrackList(int) { return QVariant(); }
    int SetAudioPid(int, int) { return 0; }
    int GetAudioPid(int) { return 0; }
    QVariant GetAudioTrackList(int id) { return media.GetAudioTrackList(id); }
    int SetSubtitlePid(int, int) { return 0; }
    int GetSubtitlePid(int) { return 0; }
    QVariant GetSubtitleTrackList(int) { return QVariant(); }
    int SetSubtitlesVisible(int, int) { return 0; }
    int IsSubtitlesVisible(int) { return 0; }
    // Stores nothing: after SetVolume(0, 80), GetVolume still returns media.volume, which is 50
    // unless the owner changes it.
    int SetVolume(int, int) { return 0; }
    int GetVolume(int id) { return media.GetVolume(id); }
    int IsMute(int) { return 0; }
    int SetMute(int, int) { return 0; }
    double GetZoom(int) { return 0; }
    int SetZoom(int, double) { return 0; }
    double GetFps(int) { return 0; }
    int SetPlayerViewPort(int, int, int, int, int) { return 0; }
    QVariant GetPlayerViewPort(int id) { return media.GetPlayerViewPort(id); }
    int SetPlayerAlphaLevel(int, int) { return 0; }
    int GetPlayerAlphaLevel(int) { return 0; }
    int SetPlayerVisible(int, int) { return 0; }
    int IsPlayerVisible(int) { return 0; }
    int GetPlayerDisplayMode(int) { return 0; }
    int SetPlayerDisplayMode(int, int) { return 0; }
    int GetPlayerState(int) { return 0; }
    QVariant GetLastMulticastEvent(int) { return QVariant(); }
    QVariant GetTeletextTrackList(int) { return QVariant(); }
    int SetTeletextPid(int, int) { return 0; }
    int GetTeletextPid(int) { return 0; }
    int SetTeletextPage(int, int) { return 0; }
    int GetTeletextPage(int) { return 0; }
    int SetTeletextVisible(int, int) { return 0; }
    int IsTeletextVisible(int) { return 0; }
    QVariant GetEventDescription() { return QVariant(); }
};

// Holds the recordings and returns them as a list of maps, one map a record, in the order of the
// vector.
class BarePVR : public QObject
{
    Q_OBJECT
public:
    // Each record's start is read as seconds since the epoch and reaches the script as a date, so
    // 0 means the start of 1970 UTC, not an unset time.
    std::vector<KVL_RecordInfo> records;

public slots:
    QVariant GetRecordsList();
};

// BarePVR's call on an object with StbPVR's whole interface.
class BarePVRInterface : public QObject
{
    Q_OBJECT
public:
    // Its records are the ones GetRecordsList returns. AddRecord, DeleteRecord and the setters
    // below leave them as they are, so the list keeps its length through a run.
    BarePVR pvr;

public slots:
    int AddRecord(QString, QString, QString, int) { return 0; }
    QVariant GetRecordsList() { return pvr.GetRecordsList(); }
    QVariant GetRecordStatus(int) { return QVariant(); }
    int SetRecordStartTime(int, QString) { return 0; }
    int SetRecordDuration(int, int) { return 0; }
    int SetRecordFilename(int, QString) { return 0; }
    int SetRecordUrl(int, QString) { return 0; }
    QString GetRecordFilename(int) { return QString(); }
    void CleanUpRecords() {}
    int DeleteRecord(int) { return 0; }
};

// Covers a property read instead of a slot call: the script names APIVersion without parentheses
// and the engine runs the READ function, which returns a constant string.
class BareDisplay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString APIVersion READ APIVersion)
public:
    QString APIVersion() const;
};

// The legacy object's answer: JSON text.
class BareLegacyMedia : public QObject
{
    Q_OBJECT
public:
    // The same record type as BareMedia's, so both objects can be given equal tracks and differ
    // only in the form of the answer.
    std::vector<KVL_TrackInfo> audioTracks;

public slots:
    QString GetAudioTrackList(int id);
};

// BareLegacyMedia's call on an object with stb_media's whole interface.
class BareLegacyMediaInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString onEvent READ getEventHandler WRITE setEventHandler)
public:
    // Only GetAudioTrackList is forwarded here, as it is the one slot BareLegacyMedia has.
    BareLegacyMedia media;

    QString getEventHandler() { return QString(); }
    void setEventHandler(QString) {}

signals:
    int jsCallback(QString jsCode);

public slots:
    // The set differs from BareMediaInterface's: PlayFile has one signature, PlayRtsp takes three
    // arguments instead of four, and there are no teletext slots. Keep the two lists apart when
    // editing either.
    int CreatePlayer() { return 0; }
    int ClosePlayer(int) { return 0; }
    int GetPlayersCount() { return 0; }
    int PlayFile(int, QString, long long, long long, double, QString) { return 0; }
    int PlayStream(int, QString) { return 0; }
    int PlayHttp(int, QString, QString) { return 0; }
    int PlayRtsp(int, QString, int) { return 0; }
    int PlayMagnet(int, QString, QString, long long, long long, long long, double) { return 0; }
    int Pause(int) { return 0; }
    int Stop(int) { return 0; }
    int Continue(int) { return 0; }
    int NextFrame(int) { return 0; }
    int SetPosition(int, long long) { return 0; }
    long long GetPosition(int) { return 0; }
    long long GetDuration(int) { return 0; }
    int SetSpeed(int, int) { return 0; }
    int GetSpeed(int) { return 0; }
    int GetVideoPid(int) { return 0; }
    // Lists are text on this object, so the idle answer is an empty QString where
    // BareMediaInterface gives an invalid QVariant.
    QString GetVideoTrackList(int) { return QString(); }
    int SetAudioPid(int, int) { return 0; }
    int GetAudioPid(int) { return 0; }
    QString GetAudioTrackList(int id) { return media.GetAudioTrackList(id); }
    int SetSubtitlePid(int, int) { return 0; }
    int GetSubtitlePid(int) { return 0; }
    QString GetSubtitleTrackList(int) { return QString(); }
    int SetSubtitlesVisible(int, int) { return 0; }
    int IsSubtitlesVisible(int) { return 0; }
    int SetVolume(int, int) { return 0; }
    int GetVolume(int) { return 0; }
    int IsMute(int) { return 0; }
    int SetMute(int, int) { return 0; }
    double GetZoom(int) { return 0; }
    int SetZoom(int, double) { return 0; }
    double GetFps(int) { return 0; }
    int SetPlayerViewPort(int, int, int, int, int) { return 0; }
    QString GetPlayerViewPort(int) { return QString(); }
    int SetPlayerAlphaLevel(int, int) { return 0; }
    int GetPlayerAlphaLevel(int) { return 0; }
    int SetPlayerVisible(int, int) { return 0; }
    int IsPlayerVisible(int) { return 0; }
    int GetPlayerDisplayMode(int) { return 0; }
    int SetPlayerDisplayMode(int, int) { return 0; }
    int GetPlayerState(int) { return 0; }
    QString GetLastMulticastEvent(int) { return QString(); }
    // Begins with a small letter, unlike GetEventDescription in BareMediaInterface; script names
    // are case-sensitive, so the two are different names to a page.
    QString getEventDescription() { return QString(); }
};

#endif

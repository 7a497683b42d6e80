#ifndef MEDIASLOTROWS_H
#define MEDIASLOTROWS_H

// The slots StbMedia and stb_media both only forward to the library: the same call, trace
// and native call for both, a number for the page. Each object's test adds these rows to
// its own table, next to the rows where the two objects differ.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>

namespace MediaSlots {

// What the box has before the call: no player, player 1, player 1 playing.
enum class Setup { NoPlayer, Idle, Playing };

struct Row
{
    const char* name;
    Setup setup;
    const char* slot;
    QString arguments; // as the page writes them
    QString traced; // as the trace line shows them
    // Whole journal lines, result included. Here the page's '/usb0/film.mkv' has become
    // "/mnt/stb/usb0/film.mkv", although the trace still shows the page's path, and quotes inside
    // a text are escaped, as in the PlayMagnet row.
    QStringList calls;
    // Repeats the result at the end of the native call, so the two change together. Kept as text,
    // since the test chooses the type it compares, and "9000000000" would not fit an int.
    QString number; // what the slot returns
};

inline const QList<Row>& forwardingRows()
{
    static const QList<Row> rows = {
        {"GetPlayersCount",
         Setup::Idle,
         "GetPlayersCount",
         QStringLiteral(""),
         QStringLiteral(""),
         {"KVL_GetPlayersCount() = 1"},
         "1"},
        {"PlayFile",
         Setup::Idle,
         "PlayFile",
         QStringLiteral("1, '/usb0/film.mkv', 5000000000, 7200000000, 29.97, 'a.srt'"),
         QStringLiteral("1, /usb0/film.mkv, 5000000000, 7200000000, 29.97, a.srt"),
         {"KVL_PlayFile(1, \"/mnt/stb/usb0/film.mkv\", 5000000000, 7200000000, 29.97, \"a.srt\", -1, -1, -1) = 0"},
         "0"},
        {"PlayStream",
         Setup::Idle,
         "PlayStream",
         QStringLiteral("1, 'udp://239.1.1.1:1234'"),
         QStringLiteral("1, udp://239.1.1.1:1234"),
         {"KVL_PlayStream(1, \"udp://239.1.1.1:1234\", -1, -1, -1) = 0"},
         "0"},
        {"PlayHttp, placeholders in the texts",
         Setup::Idle,
         "PlayHttp",
         QStringLiteral("1, 'http://h/a%2b.ts', 'x=%1'"),
         QStringLiteral("1, http://h/a%2b.ts, x=%1"),
         {"KVL_PlayHttp(1, \"http://h/a%2b.ts\", \"x=%1\", -1, -1, -1) = 0"},
         "0"},
        {"PlayMagnet",
         Setup::Idle,
         "PlayMagnet",
         QString::fromUtf8("1, 'magnet:?xt=urn:btih:ab', 'Фильм \"1\"', 4294967296, 10, 7200, 23.976"),
         QString::fromUtf8("1, magnet:?xt=urn:btih:ab, Фильм \"1\", 4294967296, 10, 7200, 23.976"),
         {QString::fromUtf8("KVL_PlayMagnet(1, \"magnet:?xt=urn:btih:ab\", \"Фильм \\\"1\\\"\", 4294967296, 10, 7200, "
                            "23.976, -1, -1, -1) = 0")},
         "0"},
        {"Pause", Setup::Playing, "Pause", QStringLiteral("1"), QStringLiteral("1"), {"KVL_Pause(1) = 0"}, "0"},
        {"Stop", Setup::Playing, "Stop", QStringLiteral("1"), QStringLiteral("1"), {"KVL_Stop(1) = 0"}, "0"},
        {"Continue, refused",
         Setup::Idle,
         "Continue",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_Continue(1) = -1"},
         "-1"},
        {"NextFrame, refused",
         Setup::Idle,
         "NextFrame",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_NextFrame(1) = -1"},
         "-1"},
        {"SetPosition",
         Setup::Playing,
         "SetPosition",
         QStringLiteral("1, 5000000000"),
         QStringLiteral("1, 5000000000"),
         {"KVL_SetPosition(1, 5000000000) = 0"},
         "0"},
        {"GetPosition",
         Setup::Playing,
         "GetPosition",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetPosition(1) = 5000000001"},
         "5000000001"},
        {"GetDuration",
         Setup::Playing,
         "GetDuration",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetDuration(1) = 9000000000"},
         "9000000000"},
        {"SetSpeed",
         Setup::Playing,
         "SetSpeed",
         QStringLiteral("1, -4"),
         QStringLiteral("1, -4"),
         {"KVL_SetSpeed(1, -4) = 0"},
         "0"},
        {"GetSpeed",
         Setup::Playing,
         "GetSpeed",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetSpeed(1) = 1"},
         "1"},
        {"GetVideoPid",
         Setup::Idle,
         "GetVideoPid",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetVideoPid(1) = -1"},
         "-1"},
        {"SetAudioPid",
         Setup::Idle,
         "SetAudioPid",
         QStringLiteral("1, 257"),
         QStringLiteral("1, 257"),
         {"KVL_SetAudioPid(1, 257) = 0"},
         "0"},
        {"GetAudioPid",
         Setup::Idle,
         "GetAudioPid",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetAudioPid(1) = -1"},
         "-1"},
        {"SetSubtitlePid",
         Setup::Idle,
         "SetSubtitlePid",
         QStringLiteral("1, 258"),
         QStringLiteral("1, 258"),
         {"KVL_SetSubtitlePid(1, 258) = 0"},
         "0"},
        {"GetSubtitlePid",
         Setup::Idle,
         "GetSubtitlePid",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetSubtitlePid(1) = -1"},
         "-1"},
        {"SetSubtitlesVisible",
         Setup::Idle,
         "SetSubtitlesVisible",
         QStringLiteral("1, 1"),
         QStringLiteral("1, 1"),
         {"KVL_SetSubtitlesVisible(1, 1) = 0"},
         "0"},
        {"IsSubtitlesVisible",
         Setup::Idle,
         "IsSubtitlesVisible",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_IsSubtitlesVisible(1) = 0"},
         "0"},
        {"SetVolume",
         Setup::Idle,
         "SetVolume",
         QStringLiteral("1, 35"),
         QStringLiteral("1, 35"),
         {"KVL_SetVolume(1, 35) = 0"},
         "0"},
        {"GetVolume",
         Setup::Idle,
         "GetVolume",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetVolume(1) = 50"},
         "50"},
        {"IsMute", Setup::Idle, "IsMute", QStringLiteral("1"), QStringLiteral("1"), {"KVL_IsMute(1) = 0"}, "0"},
        {"SetMute",
         Setup::Idle,
         "SetMute",
         QStringLiteral("1, 1"),
         QStringLiteral("1, 1"),
         {"KVL_SetMute(1, 1) = 0"},
         "0"},
        {"GetZoom", Setup::Idle, "GetZoom", QStringLiteral("1"), QStringLiteral("1"), {"KVL_GetZoom(1) = 1"}, "1"},
        {"SetZoom",
         Setup::Idle,
         "SetZoom",
         QStringLiteral("1, 1.5"),
         QStringLiteral("1, 1.5"),
         {"KVL_SetZoom(1, 1.5) = 0"},
         "0"},
        {"GetFps", Setup::Playing, "GetFps", QStringLiteral("1"), QStringLiteral("1"), {"KVL_GetFps(1) = 25"}, "25"},
        {"SetPlayerViewPort",
         Setup::Idle,
         "SetPlayerViewPort",
         QStringLiteral("1, 10, 20, 720, 576"),
         QStringLiteral("1, 10, 20, 720, 576"),
         {"KVL_SetPlayerViewPort(1, {\"x\":10,\"y\":20,\"width\":720,\"height\":576}) = 0"},
         "0"},
        {"SetPlayerAlphaLevel",
         Setup::Idle,
         "SetPlayerAlphaLevel",
         QStringLiteral("1, 128"),
         QStringLiteral("1, 128"),
         {"KVL_SetPlayerAlphaLevel(1, 128) = 0"},
         "0"},
        {"GetPlayerAlphaLevel",
         Setup::Idle,
         "GetPlayerAlphaLevel",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetPlayerAlphaLevel(1) = 255"},
         "255"},
        {"SetPlayerVisible",
         Setup::Idle,
         "SetPlayerVisible",
         QStringLiteral("1, 0"),
         QStringLiteral("1, 0"),
         {"KVL_SetPlayerVisible(1, 0) = 0"},
         "0"},
        {"IsPlayerVisible",
         Setup::Idle,
         "IsPlayerVisible",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_IsPlayerVisible(1) = 1"},
         "1"},
        {"GetPlayerDisplayMode",
         Setup::Idle,
         "GetPlayerDisplayMode",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetPlayerDisplayMode(1) = 0"},
         "0"},
        {"SetPlayerDisplayMode",
         Setup::Idle,
         "SetPlayerDisplayMode",
         QStringLiteral("1, 2"),
         QStringLiteral("1, 2"),
         {"KVL_SetPlayerDisplayMode(1, 2) = 0"},
         "0"},
        {"GetPlayerState",
         Setup::Playing,
         "GetPlayerState",
         QStringLiteral("1"),
         QStringLiteral("1"),
         {"KVL_GetPlayerState(1) = 1"},
         "1"},
    };
    return rows;
}

// Adds a row (setup, call, traces, calls, result) for each forwarding slot of object;
// result(number) is the page's value of a returned number as the test reads it.
template <typename Result>
void addForwardingRows(const QString& object, Result result)
{
    for (const Row& row : forwardingRows()) {
        QTest::newRow(row.name) << row.setup
                                << object + QLatin1Char('.') + QLatin1String(row.slot) + QLatin1Char('(')
                + row.arguments + QLatin1Char(')')
                                << QStringList{object + QLatin1Char('.') + QLatin1String(row.slot) + QLatin1Char('(')
                                               + row.traced + QLatin1Char(')')}
                                << row.calls << result(row.number);
    }
}

} // namespace MediaSlots

// Lets QtTest store a Setup in a data column and fetch it back. It stands outside the namespace,
// with the qualified name, because the macro specialises a template of the global namespace.
Q_DECLARE_METATYPE(MediaSlots::Setup)

#endif

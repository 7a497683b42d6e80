/*
 * Translates the key names and W3C key characters a client sends into Qt key codes with the text
 * they type. fromW3c() serves typed text and key actions, one UTF-16 unit at a time, and reports
 * modifiers separately; fromName() serves the box's own key command, and names() lists what that
 * accepts. They work from the fixed tables above them, and a key code of 0 means no such key.
 */
#include "remotekeys.h"

#include <QStringList>

namespace {

struct Named
{
    const char* name;
    Qt::Key key;
};

// The keys the box's input layer hands the host for its remote.
const Named kRemote[] = {
    {"up", Qt::Key_Up},
    {"down", Qt::Key_Down},
    {"left", Qt::Key_Left},
    {"right", Qt::Key_Right},
    {"ok", Qt::Key_Return},
    {"back", Qt::Key_Backspace},
    {"exit", Qt::Key_Escape},
    {"menu", Qt::Key_Menu},
    {"info", Qt::Key_Info},
    {"channel-up", Qt::Key_PageUp},
    {"channel-down", Qt::Key_PageDown},
    {"volume-up", Qt::Key_VolumeUp},
    {"volume-down", Qt::Key_VolumeDown},
    {"mute", Qt::Key_VolumeMute},
    {"play", Qt::Key_MediaPlay},
    {"pause", Qt::Key_MediaPause},
    {"play-pause", Qt::Key_MediaTogglePlayPause},
    {"stop", Qt::Key_MediaStop},
    {"rewind", Qt::Key_AudioRewind},
    {"forward", Qt::Key_AudioForward},
    {"record", Qt::Key_MediaRecord},
    {"red", Qt::Key_F2},
    {"green", Qt::Key_F3},
    {"yellow", Qt::Key_F4},
    {"blue", Qt::Key_F5},
};

struct Special
{
    ushort code;
    Qt::Key key;
    const char* text;
};

// W3C's key codes, as the remote has them.
const Special kSpecial[] = {
    {0xE003, Qt::Key_Backspace, "\b"},
    {0xE004, Qt::Key_Tab, "\t"},
    {0xE006, Qt::Key_Return, "\r"},
    {0xE007, Qt::Key_Return, "\r"},
    {0xE00B, Qt::Key_MediaTogglePlayPause, ""},
    {0xE00C, Qt::Key_Escape, "\x1b"},
    {0xE00D, Qt::Key_Space, " "},
    {0xE00E, Qt::Key_PageUp, ""},
    {0xE00F, Qt::Key_PageDown, ""},
    {0xE010, Qt::Key_End, ""},
    {0xE011, Qt::Key_Home, ""},
    {0xE012, Qt::Key_Left, ""},
    {0xE013, Qt::Key_Up, ""},
    {0xE014, Qt::Key_Right, ""},
    {0xE015, Qt::Key_Down, ""},
    {0xE016, Qt::Key_Insert, ""},
    {0xE017, Qt::Key_Delete, "\x7f"},
};

} // namespace

namespace RemoteKeys {

Key fromW3c(const QString& value)
{
    Key result;
    // An empty string or more than one UTF-16 unit gives an empty Key, so a character outside the
    // basic plane has no key here.
    if (value.size() != 1)
        return result;
    const ushort code = value.at(0).unicode();
    switch (code) {
    case 0xE008:
    case 0xE050:
        result.modifier = Qt::ShiftModifier;
        return result;
    case 0xE009:
    case 0xE051:
        result.modifier = Qt::ControlModifier;
        return result;
    case 0xE00A:
    case 0xE052:
        result.modifier = Qt::AltModifier;
        return result;
    case 0xE03D:
    case 0xE053:
        result.modifier = Qt::MetaModifier;
        return result;
    default:
        break;
    }
    for (const Special& special : kSpecial) {
        if (special.code == code) {
            result.key = special.key;
            result.text = QString::fromLatin1(special.text);
            return result;
        }
    }
    // 0xE034 is 3 past 0xE031 and gives Key_F1 + 3, which is Key_F4, the remote's yellow.
    if (code >= 0xE031 && code <= 0xE03C) { // F1 to F12; F2 to F5 are the colour keys
        result.key = Qt::Key_F1 + (code - 0xE031);
        return result;
    }
    // 0xE01D gives Key_3 with the text "3".
    if (code >= 0xE01A && code <= 0xE023) { // the numeric pad's digits
        result.key = Qt::Key_0 + (code - 0xE01A);
        result.text = QString(QChar('0' + (code - 0xE01A)));
        return result;
    }
    if (code >= 0xE000 && code <= 0xF8FF)
        return result; // a key the box does not have
    const QChar c = value.at(0);
    // ASCII letters map to Qt's upper-case key codes while the text keeps its case: "a" gives 0x41
    // with the text "a". Other characters use their own code, as "1" gives 0x31.
    result.key = c.isLetter() && c.unicode() < 128 ? int(c.toUpper().unicode()) : int(c.unicode());
    result.text = value;
    return result;
}

int fromName(const QString& name)
{
    for (const Named& named : kRemote) {
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.key;
    }
    // isDigit() also accepts digits of other scripts; the bound at 128 leaves 0 to 9.
    if (name.size() == 1 && name.at(0).isDigit() && name.at(0).unicode() < 128)
        return Qt::Key_0 + name.at(0).digitValue();
    // 0 cannot be mistaken for the digit key, whose code is 0x30.
    return 0;
}

QString names()
{
    QStringList all;
    for (const Named& named : kRemote)
        all << QLatin1String(named.name);
    all << QStringLiteral("0 to 9");
    return all.join(QStringLiteral(", "));
}

} // namespace RemoteKeys

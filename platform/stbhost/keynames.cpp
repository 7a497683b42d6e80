/*
 * Translates between the words a script uses for keys, Qt's key codes and the text a key press
 * carries. ScriptCommand::parse() stores what key() returns, a key and its modifier bits in one
 * int, and text() takes such an int apart again. The remote's names live in one array that key()
 * searches and table() prints, so a row added there reaches both.
 */
#include "keynames.h"

#include <QKeySequence>
#include <QStringList>

namespace {

struct RemoteKey
{
    const char* name;
    Qt::Key key;
    // Only table() reads this; it has no part in what key() returns.
    int pageCode; // what a page's keydown handler reads as keyCode; 0: nothing useful
};

// The remote's keys as the box's input layer hands them to the host.
const RemoteKey remoteKeys[] = {
    {"up", Qt::Key_Up, 38},
    {"down", Qt::Key_Down, 40},
    {"left", Qt::Key_Left, 37},
    {"right", Qt::Key_Right, 39},
    {"ok", Qt::Key_Return, 13},
    {"back", Qt::Key_Backspace, 8},
    {"exit", Qt::Key_Escape, 27},
    {"menu", Qt::Key_Menu, 93},
    {"info", Qt::Key_Info, 0},
    {"channel-up", Qt::Key_PageUp, 33},
    {"channel-down", Qt::Key_PageDown, 34},
    {"volume-up", Qt::Key_VolumeUp, 175},
    {"volume-down", Qt::Key_VolumeDown, 174},
    {"mute", Qt::Key_VolumeMute, 173},
    {"play", Qt::Key_MediaPlay, 0},
    {"pause", Qt::Key_MediaPause, 0},
    {"play-pause", Qt::Key_MediaTogglePlayPause, 179},
    {"stop", Qt::Key_MediaStop, 178},
    {"rewind", Qt::Key_AudioRewind, 227},
    {"forward", Qt::Key_AudioForward, 228},
    {"record", Qt::Key_MediaRecord, 0},
    {"red", Qt::Key_F2, 113},
    {"green", Qt::Key_F3, 114},
    {"yellow", Qt::Key_F4, 115},
    {"blue", Qt::Key_F5, 116},
    {"power", Qt::Key_PowerOff, 0},
};

} // namespace

namespace KeyNames {

int key(const QString& word)
{
    if (word.isEmpty())
        return 0;
    // Remote names go first, so "back" is Key_Backspace and not the Key_Back that Qt means by the
    // same word.
    for (const RemoteKey& remote : remoteKeys) {
        if (word.compare(QLatin1String(remote.name), Qt::CaseInsensitive) == 0)
            return remote.key;
    }
    // Has to come before the numeric codes: "5" is the digit key 0x35, not key code 5.
    if (word.size() == 1 && word.at(0).isDigit())
        return Qt::Key_0 + word.at(0).digitValue();
    bool ok = false;
    const uint code =
        word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? word.mid(2).toUInt(&ok, 16) : word.toUInt(&ok, 10);
    // Key_unknown is 0x01ffffff, just below the modifier bits, so a numeric code cannot carry
    // modifiers. A number out of range is refused here and not tried as a name.
    if (ok)
        return code > 0 && code < Qt::Key_unknown ? int(code) : 0;
    // Qt's own names of single keys, with modifiers if any (Ctrl+L).
    const QKeySequence sequence = QKeySequence::fromString(word, QKeySequence::PortableText);
    // Refuses a sequence of several keys, and one whose key without its modifiers is 0 or unknown.
    // "Ctrl+L" passes as 0x0400004c, Ctrl's bit plus L.
    if (sequence.count() != 1 || (sequence[0] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown
        || !(sequence[0] & ~Qt::KeyboardModifierMask))
        return 0;
    return sequence[0];
}

QString text(int combined)
{
    const int modifiers = combined & Qt::KeyboardModifierMask;
    const int key = combined & ~Qt::KeyboardModifierMask;
    if (modifiers & ~Qt::ShiftModifier)
        return {}; // Ctrl+L types nothing
    // Qt's letter codes are those of the capitals: T is 0x54, so Shift+T gives "T" here and plain
    // T gives "t" below. No keyboard layout is applied, so Shift+1 stays "1".
    if (modifiers && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key)).toLower();
    if (key == Qt::Key_Return)
        return QStringLiteral("\r");
    if (key == Qt::Key_Backspace)
        return QStringLiteral("\b");
    if (key == Qt::Key_Escape)
        return QStringLiteral("\x1b");
    return {};
}

QString table()
{
    QStringList lines{QStringLiteral("remote keys (name, Qt key code, the page's keyCode):"),
                      QStringLiteral("  0 .. 9         0x30 .. 0x39  48 .. 57")};
    for (const RemoteKey& remote : remoteKeys) {
        // The -14 aligns names to the left; the code gets eight hex digits, as in 0x01000013 for
        // up.
        lines << QStringLiteral("  %1 0x%2  %3")
                     .arg(QLatin1String(remote.name), -14)
                     .arg(int(remote.key), 8, 16, QLatin1Char('0'))
                     .arg(remote.pageCode ? QString::number(remote.pageCode) : QStringLiteral("-"));
    }
    lines << QStringLiteral("other keys by Qt's name (T, Space, Delete, F6, Ctrl+L) or by their Qt key code");
    return lines.join(QLatin1Char('\n'));
}

} // namespace KeyNames

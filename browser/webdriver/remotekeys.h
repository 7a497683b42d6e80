#ifndef REMOTEKEYS_H
#define REMOTEKEYS_H

#include <QString>

// The box's remote as WebDriver clients name its keys.
namespace RemoteKeys {

struct Key
{
    int key = 0; // Qt key code; 0: none
    QString text;
    Qt::KeyboardModifier modifier = Qt::NoModifier; // a W3C modifier key (Shift, Control, Alt, Meta)
};

// One W3C key value: a character, or a code of the standard's private-use table
// (U+E000 to U+E05D) mapped to the remote (arrows, Enter as OK, Backspace as Back).
Key fromW3c(const QString& value);
// A remote key by its name (red, green, menu, channel-up, volume-up, mute, 0 to 9, ...).
int fromName(const QString& name);
QString names();

} // namespace RemoteKeys

#endif

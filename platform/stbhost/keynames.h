#ifndef KEYNAMES_H
#define KEYNAMES_H

#include <QString>

// The keys a script presses: the remote's keys by name, any other key by Qt's name of it
// ("T", "Delete", "F5") or by its Qt key code (decimal or 0x hexadecimal).
namespace KeyNames {

// The Qt key, or 0 for a word that names none.
int key(const QString& word);
// The text a key press of this key carries ("" for keys that type nothing).
QString text(int key);
// The remote's keys with their Qt codes and the keyCode a page sees, one per line.
QString table();

} // namespace KeyNames

#endif

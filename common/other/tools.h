#ifndef TOOLS_H
#define TOOLS_H

#include <QString>
#include <QXmlStreamReader>

#include <ostream>

class QIODevice;

namespace Common {

struct FileRead;

// Streaming reader of the box's settings file: one value by section and key.
class CSettingsParser : public QXmlStreamReader
{
public:
    CSettingsParser() = default;
    QString parse(QIODevice* device, const QString& section, const QString& key);
    QString errorString() const;
    // Why the last parse found no settings file (another root element or version), or
    // empty.
    QString rejection() const { return rejection_; }

private:
    QString rejection_;
};

// The value of a key of /etc/settings.xml, read afresh on every call, or a null string.
// read, when given, says how the file was read: Read, Absent, Unreadable, or Malformed
// when it was read but is no settings file of version 0.1 or not well-formed before the
// key (its values are then the defaults).
QString settingsValue(const QString& section, const QString& key, FileRead* read = nullptr);
// 96 (Russian) or 31 (English).
int getCurrentLanguage();
// 1440 (SD) or 1920 (HD).
int getDisplayMode(FileRead* read = nullptr);

} // namespace Common

// Writes the UTF-8 bytes of the text.
std::ostream& operator<<(std::ostream& out, const QString& text);

#endif

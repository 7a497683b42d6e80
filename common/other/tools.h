#ifndef TOOLS_H
#define TOOLS_H

#include <QString>
#include <QXmlStreamReader>

#include <ostream>

class QIODevice;

namespace Common {

// Streaming reader of the box's settings file: one value by section and key.
class CSettingsParser : public QXmlStreamReader
{
public:
    CSettingsParser() = default;
    QString parse(QIODevice* device, const QString& section, const QString& key);
    QString errorString() const;
};

// The value of a key of /etc/settings.xml, read afresh on every call, or a null string.
QString settingsValue(const QString& section, const QString& key);
// 96 (Russian) or 31 (English).
int getCurrentLanguage();
// 1440 (SD) or 1920 (HD).
int getDisplayMode();

} // namespace Common

// Writes the UTF-8 bytes of the text.
std::ostream& operator<<(std::ostream& out, const QString& text);

#endif

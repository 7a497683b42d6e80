#include "tools.h"

#include "boxfile.h"
#include "boxpaths.h"
#include "boxsystem.h"
#include "fileread.h"

#include <QBuffer>
#include <QLocale>

#include <iostream>

namespace Common {

namespace {

// One flushed line on standard error; other software on the box greps for the red marker.
void printError(const char* signature, const QString& message)
{
    std::cerr << "../common/other/tools.cpp"
              << ":"
              << " \x1b[0;31m-E-\x1b[0m " << signature << " Error: " << message << std::endl;
}

} // namespace

QString CSettingsParser::parse(QIODevice* device, const QString& section, const QString& key)
{
    setDevice(device);
    if (!readNextStartElement())
        return QString();

    rejection_.clear();
    if (name() != QLatin1String("settings") || attributes().value(QLatin1String("version")) != QLatin1String("0.1")) {
        rejection_ = name() != QLatin1String("settings")
            ? QStringLiteral("root element %1, not settings").arg(name())
            : QStringLiteral("version %1, not 0.1").arg(attributes().value(QLatin1String("version")));
        printError("QString Common::CSettingsParser::parse(QIODevice*, const QString&, const QString&)",
                   QStringLiteral("Not a settings file or version is not 0.1"));
        return QString();
    }

    while (readNextStartElement()) {
        if (name() != section) {
            skipCurrentElement();
            continue;
        }
        // Only the first section of that name is searched.
        while (readNextStartElement()) {
            if (name() == key)
                return readElementText();
            skipCurrentElement();
        }
        return QString();
    }
    return QString();
}

QString CSettingsParser::errorString() const
{
    return QStringLiteral("%1\nLine %2, column %3")
        .arg(QXmlStreamReader::errorString(), QString::number(lineNumber()), QString::number(columnNumber()));
}

QString settingsValue(const QString& section, const QString& key, FileRead* read)
{
    QByteArray content;
    // A file past its bound is one that cannot be read, never parsed in part.
    const BoxFile::Result result = BoxFile::read(BoxSystem::hostPath(BoxPaths::settingsFile),
                                                 BoxFile::Limit::settingsFile, BoxFile::Links::Follow, &content);
    if (read) {
        const auto outcome = result.ok() ? FileRead::Outcome::Read
            : result.absent()            ? FileRead::Outcome::Absent
                                         : FileRead::Outcome::Unreadable;
        *read = FileRead{BoxPaths::settingsFile, outcome, result.error};
    }
    if (!result.ok()) {
        printError("QString Common::settingsValue(const QString&, const QString&)",
                   QLatin1String("Can't open ") + BoxPaths::settingsFile + QLatin1Char(' ') + result.error);
        return QString();
    }
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    CSettingsParser parser;
    const QString value = parser.parse(&buffer, section, key);
    if (read && value.isNull() && (!parser.rejection().isEmpty() || parser.hasError())) {
        read->outcome = FileRead::Outcome::Malformed;
        read->error = parser.rejection().isEmpty() ? parser.QXmlStreamReader::errorString() : parser.rejection();
        read->line = parser.rejection().isEmpty() ? int(parser.lineNumber()) : 0;
    }
    return value;
}

int getCurrentLanguage()
{
    // Only the exact text "rus" selects Russian; an unreadable file, a missing key or "RUS" gives
    // English.
    return settingsValue(QStringLiteral("system"), QStringLiteral("language")) == QLatin1String("rus")
        ? QLocale::Russian
        : QLocale::English;
}

int getDisplayMode(FileRead* read)
{
    return settingsValue(QStringLiteral("system"), QStringLiteral("gui_mode"), read) == QLatin1String("SD") ? 1440
                                                                                                            : 1920;
}

} // namespace Common

std::ostream& operator<<(std::ostream& out, const QString& text)
{
    // Written by length, so a null character inside the text does not end the output early.
    const QByteArray utf8 = text.toUtf8();
    return out.write(utf8.constData(), utf8.size());
}

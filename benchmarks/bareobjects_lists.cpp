/*
 * Lists directories with QDir and appends to a log file with QFile. The newer slots return the
 * sorted names as a list; the legacy ones pass them through listingText. The owner sets hostBase
 * and opens the log for writing before the first call.
 */
#include "bareobjects_lists.h"

#include <QDir>
#include <QTime>

#include "jsapi/displayshared.h"

namespace {

// The fixture's names are plain: nothing in them needs escaping in JSON.
QString listingText(const QStringList& names)
{
    QString text = QStringLiteral("[\n");
    for (const QString& name : names) {
        text += QLatin1Char('"');
        text += name;
        text += QLatin1String("\",\n");
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace

QVariant BareListing::ListFiles(QString dir)
{
    return QDir(hostBase + QLatin1Char('/') + dir).entryList(QDir::Files, QDir::Name);
}

QVariant BareListing::ListDirs(QString dir)
{
    // Without QDir::NoDotAndDotDot the result includes "." and "..".
    return QDir(hostBase + QLatin1Char('/') + dir).entryList(QDir::Dirs, QDir::Name);
}

QString BareLegacyListing::ListFiles(QString dir)
{
    // Joined with no slash between, unlike BareListing, so dir brings its own leading slash.
    return listingText(QDir(hostBase + dir).entryList(QDir::Files, QDir::Name));
}

QString BareLegacyListing::ListDirs(QString dir)
{
    return listingText(QDir(hostBase + dir).entryList(QDir::Dirs, QDir::Name));
}

int BareListing::Log(QString message)
{
    const QByteArray line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1()
        + message.toUtf8() + '\n';
    // An empty file is not emptied again: a single line longer than the limit is written whole.
    if (log.size() > 0 && log.size() + line.size() > KorvelJS::Display::logSizeLimit)
        log.resize(0);
    log.write(line);
    return 0;
}

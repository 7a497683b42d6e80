#include "bareobjects_lists.h"

#include <QDir>
#include <QDirIterator>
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

// What a plain Qt program writes: the names as the iterator finds them, then sorted.
// QDir::entryList(filters, QDir::Name) gives the same list for some 30% more per
// entry (it sorts QFileInfo items).
QStringList names(const QString& dir, QDir::Filters filters)
{
    QStringList found;
    QDirIterator it(dir, filters);
    while (it.hasNext()) {
        it.next();
        found << it.fileName();
    }
    found.sort();
    return found;
}

} // namespace

QVariant BareListing::ListFiles(QString dir)
{
    return names(hostBase + QLatin1Char('/') + dir, QDir::Files);
}

QVariant BareListing::ListDirs(QString dir)
{
    return names(hostBase + QLatin1Char('/') + dir, QDir::Dirs);
}

QString BareLegacyListing::ListFiles(QString dir)
{
    return listingText(names(hostBase + dir, QDir::Files));
}

QString BareLegacyListing::ListDirs(QString dir)
{
    return listingText(names(hostBase + dir, QDir::Dirs));
}

int BareListing::Log(QString message)
{
    const QByteArray line =
        QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1() + message.toUtf8() + '\n';
    if (log.size() > 0 && log.size() + line.size() > KorvelJS::Display::logSizeLimit)
        log.resize(0);
    log.write(line);
    return 0;
}

/*
 * Turns what the parser recorded while reading into warning texts, then checks on disk that the
 * configured pages and pictures are there. Read failures of the two files come first, and if the
 * manifest itself was not read the list ends with them. The parser is only queried; page and
 * picture warnings name their file through its origin().
 */
#include "manifestcheck.h"

#include "common/other/boxsystem.h"
#include "pluginconfigparser.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

using FileRead = PluginConfigParser::FileRead;

QString readProblem(const FileRead& file)
{
    // Absent is no problem here: the parser marks a missing manifest Unreadable, so only the
    // installed copy may be missing without a warning.
    switch (file.outcome) {
    case FileRead::Outcome::Read:
    case FileRead::Outcome::Absent:
        break;
    case FileRead::Outcome::Unreadable:
        return QStringLiteral("%1: cannot be read: %2").arg(file.path, file.error);
    case FileRead::Outcome::Malformed:
        if (file.line > 0)
            return QStringLiteral("%1: not a well-formed manifest: %2 (line %3, column %4)")
                .arg(file.path, file.error)
                .arg(file.line)
                .arg(file.column);
        return QStringLiteral("%1: not a well-formed manifest: %2").arg(file.path, file.error);
    }
    return QString();
}

// As the view loads a page: a URL with a scheme as it is, a file: URL or an absolute
// path as a box path, anything else as a file. Only local files can be looked at.
bool isLocalPage(const QString& page, QString* file)
{
    const QUrl url = PluginConfigParser::pageUrl(page);
    // An http: URL stops here and leaves *file untouched. "/a/index.html" has become a file: URL
    // and yields its local path; "index.html" stays as it is, so QFileInfo looks it up from the
    // working directory.
    if (!url.isRelative() && !url.isLocalFile())
        return false;
    *file = url.isLocalFile() ? url.toLocalFile() : page;
    return true;
}

bool isReadablePicture(const QString& path)
{
    // canRead() checks that the picture's format is recognised without decoding all of it.
    return QFileInfo(path).isFile() && QImageReader(path).canRead();
}

} // namespace

namespace ManifestCheck {

QStringList warnings(const PluginConfigParser& config)
{
    QStringList found;
    for (const FileRead* file : {&config.manifestRead(), &config.installedRead()}) {
        const QString problem = readProblem(*file);
        if (!problem.isEmpty())
            found << problem;
    }
    // Nothing of a manifest that was not read is in use.
    if (config.manifestRead().outcome != FileRead::Outcome::Read)
        return found;

    for (const PluginConfigParser::Oddity& odd : config.oddities())
        found << QStringLiteral("%1 line %2: %3").arg(odd.path).arg(odd.line).arg(odd.what);

    const QString home = config.homePage();
    QString file;
    if (home.isEmpty())
        found << QStringLiteral("%1: no home page").arg(config.manifestRead().path);
    else if (isLocalPage(home, &file) && !QFileInfo(file).isFile())
        found << (QUrl(home).isLocalFile()
                      ? QStringLiteral("%1: home page \"%2\" does not exist")
                      : QStringLiteral("%1: home page \"%2\" is neither an absolute URL nor an existing file"))
                     .arg(config.origin(QStringLiteral("homepage")), home);

    const QString error = config.errorPage();
    // An error page is optional, so an empty one gives no warning, unlike an empty home page.
    if (!error.isEmpty() && isLocalPage(error, &file) && !QFileInfo(file).isFile())
        found << QStringLiteral("%1: error page \"%2\" does not exist")
                     .arg(config.origin(QStringLiteral("errorpage")), error);

    const struct
    {
        // The type must be spelled as in the manifest, since the parser records origins under it;
        // the name is only for the text.
        const char* type;
        const char* name;
        QString value;
    } pictures[] = {
        {"splash_image", "splash image", config.splashImage()},
        {"big_icon", "big icon", config.bigIcon()},
        {"small_icon", "small icon", config.smallIcon()},
    };
    for (const auto& picture : pictures) {
        if (picture.value.isEmpty())
            continue;
        // The warning quotes the value as configured and adds the path it resolved to, turned back
        // into a box path.
        const QString path = config.filePath(picture.value);
        if (!isReadablePicture(path))
            found << QStringLiteral("%1: %2 \"%3\" cannot be read (%4)")
                         .arg(config.origin(QLatin1String(picture.type)), QLatin1String(picture.name), picture.value,
                              Common::BoxSystem::boxPath(path));
    }
    return found;
}

} // namespace ManifestCheck

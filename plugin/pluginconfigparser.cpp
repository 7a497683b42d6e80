/*
 * Reads the manifest and then the installed copy into one set of fields, so that a value in the
 * copy overrides the manifest's. The constructor does this: read() parses a file into document_,
 * walkTheTree() takes the values out, and walking_ names the file being walked, for origins and
 * oddities. A copy that is missing or cannot be read leaves the manifest's values in force, while
 * a malformed one ends the constructor before valid_ is set. Later, setResolution() and save()
 * write a new copy that holds the resolution alone.
 */
#include "pluginconfigparser.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/tools.h"
#include "stringresources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <QXmlStreamReader>

#include <unistd.h>

PluginConfigParser* PluginConfigParser::inst_ = nullptr;

namespace {

QString manifestPath(const QDir& boxDir)
{
    return Common::BoxSystem::hostPath(boxDir.path() + QLatin1Char('/') + StringResources::pluginConfigFile);
}

bool nestsTooDeep(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    // Text that is not well-formed ends this loop early with a reader error; the result is then
    // false, and setContent() gets to report the mistake.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The depth grows only on a start tag, and the root is level 1: maxDepth levels pass, one
        // more is refused.
        if (token == QXmlStreamReader::StartElement && ++depth > PluginConfigParser::maxDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Keep this in step with the branches of walkTheTree(): a type handled there but not listed here
// is still taken, yet reported as unknown and given no origin by the general case.
const QStringList knownTypes = {
    QStringLiteral("big_icon"),   QStringLiteral("small_icon"),  QStringLiteral("splash_image"),
    QStringLiteral("homepage"),   QStringLiteral("errorpage"),   QStringLiteral("brief_descr"),
    QStringLiteral("long_descr"), QStringLiteral("supports_sd"), QStringLiteral("text_size_multiplier"),
    QStringLiteral("resolution")};

} // namespace

PluginConfigParser::PluginConfigParser(const QDir& pluginDirectory)
    : document_(StringResources::pluginConfig)
    , pluginDir_(pluginDirectory)
{
    // Picks which long_descr is taken; every language but Russian reads the English one.
    languageCode_ = Common::getCurrentLanguage() == QLocale::Russian ? QStringLiteral("rus") : QStringLiteral("eng");

    // The host hands over a host-side directory; the rule works on the box's own paths.
    QString relative = Common::BoxSystem::boxPath(pluginDir_.absolutePath());
    // With the application in /app and the plug-in in /app/plugins/x this leaves /plugins/x, which
    // becomes the copy's place below the installed directory.
    relative.remove(Common::BoxSystem::boxPath(QCoreApplication::applicationDirPath()), Qt::CaseSensitive);
    installedDir_.setPath(Common::BoxPaths::installedConfigDirectory + QLatin1Char('/') + relative);

    const QString manifestFile = pluginDir_.filePath(StringResources::pluginConfigFile);
    manifestRead_.path = Common::BoxSystem::boxPath(QFileInfo(manifestFile).absoluteFilePath());
    QByteArray text;
    const Common::BoxFile::Result manifestResult =
        Common::BoxFile::read(manifestFile, Common::BoxFile::Limit::manifest, Common::BoxFile::Links::Follow, &text);
    // A file that cannot be read reads as empty input and fails like a malformed one.
    if (!manifestResult.ok()) {
        manifestRead_.outcome = FileRead::Outcome::Unreadable;
        manifestRead_.error = manifestResult.error;
    }
    QBuffer manifest(&text);
    if (manifestResult.ok())
        manifest.open(QIODevice::ReadOnly);
    if (!read(manifest, manifestRead_))
        return;
    // Set before the walk, because take() and the oddities copy it.
    walking_ = manifestRead_.path;
    walkTheTree(document_);

    installedRead_.path = QDir::cleanPath(installedDir_.path() + QLatin1Char('/') + StringResources::pluginConfigFile);
    // The plug-in writes the copy itself: a link in its place is none of its own.
    QByteArray installedText;
    const Common::BoxFile::Result installedResult = Common::BoxFile::read(
        manifestPath(installedDir_), Common::BoxFile::Limit::manifest, Common::BoxFile::Links::Refuse, &installedText);
    if (!installedResult.ok()) {
        // A missing copy is normal until save() has run, so it is not recorded as a failure.
        if (!installedResult.absent()) {
            installedRead_.outcome = FileRead::Outcome::Unreadable;
            installedRead_.error = installedResult.error;
        }
        walkTheTree(document_);
        valid_ = true;
        return;
    }
    QBuffer installed(&installedText);
    installed.open(QIODevice::ReadOnly);
    if (!read(installed, installedRead_))
        return;
    walking_ = installedRead_.path;
    // Only what the copy contains is assigned: with 1280x720 in the manifest and 1920x1080 in the
    // copy, resolution_ ends as 1920x1080 and the icons stay the manifest's.
    walkTheTree(document_);
    valid_ = true;
}

bool PluginConfigParser::read(QIODevice& file, FileRead& outcome)
{
    QString errorMsg;
    const QByteArray text = file.isOpen() ? file.readAll() : QByteArray();
    // Qt's DOM parser recurses once per level of nesting: a document nested deep enough
    // overflows the stack there, so it is refused as malformed before it gets that far.
    if (nestsTooDeep(text)) {
        errorMsg = QStringLiteral("elements nested more than %1 levels deep").arg(maxDepth);
    } else if (document_.setContent(text, &errorMsg, &outcome.line, &outcome.column)) {
        outcome.outcome = FileRead::Outcome::Read;
        return true;
    }
    qDebug() << "parse error" << errorMsg;
    // A file already marked Unreadable keeps that reason: the parse error here is only that of the
    // empty text standing in for it, and so is the position cleared below.
    if (outcome.outcome != FileRead::Outcome::Unreadable) {
        outcome.outcome = FileRead::Outcome::Malformed;
        outcome.error = errorMsg;
    } else {
        outcome.line = outcome.column = 0;
    }
    return false;
}

void PluginConfigParser::take(const QString& type)
{
    // A later insert replaces the earlier one, so a type given in both files has the installed
    // copy as its origin.
    origins_.insert(type, walking_);
}

QString PluginConfigParser::filePath(const QString& configured) const
{
    // An absolute path is a box path and must be mapped to the host; a relative one belongs to the
    // plug-in's directory, which is a host path already.
    if (QDir::isAbsolutePath(configured))
        return Common::BoxSystem::hostPath(configured);
    return pluginDir_.absoluteFilePath(configured);
}

QUrl PluginConfigParser::pageUrl(const QString& page)
{
    QUrl url(page);
    // QUrl takes "/a/index.html" for a relative URL as it has no scheme, so the path test tells it
    // from "index.html", which is returned unchanged.
    const bool isPath = url.isRelative() && QDir::isAbsolutePath(page);
    if (!url.isLocalFile() && !isPath)
        return url;
    if (isPath)
        url = QUrl::fromLocalFile(page);
    const QString hostPath = Common::BoxSystem::hostPath(url.toLocalFile());
    // The host path goes in only if a file is there; otherwise the URL keeps the box path. Only
    // the path is replaced, so a query or fragment of a file: URL survives.
    if (QFileInfo(hostPath).isFile())
        url.setPath(QUrl::fromLocalFile(hostPath).path());
    return url;
}

void PluginConfigParser::destroyInstance()
{
    delete inst_;
    inst_ = nullptr;
}

// Goes depth first and selects by the type attribute alone, at any level and whatever the tag is
// called; the last element of a type wins. The recursion is bounded because read() has refused
// documents deeper than maxDepth.
void PluginConfigParser::walkTheTree(const QDomNode& node)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            const QDomElement element = child.toElement();
            const QString type = element.attribute(QStringLiteral("type"));
            const QString lang = element.attribute(QStringLiteral("lang"));
            // Empty if the first child is not text.
            const QString firstText = element.firstChild().toText().data();

            if (!type.isEmpty() && !knownTypes.contains(type)) {
                const Oddity unknown{walking_, child.lineNumber(), QStringLiteral("unknown type \"%1\"").arg(type)};
                if (!oddities_.contains(unknown)) // the document may be walked twice
                    oddities_.append(unknown);
            } else if (!type.isEmpty() && type != QLatin1String("resolution")) {
                // A resolution is left out because its origin is recorded further down, under
                // "systemwide" or "resolution" depending on its src.
                take(type);
            }

            if (type == QLatin1String("big_icon")) {
                bigIcon_ = element.attribute(QStringLiteral("src"));
            } else if (type == QLatin1String("small_icon")) {
                smallIcon_ = element.attribute(QStringLiteral("src"));
            } else if (type == QLatin1String("splash_image")) {
                splashImage_ = element.attribute(QStringLiteral("src"));
            } else if (type == QLatin1String("homepage")) {
                homePage_ = element.attribute(QStringLiteral("src"));
            } else if (type == QLatin1String("errorpage")) {
                errorPage_ = element.attribute(QStringLiteral("src"));
            } else if (type == QLatin1String("brief_descr")) {
                briefDescr_ = firstText;
            } else if (type == QLatin1String("long_descr")) {
                if (lang.isEmpty() || lang == languageCode_)
                    longDescr_ = firstText;
            } else if (type == QLatin1String("supports_sd")) {
                // Nothing sets this back, so "false" in the copy does not undo "true" in the
                // manifest.
                if (element.attribute(QStringLiteral("val")) == QLatin1String("true"))
                    supportsSD_ = true;
            } else if (type == QLatin1String("text_size_multiplier")) {
                // Text that is not a number gives 0.
                textSizeMultiplier_ = float(firstText.toDouble());
            } else if (type == QLatin1String("resolution")) {
                const QString src = element.attribute(QStringLiteral("src"));
                // An empty src is no oddity: save() writes its resolution without one.
                if (!src.isEmpty() && src != QLatin1String("systemwide")) {
                    const Oddity odd{walking_, child.lineNumber(),
                                     QStringLiteral("resolution src \"%1\" is not \"systemwide\": "
                                                    "read as a fixed size")
                                         .arg(src)};
                    if (!oddities_.contains(odd))
                        oddities_.append(odd);
                }
                if (src == QLatin1String("systemwide")) {
                    take(QStringLiteral("systemwide"));
                    systemWide_ = true;
                    for (QDomNode size = element.firstChild(); !size.isNull(); size = size.nextSibling()) {
                        if (size.toElement().attribute(QStringLiteral("id")) == QLatin1String("HD"))
                            parseSizeTag(size, hdSize_);
                        else
                            parseSizeTag(size, sdSize_);
                    }
                } else {
                    take(QStringLiteral("resolution"));
                    parseSizeTag(element, resolution_);
                }
            }
        }
        walkTheTree(child);
    }
}

void PluginConfigParser::parseSizeTag(const QDomNode& node, QSize& size)
{
    const QDomElement element = node.toElement();
    // A missing or non-numeric attribute gives 0 and overwrites the former value.
    size.setWidth(element.attribute(QStringLiteral("width")).toInt());
    size.setHeight(element.attribute(QStringLiteral("height")).toInt());
}

bool PluginConfigParser::setResolution(const QSize& size)
{
    // Changes the value in memory only; it takes save() to keep it for the next start.
    resolution_ = size;
    return true;
}

bool PluginConfigParser::save()
{
    if (!QDir().mkpath(Common::BoxSystem::hostPath(installedDir_.path())))
        return false;

    // The new copy replaces the old one whole. Having no src, its element is read back as a fixed
    // size, and all other values come from the manifest again.
    QDomDocument copy(StringResources::pluginConfig);
    QDomElement root = copy.createElement(QStringLiteral("plugin_config"));
    copy.appendChild(root);
    QDomElement size = copy.createElement(QStringLiteral("size"));
    size.setAttribute(QStringLiteral("type"), QStringLiteral("resolution"));
    size.setAttribute(QStringLiteral("width"), resolution_.width());
    size.setAttribute(QStringLiteral("height"), resolution_.height());
    root.appendChild(size);

    // The installed copy is replaced only once every byte of the new one is written: a
    // full disk leaves the old copy, not an empty one that the next start would refuse.
    if (!Common::BoxFile::replace(manifestPath(installedDir_), copy.toByteArray(4)).ok())
        return false;
    // The box may lose power at any moment; the new resolution must survive it.
    ::sync();
    return true;
}

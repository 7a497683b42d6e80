#include "pluginconfigparser.h"

#include "common/other/boxsystem.h"
#include "common/other/tools.h"
#include "stringresources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomElement>
#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <QXmlStreamReader>

#include <unistd.h>

PluginConfigParser* PluginConfigParser::inst_ = nullptr;

namespace {

QString manifestPath(const QDir& boxDir)
{
    return Common::BoxSystem::path(boxDir.path() + QLatin1Char('/') + StringResources::pluginConfigFile);
}

bool nestsTooDeep(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > PluginConfigParser::maxDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Qt's DOM parser recurses once per level of nesting: a document nested deep enough
// overflows the stack there, so it is refused as malformed before it gets that far.
bool readDocument(QDomDocument& document, QIODevice& file, QString* errorMsg)
{
    const QByteArray text = file.readAll();
    if (nestsTooDeep(text)) {
        *errorMsg = QStringLiteral("elements nested more than %1 levels deep")
                        .arg(PluginConfigParser::maxDepth);
        return false;
    }
    return document.setContent(text, errorMsg);
}

} // namespace

PluginConfigParser::PluginConfigParser(const QDir& pluginDirectory)
    : document_(StringResources::pluginConfig)
    , pluginDir_(pluginDirectory)
{
    languageCode_ = Common::getCurrentLanguage() == QLocale::Russian ? QStringLiteral("rus")
                                                                       : QStringLiteral("eng");

    // The host hands over a host-side directory; the rule works on the box's own paths.
    QString relative = Common::BoxSystem::boxPath(pluginDir_.absolutePath());
    relative.remove(Common::BoxSystem::boxPath(QCoreApplication::applicationDirPath()),
                    Qt::CaseSensitive);
    installedDir_.setPath(StringResources::pluginInstalledConfifDir + QLatin1Char('/') + relative);

    QString errorMsg;
    QFile manifest(pluginDir_.filePath(StringResources::pluginConfigFile));
    // A file that cannot be opened reads as empty input and fails like a malformed one.
    manifest.open(QIODevice::ReadOnly);
    if (!readDocument(document_, manifest, &errorMsg)) {
        qDebug() << "parse error" << errorMsg;
        return;
    }
    walkTheTree(document_);

    QFile installed(manifestPath(installedDir_));
    if (!installed.open(QIODevice::ReadOnly)) {
        walkTheTree(document_);
        valid_ = true;
        return;
    }
    if (!readDocument(document_, installed, &errorMsg)) {
        qDebug() << "parse error" << errorMsg;
        return;
    }
    walkTheTree(document_);
    valid_ = true;
}

QString PluginConfigParser::filePath(const QString& configured) const
{
    if (QDir::isAbsolutePath(configured))
        return Common::BoxSystem::path(configured);
    return pluginDir_.absoluteFilePath(configured);
}

void PluginConfigParser::destroyInstance()
{
    delete inst_;
    inst_ = nullptr;
}

void PluginConfigParser::walkTheTree(const QDomNode& node)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            const QDomElement element = child.toElement();
            const QString type = element.attribute(QStringLiteral("type"));
            const QString lang = element.attribute(QStringLiteral("lang"));
            const QString firstText = element.firstChild().toText().data();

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
                if (element.attribute(QStringLiteral("val")) == QLatin1String("true"))
                    supportsSD_ = true;
            } else if (type == QLatin1String("text_size_multiplier")) {
                textSizeMultiplier_ = float(firstText.toDouble());
            } else if (type == QLatin1String("resolution")) {
                if (element.attribute(QStringLiteral("src")) == QLatin1String("systemwide")) {
                    systemWide_ = true;
                    for (QDomNode size = element.firstChild(); !size.isNull();
                         size = size.nextSibling()) {
                        if (size.toElement().attribute(QStringLiteral("id")) == QLatin1String("HD"))
                            parseSizeTag(size, hdSize_);
                        else
                            parseSizeTag(size, sdSize_);
                    }
                } else {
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
    size.setWidth(element.attribute(QStringLiteral("width")).toInt());
    size.setHeight(element.attribute(QStringLiteral("height")).toInt());
}

bool PluginConfigParser::setResolution(const QSize& size)
{
    resolution_ = size;
    return true;
}

bool PluginConfigParser::save()
{
    if (!QDir().mkpath(Common::BoxSystem::path(installedDir_.path())))
        return true;

    QFile file(manifestPath(installedDir_));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return true;

    QDomDocument copy(StringResources::pluginConfig);
    QDomElement root = copy.createElement(QStringLiteral("plugin_config"));
    copy.appendChild(root);
    QDomElement size = copy.createElement(QStringLiteral("size"));
    size.setAttribute(QStringLiteral("type"), QStringLiteral("resolution"));
    size.setAttribute(QStringLiteral("width"), resolution_.width());
    size.setAttribute(QStringLiteral("height"), resolution_.height());
    root.appendChild(size);

    QTextStream stream(&file);
    copy.save(stream, 4);
    stream.flush();
    file.flush();
    // The box may lose power at any moment; the new resolution must survive it.
    ::sync();
    return true;
}

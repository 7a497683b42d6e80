#include "pluginconfigparser.h"

#include "common/other/boxsystem.h"
#include "common/other/tools.h"
#include "stringresources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomElement>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <unistd.h>

PluginConfigParser* PluginConfigParser::inst_ = nullptr;

namespace {

QString manifestPath(const QDir& boxDir)
{
    return Common::BoxSystem::path(boxDir.path() + QLatin1Char('/') + StringResources::pluginConfigFile);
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
    if (!document_.setContent(&manifest, &errorMsg)) {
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
    if (!document_.setContent(&installed, &errorMsg)) {
        qDebug() << "parse error" << errorMsg;
        return;
    }
    walkTheTree(document_);
    valid_ = true;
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
        return false;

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
    // Unbuffered: a write error that only a flush would meet is lost by commit().
    QSaveFile file(manifestPath(installedDir_));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = copy.toByteArray(4);
    if (file.write(text) != text.size() || !file.commit())
        return false;
    // The box may lose power at any moment; the new resolution must survive it.
    ::sync();
    return true;
}

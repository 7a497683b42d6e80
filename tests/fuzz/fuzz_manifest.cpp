// The manifest reader over whatever the box's flash holds: the plug-in's manifest,
// its installed copy and the settings file it takes the language from.
//
// Input: three texts as FuzzedDataProvider splits them: the manifest, a backslash and
// any other character, the installed copy (empty: there is none), a backslash and any
// other character, then the settings file (empty: there is none). A backslash inside a
// text is written twice.

#include "fuzzsupport.h"

#include "plugin/pluginconfigparser.h"

#include <QDomDocument>
#include <QXmlStreamReader>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString kPluginBoxDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
QString g_installedBoxFile;

// Every value the reader keeps, validity aside.
QString describe(const PluginConfigParser& c)
{
    return QStringLiteral("text %1 icons [%2|%3] splash [%4] descr [%5|%6] pages [%7|%8] "
                          "size %9x%10 systemwide %11 hd %12x%13 sd %14x%15 supports sd %16")
        .arg(double(c.textSizeMultiplier()))
        .arg(c.smallIcon(), c.bigIcon(), c.splashImage(), c.briefDescription(), c.longDescription(), c.homePage(),
             c.errorPage())
        .arg(c.resolution().width())
        .arg(c.resolution().height())
        .arg(c.isSystemWide())
        .arg(c.hdSize().width())
        .arg(c.hdSize().height())
        .arg(c.sdSize().width())
        .arg(c.sdSize().height())
        .arg(c.supportsSD());
}

bool hasDefaults(const PluginConfigParser& c)
{
    return c.textSizeMultiplier() == 1.0f && c.smallIcon().isEmpty() && c.bigIcon().isEmpty()
        && c.splashImage().isEmpty() && c.briefDescription().isEmpty() && c.longDescription().isEmpty()
        && c.homePage().isEmpty() && c.errorPage().isEmpty() && c.resolution() == QSize(-1, -1) && !c.isSystemWide()
        && c.hdSize() == QSize(-1, -1) && c.sdSize() == QSize(-1, -1) && !c.supportsSD();
}

void writeOrRemove(const QString& boxPath, const std::string& content)
{
    if (content.empty())
        QFile::remove(Common::BoxSystem::hostPath(boxPath));
    else
        FuzzSupport::writeBoxFile(boxPath, QByteArray::fromStdString(content));
}

// Deeper than the reader takes (nor would the DOM parser here survive it).
bool nestsTooDeep(const std::string& text)
{
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    for (int depth = 0; !reader.atEnd();) {
        reader.readNext();
        if (reader.isStartElement() && ++depth > PluginConfigParser::maxDepth)
            return true;
        if (reader.isEndElement())
            --depth;
    }
    return false;
}

bool wellFormed(const std::string& text)
{
    QDomDocument document;
    return !nestsTooDeep(text) && document.setContent(QByteArray::fromStdString(text));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Core);
    FuzzSupport::silenceDiagnostics();
    FuzzSupport::boxRoot();
    // Where the reader looks for the installed copy of this plug-in directory.
    FuzzSupport::writeBoxFile(kPluginBoxDir + QStringLiteral("/PluginManifest.xml"), "<x/>");
    const PluginConfigParser probe{QDir(Common::BoxSystem::hostPath(kPluginBoxDir))};
    g_installedBoxFile = probe.installedDirectory().path() + QStringLiteral("/PluginManifest.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string manifest = input.ConsumeRandomLengthString();
    const std::string installed = input.ConsumeRandomLengthString();
    const std::string settings = input.ConsumeRemainingBytesAsString();

    writeOrRemove(kPluginBoxDir + QStringLiteral("/PluginManifest.xml"), manifest);
    writeOrRemove(g_installedBoxFile, installed);
    writeOrRemove(QStringLiteral("/etc/settings.xml"), settings);

    const QDir pluginDir(Common::BoxSystem::hostPath(kPluginBoxDir));
    const PluginConfigParser config(pluginDir);

    if (!wellFormed(manifest)) {
        // Nothing of a broken manifest is taken, and its installed copy is not read.
        FuzzSupport::check(!config.isValid() && hasDefaults(config),
                           "a manifest that does not parse leaves every default", describe(config));
        return 0;
    }
    if (installed.empty()) {
        FuzzSupport::check(config.isValid(), "a manifest that parses, without installed copy, is valid",
                           describe(config));
        return 0;
    }
    if (!wellFormed(installed)) {
        // The values of the plug-in's own manifest stay.
        QFile::remove(Common::BoxSystem::hostPath(g_installedBoxFile));
        const PluginConfigParser own(pluginDir);
        FuzzSupport::check(!config.isValid(), "a broken installed copy makes the manifest invalid", describe(config));
        FuzzSupport::check(describe(own) == describe(config), "a broken installed copy keeps the manifest's own values",
                           describe(own) + QLatin1Char('\n') + describe(config));
        return 0;
    }
    FuzzSupport::check(config.isValid(), "a manifest and an installed copy that parse are valid", describe(config));
    return 0;
}

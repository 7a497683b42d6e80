// The settings reader over whatever /etc/settings.xml holds.
//
// Input: one byte choosing the section and key asked for, then the file.

#include "fuzzsupport.h"

#include "common/other/tools.h"

#include <QBuffer>

#include <iterator>

namespace {

struct Query
{
    const char* section;
    const char* key;
};

// The two the plug-in asks for, and names that the reader's own structure uses.
const Query kQueries[] = {
    {"system", "language"}, {"system", "gui_mode"}, {"settings", "version"}, {"system", "system"}, {"", ""}, {"a", "b"},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Core);
    FuzzSupport::silenceDiagnostics();
    FuzzSupport::boxRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Query& query = kQueries[data[0] % std::size(kQueries)];
    const QString section = QString::fromLatin1(query.section);
    const QString key = QString::fromLatin1(query.key);
    const QByteArray content(reinterpret_cast<const char*>(data + 1), int(size - 1));

    // All of the file that is read.
    QBuffer buffer;
    buffer.setData(content.left(1024 * 1024));
    buffer.open(QIODevice::ReadOnly);
    Common::CSettingsParser parser;
    const QString fromBuffer = parser.parse(&buffer, section, key);
    parser.errorString();

    // The file the plug-in reads gives the same answer as its first MiB in memory.
    FuzzSupport::writeBoxFile(QStringLiteral("/etc/settings.xml"), content);
    const QString fromFile = Common::settingsValue(section, key);
    FuzzSupport::check(fromFile == fromBuffer && fromFile.isNull() == fromBuffer.isNull(),
                       "the settings file reads as its bytes do", fromFile + QLatin1Char('|') + fromBuffer);

    const int language = Common::getCurrentLanguage();
    const int mode = Common::getDisplayMode();
    FuzzSupport::check(language == 96 || language == 31, "the language is Russian or English");
    FuzzSupport::check(mode == 1440 || mode == 1920, "the display mode is SD or HD");
    return 0;
}

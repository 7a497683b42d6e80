// The debug-level file /etc/stbjsapi_debug as the real browser view reads it.
//
// Input: the file's content. Property: the level becomes the number of the first line
// exactly when the file is within its bound (64 KiB, read whole or not at all) and that
// line (without its line feed) is blanks, an optional sign and decimal digits that fit
// an int; otherwise it keeps its value.

#include "fuzzsupport.h"

#include "browser/korvelstbbrowser.h"
#include "platform/stbapi/stbapi_control.h"
#include "tests/support/browserview.h"

#include <climits>
#include <optional>

namespace {

KorvelStbBrowser* g_view = nullptr;

// An account of the rule written apart from the reader's own.
std::optional<int> expectedLevel(const QByteArray& content)
{
    if (content.size() > 64 * 1024)
        return std::nullopt;
    const int feed = content.indexOf('\n');
    const QByteArray line = feed < 0 ? content : content.left(feed);
    int i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    if (i == line.size())
        return std::nullopt;
    long long value = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return std::nullopt;
        value = value * 10 + (line[i] - '0');
        if (value > 1LL + INT_MAX)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Gui);
    FuzzSupport::silenceDiagnostics();
    FuzzSupport::boxRoot();
    QDir().mkpath(Common::BoxSystem::hostPath(QStringLiteral("/etc")));
    kvlemu::reset();
    g_view = new BrowserView;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    FuzzSupport::writeBoxFile(QStringLiteral("/etc/stbjsapi_debug"), content);
    // A level the file cannot hold in the way it is written here.
    const int before = 424242;
    KorvelStbBrowser::setDebugLevel(before);
    g_view->checkDebugFile();
    const int level = KorvelStbBrowser::debug_level;
    KorvelStbBrowser::setDebugLevel(-1);

    const std::optional<int> expected = expectedLevel(content);
    FuzzSupport::check(level == expected.value_or(before), "the level follows the first line",
                       QStringLiteral("got %1, expected %2")
                           .arg(level)
                           .arg(expected ? QString::number(*expected) : QStringLiteral("unchanged")));
    return 0;
}

// The listing path rule of StbDisplay and stb_display over a real directory tree with
// links that lead inside the storage base, out of it, in circles and nowhere.
//
// Input: the dir argument a page passes. Properties: a listing is given exactly when the
// text holds no NUL, the cleaned path lies under the base and, if it exists, its real
// path too; every name listed is an entry of a directory under the base; every entry of
// the kind is listed, names that are not UTF-8 included (each stray byte as
// U+DC80..U+DCFF); both objects agree on the same path, and the legacy text parses.

#include "fuzzsupport.h"
#include "jsonread.h"

#include "jsapi/deprecated/stb_display.h"
#include "jsapi/stbdisplay.h"
#include "platform/stbapi/stbapi_control.h"

#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

KorvelJS::StbDisplay* g_display = nullptr;
KorvelJSDeprecated::stb_display* g_legacy = nullptr;
QString g_hostBase; // real path of the storage base
QSet<QString> g_insideNames; // every entry of every directory under the base

// Names of the tree that are not UTF-8, as bytes and as the text a listing shows.
QString strays(const char* utf8Before, std::initializer_list<uchar> bytes, const char* utf8After)
{
    QString text = QString::fromUtf8(utf8Before);
    for (uchar byte : bytes)
        text += QChar(0xdc00 + byte);
    return text + QString::fromUtf8(utf8After);
}

const std::vector<std::pair<QByteArray, QString>>& rawNames()
{
    static const std::vector<std::pair<QByteArray, QString>> names = {
        {"caf\xe9.ts", strays("caf", {0xe9}, ".ts")}, // Latin-1
        {"\xff\xfe.ts", strays("", {0xff, 0xfe}, ".ts")}, // never in UTF-8
        {"\xc0\xaf.ts", strays("", {0xc0, 0xaf}, ".ts")}, // overlong "/"
        {"\xed\xa0\x80.ts", strays("", {0xed, 0xa0, 0x80}, ".ts")}, // a surrogate
        {"\xf4\x90\x80\x80.ts", strays("", {0xf4, 0x90, 0x80, 0x80}, ".ts")}, // past U+10FFFF
        {"cut\xe2\x82.ts", strays("cut", {0xe2, 0x82}, ".ts")}, // a sequence cut short
        {"\xc3\xa9\xe9.ts", strays("\xc3\xa9", {0xe9}, ".ts")}, // good and stray together
        {"\xe9"
         "dir",
         strays("", {0xe9}, "dir")}, // a directory
    };
    return names;
}

// The text a listing must show for an entry name.
QString expectedName(const QByteArray& raw)
{
    for (const auto& name : rawNames()) {
        if (name.first == raw)
            return name.second;
    }
    const QString text = QString::fromUtf8(raw);
    if (text.toUtf8() != raw)
        FuzzSupport::fail("every name of the tree has a known text", QString::fromLatin1(raw.toHex()));
    return text;
}

void makeRawEntry(const QString& boxDir, const QByteArray& name)
{
    const QByteArray path = QFile::encodeName(Common::BoxSystem::hostPath(boxDir)) + '/' + name;
    bool made = false;
    if (name.endsWith("dir")) {
        made = ::mkdir(path.constData(), 0755) == 0;
    } else {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        made = fd >= 0 && ::close(fd) == 0;
    }
    if (!made)
        FuzzSupport::fail("the tree can be built", QString::fromLatin1(name.toHex()));
}

void makeDir(const QString& boxPath)
{
    QDir().mkpath(Common::BoxSystem::hostPath(boxPath));
}

void makeFile(const QString& boxPath)
{
    FuzzSupport::writeBoxFile(boxPath, "x");
}

void makeLink(const QString& boxPath, const QString& target)
{
    if (!QFile::link(target, Common::BoxSystem::hostPath(boxPath)))
        FuzzSupport::fail("the tree can be built", boxPath);
}

// Everything under the base is named so that no name of it appears outside, and no
// name outside it appears under it.
void buildTree()
{
    const QString root = FuzzSupport::boxRoot();
    makeDir(QStringLiteral("/mnt/stb/usb0/sub"));
    makeFile(QStringLiteral("/mnt/stb/usb0/film.mkv"));
    makeFile(QStringLiteral("/mnt/stb/usb0/sub/clip.ts"));
    makeFile(QStringLiteral("/mnt/stb/usb0/sub/.seen"));
    makeLink(QStringLiteral("/mnt/stb/usb0/sub/back"), QStringLiteral(".."));
    makeLink(QStringLiteral("/mnt/stb/usb0/sub/top"), QStringLiteral("../.."));
    makeLink(QStringLiteral("/mnt/stb/usb0/sub/up3"), QStringLiteral("../../.."));
    makeDir(QStringLiteral("/mnt/stb/.cache"));
    makeFile(QStringLiteral("/mnt/stb/.cache/thumb.png"));
    makeDir(QStringLiteral("/mnt/stb/a b"));
    makeFile(QStringLiteral("/mnt/stb/a b/%1 \"q\".txt"));
    makeFile(QStringLiteral("/mnt/stb/readme.txt"));
    makeLink(QStringLiteral("/mnt/stb/in_rel"), QStringLiteral("usb0"));
    makeLink(QStringLiteral("/mnt/stb/in_abs"), root + QStringLiteral("/mnt/stb/usb0"));
    makeLink(QStringLiteral("/mnt/stb/in_file"), QStringLiteral("usb0/film.mkv"));
    makeLink(QStringLiteral("/mnt/stb/out_up"), QStringLiteral(".."));
    makeLink(QStringLiteral("/mnt/stb/out_root"), QStringLiteral("../.."));
    makeLink(QStringLiteral("/mnt/stb/out_sib"), QStringLiteral("../stbx"));
    makeLink(QStringLiteral("/mnt/stb/out_etc"), QStringLiteral("../../etc"));
    makeLink(QStringLiteral("/mnt/stb/out_abs"), root + QStringLiteral("/etc"));
    makeLink(QStringLiteral("/mnt/stb/out_host"), QStringLiteral("/"));
    makeLink(QStringLiteral("/mnt/stb/out_file"), QStringLiteral("../../etc/OUT_etc_file"));
    makeLink(QStringLiteral("/mnt/stb/loop"), QStringLiteral("loop"));
    makeLink(QStringLiteral("/mnt/stb/dangling"), QStringLiteral("missing"));
    makeDir(QStringLiteral("/mnt/stbx/OUT_stbx_dir"));
    makeFile(QStringLiteral("/mnt/stbx/OUT_stbx_file"));
    makeFile(QStringLiteral("/mnt/OUT_mnt_file"));
    makeDir(QStringLiteral("/etc/OUT_etc_dir"));
    makeFile(QStringLiteral("/etc/OUT_etc_file"));
    makeFile(QStringLiteral("/OUT_root_file"));
    makeDir(QStringLiteral("/mnt/stb/raw"));
    makeFile(QStringLiteral("/mnt/stb/raw/caf\u00e9.ts")); // beside its Latin-1 twin
    for (const auto& name : rawNames())
        makeRawEntry(QStringLiteral("/mnt/stb/raw"), name.first);

    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(Common::BoxSystem::hostPath(QStringLiteral("/mnt/stb"))).constData(), real))
        FuzzSupport::fail("the base has a real path");
    g_hostBase = QFile::decodeName(real);
    for (const char* dir : {"", "/usb0", "/usb0/sub", "/.cache", "/a b", "/raw"}) {
        DIR* listing = ::opendir(QFile::encodeName(g_hostBase + QLatin1String(dir)).constData());
        if (!listing)
            FuzzSupport::fail("the tree can be read", QLatin1String(dir));
        while (const dirent* entry = ::readdir(listing))
            g_insideNames.insert(expectedName(QByteArray(entry->d_name)));
        ::closedir(listing);
    }
}

bool within(const QString& path, const QString& base)
{
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

enum class Kind { Dirs, Files };

// The rule and the listing, worked out with the system's calls. No value: refused.
std::optional<QSet<QString>> expected(const QString& boxPath, Kind kind)
{
    const QString cleaned = QDir::cleanPath(boxPath);
    // A NUL would end the path early in the system's calls.
    if (boxPath.contains(QChar(0)) || !within(cleaned, QStringLiteral("/mnt/stb")))
        return std::nullopt;
    const QByteArray host = QFile::encodeName(Common::BoxSystem::hostPath(cleaned));
    struct stat info;
    if (::stat(host.constData(), &info) != 0)
        return QSet<QString>();
    char real[PATH_MAX];
    if (!::realpath(host.constData(), real) || !within(QFile::decodeName(real), g_hostBase))
        return std::nullopt;
    QSet<QString> names;
    DIR* dir = ::opendir(real);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const bool dot = name == "." || name == "..";
        if (name.startsWith('.') && !dot)
            continue;
        struct stat target;
        if (::stat((QByteArray(real) + '/' + name).constData(), &target) != 0)
            continue;
        if (kind == Kind::Dirs ? S_ISDIR(target.st_mode) : S_ISREG(target.st_mode))
            names.insert(expectedName(name));
    }
    ::closedir(dir);
    return names;
}

QString show(const QSet<QString>& names)
{
    QStringList list = names.values();
    list.sort();
    return QLatin1Char('[') + list.join(QLatin1Char('|')) + QLatin1Char(']');
}

void checkNames(const QSet<QString>& names, const char* object, const QString& dir)
{
    for (const QString& name : names) {
        if (name != QLatin1String(".") && name != QLatin1String("..") && !g_insideNames.contains(name))
            FuzzSupport::fail("nothing outside the base is listed",
                              QStringLiteral("%1 listed %2 for [%3]").arg(QLatin1String(object), name, dir));
    }
}

// StbDisplay: "/mnt/stb" + "/" + dir; a list of names or the failure map.
std::optional<QSet<QString>> current(const QString& dir, Kind kind)
{
    const QVariant result = kind == Kind::Dirs ? g_display->ListDirs(dir) : g_display->ListFiles(dir);
    if (result.type() == QVariant::Map) {
        const QVariantMap failure = result.toMap();
        FuzzSupport::check(failure.value(QStringLiteral("status")) == QLatin1String("FAIL")
                               && failure.value(QStringLiteral("message")).toString()
                                   == dir + QLatin1String("No such directory")
                               && failure.value(QStringLiteral("code")).type() == QVariant::String
                               && failure.value(QStringLiteral("code")) == QLatin1String("45"),
                           "a refused listing is the failure map", dir);
        return std::nullopt;
    }
    FuzzSupport::check(result.canConvert<QStringList>(), "a listing is a list of names", dir);
    const QStringList names = result.toStringList();
    const QSet<QString> set(names.begin(), names.end());
    FuzzSupport::check(set.size() == names.size(), "no name is listed twice", dir);
    return set;
}

// stb_display: "/mnt/stb" + dir; JSON text, empty when refused.
QSet<QString> legacy(const QString& dir, Kind kind)
{
    QString text = kind == Kind::Dirs ? g_legacy->ListDirs(dir) : g_legacy->ListFiles(dir);
    if (text != QLatin1String("[\n]")) {
        FuzzSupport::check(text.endsWith(QLatin1String(",\n]")), "a legacy listing ends with ,\\n]", text);
        text.remove(text.size() - 3, 1);
    }
    const std::optional<QVariant> value = JsonRead::parse(text);
    FuzzSupport::check(value && value->type() == QVariant::List, "a legacy listing parses", text);
    // Each name is its bytes, one 8-bit character each: read back to the bytes, it is
    // the entry the current object lists.
    QSet<QString> names;
    for (const QVariant& name : value->toList()) {
        const QString bytes = name.toString();
        FuzzSupport::check(std::all_of(bytes.begin(), bytes.end(), [](QChar c) { return c.unicode() < 0x100; }),
                           "a legacy name is 8-bit characters", bytes);
        names.insert(expectedName(bytes.toLatin1()));
    }
    return names;
}

void checkKind(const QString& dir, Kind kind)
{
    const std::optional<QSet<QString>> want = expected(QStringLiteral("/mnt/stb/") + dir, kind);
    const std::optional<QSet<QString>> got = current(dir, kind);
    if (got)
        checkNames(*got, "StbDisplay", dir);
    FuzzSupport::check(want.has_value() == got.has_value(), "StbDisplay refuses exactly what leaves the base",
                       QStringLiteral("[%1] %2").arg(dir, got ? show(*got) : QStringLiteral("refused")));
    if (got)
        FuzzSupport::check(*got == *want, "StbDisplay lists the directory's entries",
                           QStringLiteral("[%1] %2, expected %3").arg(dir, show(*got), show(*want)));

    const std::optional<QSet<QString>> wantLegacy = expected(QStringLiteral("/mnt/stb") + dir, kind);
    const QSet<QString> gotLegacy = legacy(dir, kind);
    checkNames(gotLegacy, "stb_display", dir);
    FuzzSupport::check(gotLegacy == wantLegacy.value_or(QSet<QString>()), "stb_display lists the directory's entries",
                       QStringLiteral("[%1] %2").arg(dir, show(gotLegacy)));
    // A dir that starts with a slash names the same path for both.
    if (dir.startsWith(QLatin1Char('/')))
        FuzzSupport::check(gotLegacy == got.value_or(QSet<QString>()), "both objects agree", dir);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Core);
    FuzzSupport::silenceDiagnostics();
    buildTree();
    makeDir(QStringLiteral("/tmp"));
    kvlemu::reset();
    g_display = new KorvelJS::StbDisplay;
    g_legacy = new KorvelJSDeprecated::stb_display;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dir = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    checkKind(dir, Kind::Dirs);
    checkKind(dir, Kind::Files);
    kvlemu::clearJournal();
    return 0;
}

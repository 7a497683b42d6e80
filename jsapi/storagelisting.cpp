// Storage listings: the directory is opened once and listed through that descriptor,
// so a directory swapped for a link between the check and the listing is never read.

#include "displayshared.h"

#include "common/other/boxsystem.h"
#include "jsapi/nativetext.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace KorvelJS {
namespace Display {

namespace {

bool isWithin(const QString& path, const QString& base)
{
    if (path == base)
        return true;
    return path.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

QString realPath(const QByteArray& path)
{
    char real[PATH_MAX];
    return ::realpath(path.constData(), real) ? NativeText::fromBytes(real) : QString();
}

// Whether the opened directory lies under the base: its ".." entries, which no link can
// change, lead up to the base before they reach the root.
bool liesUnder(int fd, const struct stat& base)
{
    int current = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool found = false;
    // Deeper than any path can be: a directory renamed away while it is walked.
    for (int depth = 0; current >= 0 && depth < PATH_MAX / 2; ++depth) {
        struct stat here;
        if (::fstat(current, &here) != 0)
            break;
        if (here.st_dev == base.st_dev && here.st_ino == base.st_ino) {
            found = true;
            break;
        }
        // O_PATH: an ancestor need not be readable to be walked through.
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat up;
        const bool atRoot =
            parent < 0 || ::fstat(parent, &up) != 0 || (up.st_dev == here.st_dev && up.st_ino == here.st_ino);
        ::close(current);
        current = parent;
        if (atRoot)
            break;
    }
    if (current >= 0)
        ::close(current);
    return found;
}

} // namespace

std::optional<QStringList> listStorage(const QString& boxPath, EntryKind kind)
{
    const QString cleaned = QDir::cleanPath(boxPath);
    // A NUL would end the path early in every system call.
    if (boxPath.contains(QChar(0)) || !cleaned.startsWith(QLatin1Char('/')) || !isWithin(cleaned, storageBase))
        return std::nullopt;

    // A name listed before goes back as its bytes, whatever they are.
    const QByteArray host = NativeText::toBytes(Common::BoxSystem::hostPath(cleaned));
    const QString canonicalBase = realPath(NativeText::toBytes(Common::BoxSystem::hostPath(storageBase)));

    const int fd = ::open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Not a directory that can be read: nothing to list, but a path that leads out
        // of the base is still refused as such.
        struct stat info;
        if (::stat(host.constData(), &info) != 0)
            return QStringList();
        if (canonicalBase.isEmpty() || !isWithin(realPath(host), canonicalBase))
            return std::nullopt;
        return QStringList();
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), &::closedir);
    if (!dir) {
        ::close(fd);
        return QStringList();
    }

    // The path may have been swapped since it was checked or while it was opened: what
    // was opened is judged, not the path.
    struct stat base;
    if (canonicalBase.isEmpty() || ::stat(NativeText::toBytes(canonicalBase).constData(), &base) != 0
        || !liesUnder(fd, base))
        return std::nullopt;

    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        const bool dots = raw == "." || raw == "..";
        if (raw.startsWith('.') && !dots)
            continue;
        struct stat target;
        // Links are followed, relative to the directory that was opened.
        if (::fstatat(fd, entry->d_name, &target, 0) != 0)
            continue;
        if (kind == EntryKind::Dirs ? S_ISDIR(target.st_mode) : S_ISREG(target.st_mode))
            names << NativeText::fromBytes(raw);
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

} // namespace Display
} // namespace KorvelJS

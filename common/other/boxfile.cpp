#include "boxfile.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {
namespace BoxFile {

namespace {

Result failure(Result::Reason reason, const QString& error)
{
    return Result{reason, error};
}

Result fromErrno(int cause, Links links)
{
    if (cause == ENOENT || cause == ENOTDIR)
        return failure(Result::Reason::Absent, qt_error_string(cause));
    if (cause == ELOOP && links == Links::Refuse)
        return failure(Result::Reason::Link, QStringLiteral("file to open is a symbolic link"));
    if (cause == EISDIR)
        return failure(Result::Reason::Directory, QStringLiteral("file to open is a directory"));
    // Opening a FIFO for writing without a reader.
    if (cause == ENXIO)
        return failure(Result::Reason::NotRegular, QStringLiteral("file to open is not a regular file"));
    return failure(Result::Reason::Failed, qt_error_string(cause));
}

Result judge(int fd, bool oneName)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return failure(Result::Reason::Failed, qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return failure(Result::Reason::Directory, QStringLiteral("file to open is a directory"));
    if (!S_ISREG(info.st_mode))
        return failure(Result::Reason::NotRegular, QStringLiteral("file to open is not a regular file"));
    if (oneName && info.st_nlink != 1)
        return failure(Result::Reason::OtherNames, QStringLiteral("file to open has other names"));
    // Regular files never block; the flag only kept open() from waiting on a FIFO.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Result{};
}

// Opening a device or a FIFO, even without waiting, is seen by whoever holds its other end
// (and rewinds some devices), so what is plainly no file is refused before any open.
Result lookFirst(const QByteArray& path, Links links)
{
    struct stat info;
    const int found = links == Links::Refuse ? ::lstat(path.constData(), &info) : ::stat(path.constData(), &info);
    // Absent (to be created) or unreadable: open() says what it is.
    if (found != 0 || S_ISREG(info.st_mode))
        return Result{};
    if (S_ISLNK(info.st_mode))
        return failure(Result::Reason::Link, QStringLiteral("file to open is a symbolic link"));
    if (S_ISDIR(info.st_mode))
        return failure(Result::Reason::Directory, QStringLiteral("file to open is a directory"));
    return failure(Result::Reason::NotRegular, QStringLiteral("file to open is not a regular file"));
}

Result open(const QString& path, int flags, Links links, bool oneName, Descriptor* fd)
{
    const QByteArray name = QFile::encodeName(path);
    const Result plain = lookFirst(name, links);
    if (!plain.ok())
        return plain;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    // The look above can be raced; the flag and the judgement of what was opened cannot.
    Descriptor opened(::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!opened.isValid())
        return fromErrno(errno, links);
    const Result result = judge(opened.get(), oneName);
    if (result.ok())
        *fd = std::move(opened);
    return result;
}

} // namespace

void Descriptor::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

bool Descriptor::handTo(QFile* file, QIODevice::OpenMode mode)
{
    if (!file->open(fd_, mode, QFileDevice::AutoCloseHandle))
        return false;
    release();
    return true;
}

Result openForReading(const QString& path, Links links, Descriptor* fd)
{
    return open(path, O_RDONLY, links, false, fd);
}

Result read(const QString& path, qint64 limit, Links links, QByteArray* data)
{
    Descriptor fd;
    Result result = openForReading(path, links, &fd);
    if (!result.ok())
        return result;
    // One byte past the limit tells a file of exactly the limit from a longer one.
    QByteArray content;
    struct stat info;
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0)
        content.reserve(int(qMin<qint64>(info.st_size, limit) + 1));
    char chunk[16384];
    while (content.size() <= limit) {
        const qint64 room = limit + 1 - content.size();
        const ssize_t n = ::read(fd.get(), chunk, size_t(qMin<qint64>(room, sizeof chunk)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(Result::Reason::Failed, qt_error_string(errno));
        if (n == 0)
            break;
        content.append(chunk, int(n));
    }
    if (content.size() > limit)
        return failure(Result::Reason::TooLarge, QStringLiteral("file is larger than %1 bytes").arg(limit));
    *data = content;
    return result;
}

Result openForWriting(const QString& path, Write mode, Descriptor* fd)
{
    const int flags = O_WRONLY | O_CREAT | (mode == Write::Append ? O_APPEND : 0);
    Descriptor opened;
    Result result = open(path, flags, Links::Refuse, true, &opened);
    if (!result.ok())
        return result;
    // Truncated only once it is known to be ours alone.
    if (mode == Write::Truncate && ::ftruncate(opened.get(), 0) != 0)
        return failure(Result::Reason::Failed, qt_error_string(errno));
    *fd = std::move(opened);
    return result;
}

Result replace(const QString& path, const QByteArray& content)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return failure(Result::Reason::Failed, file.errorString());
    if (file.write(content) != content.size() || !file.flush())
        return failure(Result::Reason::Failed, file.errorString());
    // The box may lose power at any moment; the new content must be there before its name.
    if (::fchmod(file.handle(), 0644) != 0 || ::fsync(file.handle()) != 0)
        return failure(Result::Reason::Failed, qt_error_string(errno));
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fromErrno(errno, Links::Refuse);
    file.setAutoRemove(false);
    return Result{};
}

} // namespace BoxFile
} // namespace Common

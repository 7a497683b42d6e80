/*
 * Opens a path first and then checks the file type on the descriptor, so the file that was checked
 * is the one that gets read. readRegularFile() builds on openRegularFile() and adds a size limit.
 */
#include "regularfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

bool openRegularFile(const QString& path, QFile* file, QString* error, bool* absent)
{
    if (absent)
        *absent = false;
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later calls may change errno.
        const int cause = errno;
        if (absent)
            *absent = cause == ENOENT || cause == ENOTDIR;
        *error = qt_error_string(cause);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        *error = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? QStringLiteral("file to open is a directory")
                                       : QStringLiteral("file to open is not a regular file");
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle gives the descriptor to file, which closes it when it is closed or
    // destroyed.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file->errorString();
        ::close(fd);
        return false;
    }
    return true;
}

// A file longer than limit is cut there without an error, and an empty file gives true with empty
// data.
bool readRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error, bool* absent)
{
    QFile file;
    if (!openRegularFile(path, &file, error, absent))
        return false;
    *data = file.read(limit);
    return true;
}

} // namespace Common

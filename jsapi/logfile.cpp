// The log file in /tmp: a directory every process of the box may write to, so the file
// is opened without following a link, and it never grows past its limit.

#include "displayshared.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStringView>
#include <QTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcLogFile, "korvel.logfile")

namespace KorvelJS {
namespace Display {

namespace {

// Handles open per log path: the first one of a run moves the previous run's log aside.
QHash<QByteArray, int>& openHandles()
{
    static QHash<QByteArray, int> handles;
    return handles;
}

void keepPreviousRun(const QByteArray& path)
{
    struct stat info;
    // A link is left where it is; opening it is refused below.
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (::rename(path.constData(), (path + ".1").constData()) != 0)
        qCWarning(lcLogFile, "%s: cannot keep the previous log as %s.1: %s",
                  Common::BoxPaths::logFile.latin1(), Common::BoxPaths::logFile.latin1(),
                  std::strerror(errno));
}

// The message in UTF-8, cut so that the time, the message and the newline fit the limit;
// a character is never cut in two.
QByteArray limitedUtf8(const QString& message)
{
    constexpr int room = logSizeLimit - 9;
    // No more UTF-16 units than bytes fit; the first unit of a pair goes with the second.
    QStringView text = QStringView(message).left(room);
    if (text.size() < message.size() && text.back().isHighSurrogate())
        text.chop(1);
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > room) {
        int end = room;
        while (end > 0 && (uchar(bytes[end]) & 0xc0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return bytes;
}

} // namespace

QFile* openLogFile(QObject* parent)
{
    auto* file = new QFile(parent);
    const QByteArray path =
        QFile::encodeName(Common::BoxSystem::hostPath(Common::BoxPaths::logFile));
    int& handles = openHandles()[path];
    if (handles == 0)
        keepPreviousRun(path);

    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0644);
    if (fd < 0) {
        if (errno == ELOOP)
            qCWarning(lcLogFile, "%s is a symbolic link: nothing is logged",
                      Common::BoxPaths::logFile.latin1());
        return file;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcLogFile, "%s is not a regular file: nothing is logged",
                  Common::BoxPaths::logFile.latin1());
        ::close(fd);
        return file;
    }
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file;
    }
    ++handles;
    QObject::connect(file, &QObject::destroyed, [path] {
        auto it = openHandles().find(path);
        if (it != openHandles().end() && --it.value() <= 0)
            openHandles().erase(it);
    });
    return file;
}

void writeLogLine(QFile* logFile, const QString& message)
{
    if (!logFile || !logFile->isOpen())
        return;
    const QByteArray line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1()
        + limitedUtf8(message) + '\n';
    // The size is the file's, lines of other handles included.
    const qint64 size = logFile->size();
    if (size > 0 && size + line.size() > logSizeLimit)
        logFile->resize(0);
    // One write per line, so lines of two handles never interleave.
    logFile->write(line);
}

} // namespace Display
} // namespace KorvelJS

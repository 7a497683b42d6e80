// The log file in /tmp: a directory every process of the box may write to, so the file
// is opened without following a link or waiting on a FIFO, only when it has no other
// name, and it never grows far past its limit.

#include "displayshared.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStringView>
#include <QTime>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
        qCWarning(lcLogFile, "%s: cannot keep the previous log as %s.1: %s", Common::BoxPaths::logFile.latin1(),
                  Common::BoxPaths::logFile.latin1(), std::strerror(errno));
}

// The message in UTF-8 with its control characters escaped, so that a line is always
// one message, cut so that the time, the text and the newline fit the limit; neither a
// character nor an escape is ever cut in two.
QByteArray logText(const QString& message)
{
    constexpr int room = logSizeLimit - 9;
    // No more UTF-16 units than bytes fit; the first unit of a pair goes with the second.
    QStringView text = QStringView(message).left(room);
    if (text.size() < message.size() && text.back().isHighSurrogate())
        text.chop(1);
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(qMin(utf8.size(), room));
    for (int i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        char escape[5] = {'\\', 0, 0, 0, 0};
        const char* piece = utf8.constData() + i;
        int length = 1;
        if (c == '\n' || c == '\r') {
            escape[1] = c == '\n' ? 'n' : 'r';
            piece = escape;
            length = 2;
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            piece = escape;
            length = 4;
        }
        if (out.size() + length > room) {
            // Drop the start of a character whose rest does not fit.
            if ((c & 0xc0) == 0x80) {
                while (!out.isEmpty() && (uchar(out.back()) & 0xc0) == 0x80)
                    out.chop(1);
                out.chop(1);
            }
            break;
        }
        out.append(piece, length);
    }
    return out;
}

} // namespace

QFile* openLogFile(QObject* parent)
{
    auto* file = new QFile(parent);
    const QByteArray path = QFile::encodeName(Common::BoxSystem::hostPath(Common::BoxPaths::logFile));
    int& handles = openHandles()[path];
    if (handles == 0)
        keepPreviousRun(path);

    Common::BoxFile::Descriptor fd;
    const Common::BoxFile::Result result =
        Common::BoxFile::openForWriting(QFile::decodeName(path), Common::BoxFile::Write::Append, &fd);
    if (!result.ok()) {
        qCWarning(lcLogFile, "%s cannot be written (%s): nothing is logged", Common::BoxPaths::logFile.latin1(),
                  qPrintable(result.error));
        return file;
    }
    if (!fd.handTo(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qCWarning(lcLogFile, "%s cannot be written (%s): nothing is logged", Common::BoxPaths::logFile.latin1(),
                  qPrintable(file->errorString()));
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
    const QByteArray line =
        QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1() + logText(message) + '\n';
    // The size is the file's, lines of other handles included; a file of exactly the
    // limit still takes its line.
    if (logFile->size() > logSizeLimit)
        logFile->resize(0);
    // One write per line, so lines of two handles never interleave.
    logFile->write(line);
}

} // namespace Display
} // namespace KorvelJS

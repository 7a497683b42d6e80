#include "scriptprocess.h"

#include <signal.h>
#include <unistd.h>

namespace KorvelJS {

ScriptProcess::ScriptProcess(QObject* parent)
    : QProcess(parent)
{
    // Direct connections: the waiting functions emit these after every chunk they read,
    // so each chunk is taken out of the process's buffer before the next one arrives.
    connect(this, &QProcess::readyReadStandardOutput, this, [this] { keep(0); });
    connect(this, &QProcess::readyReadStandardError, this, [this] { keep(1); });
}

ScriptProcess::~ScriptProcess() = default;

void ScriptProcess::runToEnd(const QString& program, const QStringList& arguments)
{
    start(program, arguments, QIODevice::ReadWrite);
    closeWriteChannel();
    const qint64 group = processId();
    waitForFinished(-1);
    keep(0);
    keep(1);
    // What the script left running in the background ends with it.
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
}

void ScriptProcess::setupChildProcess()
{
    // Between fork and exec: async-signal-safe calls only.
    ::setpgid(0, 0);
}

void ScriptProcess::keep(int channel)
{
    const QByteArray chunk = channel == 0 ? readAllStandardOutput() : readAllStandardError();
    QByteArray& kept = output_[channel];
    const int room = outputLimit - kept.size();
    if (chunk.size() > room) {
        kept.append(chunk.constData(), room);
        cut_[channel] = true;
    } else {
        kept.append(chunk);
    }
}

} // namespace KorvelJS

#include "scriptprocess.h"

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
    // Ends at the script's own end, not at the end of its output: the process's death
    // is watched beside the pipes, and what they hold then is read before they close.
    waitForFinished(-1);
    keep(0);
    keep(1);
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

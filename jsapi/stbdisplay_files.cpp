// Storage listings and prepared scripts.

#include "stbdisplay.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "displayshared.h"
#include "scriptprocess.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace KorvelJS {

namespace {

using Display::failure;

QVariant listing(const QString& dir, Display::EntryKind kind)
{
    const auto names = Display::listStorage(Display::storageBase + QLatin1Char('/') + dir, kind);
    if (!names)
        return failure(dir + QLatin1String("No such directory"), QStringLiteral("45"));
    return *names;
}

QString scriptsDirectory()
{
    if (Display::deviceModel().contains(QLatin1String("800")))
        return Common::BoxPaths::scriptsDirectory800;
    return Common::BoxPaths::scriptsDirectory;
}

// Output lines as the page gets them: up to the first NUL, empty lines left out.
QStringList outputLines(const QByteArray& output)
{
    const int nul = output.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? output : output.left(nul)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QVariant StbDisplay::ListDirs(const QString& dir)
{
    JsApiTracer::call(kObject, __func__, dir);
    return listing(dir, Display::EntryKind::Dirs);
}

QVariant StbDisplay::ListFiles(const QString& dir)
{
    JsApiTracer::call(kObject, __func__, dir);
    return listing(dir, Display::EntryKind::Files);
}

QVariantMap StbDisplay::ExecBlocking(const QString& cmd, const QString& args)
{
    JsApiTracer::call(kObject, __func__, cmd, args);
    const QString boxDir = scriptsDirectory();
    const QString hostDir = Common::BoxSystem::hostPath(boxDir);

    if (!QFileInfo(hostDir).isDir())
        return failure(boxDir + QLatin1String(": No such directory"), QStringLiteral("41"));

    // A NUL would end the name or an argument early: no entry is named so.
    const bool hasNul = cmd.contains(QChar(0)) || args.contains(QChar(0));
    bool found = false;
    QFileInfo script;
    for (const QFileInfo& entry : QDir(hostDir).entryInfoList()) {
        if (!hasNul && entry.fileName() == cmd) {
            found = true;
            script = entry;
            break;
        }
    }
    if (!found)
        return failure(cmd + QLatin1String(": No such file in ") + boxDir, 40);
    // Only the firmware writes the scripts directory: an entry that is a link is judged
    // by what it leads to, wherever that is (the listing leaves out dangling ones).
    if (!script.isExecutable())
        return failure(cmd + QLatin1String(": Permission Denied"), 42);
    if (!script.isFile())
        return failure(cmd + QLatin1String(": Is not a file or symlink to file"), 43);

    // The program is the entry itself, whatever blanks or quotes its name holds; only
    // args is split into arguments.
    ScriptProcess process;
    process.setWorkingDirectory(hostDir);
    process.runToEnd(hostDir + cmd, QProcess::splitCommand(args));
    // A program that never ran has no exit code of its own.
    const int exitCode = process.error() == QProcess::FailedToStart ? 0 : process.exitCode();
    qWarning() << exitCode; // the box's bare warning line of every script's exit code

    QVariantMap result{{QStringLiteral("status"), QStringLiteral("OK")},
                       {QStringLiteral("exit"), exitCode},
                       {QStringLiteral("stdout"), outputLines(process.standardOutput())},
                       {QStringLiteral("stderr"), outputLines(process.standardError())}};
    if (process.standardOutputCut())
        result.insert(QStringLiteral("stdoutTruncated"), true);
    if (process.standardErrorCut())
        result.insert(QStringLiteral("stderrTruncated"), true);
    return result;
}

} // namespace KorvelJS

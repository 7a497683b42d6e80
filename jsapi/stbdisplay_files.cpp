// Storage listings and prepared scripts.

#include "stbdisplay.h"

#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "displaytools.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace KorvelJS {

namespace {

QVariantMap failure(const QString& message, const QVariant& code)
{
    return {{QStringLiteral("status"), QStringLiteral("FAIL")},
            {QStringLiteral("message"), message},
            {QStringLiteral("code"), code}};
}

QVariant listing(const QString& dir, DisplayTools::EntryKind kind)
{
    const auto names =
        DisplayTools::listStorage(DisplayTools::storageBase + QLatin1Char('/') + dir, kind);
    if (!names)
        return failure(dir + QLatin1String("No such directory"), QStringLiteral("45"));
    return *names;
}

QString scriptsDirectory()
{
    if (DisplayTools::deviceText(KVL_GetDeviceModel, QString()).contains(QLatin1String("800")))
        return QStringLiteral("/usr/local/bin/custom/");
    return QStringLiteral("/sdk/custom_scripts/");
}

// Output lines as the page gets them: up to the first NUL, empty lines left out.
QStringList outputLines(const QByteArray& output)
{
    const int nul = output.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? output : output.left(nul))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QVariant StbDisplay::ListDirs(const QString& dir)
{
    JsApiTracer::TRACE("StbDisplay.ListDirs(%1)", dir);
    return listing(dir, DisplayTools::EntryKind::Dirs);
}

QVariant StbDisplay::ListFiles(const QString& dir)
{
    JsApiTracer::TRACE("StbDisplay.ListFiles(%1)", dir);
    return listing(dir, DisplayTools::EntryKind::Files);
}

QVariantMap StbDisplay::ExecBlocking(const QString& cmd, const QString& args)
{
    JsApiTracer::TRACE("StbDisplay.ExecBlocking(%1, %2)", cmd, args);
    const QString boxDir = scriptsDirectory();
    const QString hostDir = Common::BoxSystem::path(boxDir);

    QProcess process;
    process.setWorkingDirectory(hostDir);
    if (!QFileInfo(hostDir).isDir())
        return failure(boxDir + QLatin1String(": No such directory"), QStringLiteral("41"));

    bool found = false;
    bool executable = false;
    QFileInfo script;
    for (const QFileInfo& entry : QDir(hostDir).entryInfoList()) {
        if (entry.fileName() != cmd)
            continue;
        found = true;
        if (entry.isExecutable()) {
            executable = true;
            script = entry;
            break;
        }
    }
    // A link that leads out of the scripts directory names no script of it.
    const QString within = QFileInfo(hostDir).canonicalFilePath() + QLatin1Char('/');
    if (!found || (script.isFile() && !script.canonicalFilePath().startsWith(within)))
        return failure(cmd + QLatin1String(": No such file in ") + boxDir, 40);
    if (!executable)
        return failure(cmd + QLatin1String(": Permission Denied"), 42);
    if (!script.isFile())
        return failure(cmd + QLatin1String(": Is not a file or symlink to file"), 43);

    // The program is the entry itself, whatever blanks or quotes its name holds; only
    // args is split into arguments.
    process.start(hostDir + cmd, QProcess::splitCommand(args), QIODevice::ReadWrite);
    // Nothing is ever written to it; a script that reads its input gets end of file.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // A program that never ran has no exit code of its own.
    const int exitCode = process.error() == QProcess::FailedToStart ? 0 : process.exitCode();
    qWarning() << exitCode;

    return {{QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("exit"), exitCode},
            {QStringLiteral("stdout"), outputLines(process.readAllStandardOutput())},
            {QStringLiteral("stderr"), outputLines(process.readAllStandardError())}};
}

} // namespace KorvelJS

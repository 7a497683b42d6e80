/*
 * Turns the facts gathered at start into the text lines of the start-up block. lines() fixes their
 * order and leaves the wording of file outcomes to three helpers, so that a file that is absent,
 * one that cannot be read and one that is there but gives nothing usable can be told apart.
 * Nothing here opens a file or writes to the log: the caller fills in Facts beforehand and puts
 * out the returned list.
 */
#include "startupbanner.h"

#include "common/other/boxpaths.h"
#include "pluginconfigparser.h"

#include <QtWebKit/qtwebkitversion.h>
#include <QtWebKit/qwebkitglobal.h>

namespace {

using FileRead = Common::FileRead;

QString describe(const FileRead& file)
{
    switch (file.outcome) {
    case FileRead::Outcome::Read:
        return QStringLiteral("%1, read").arg(file.path);
    case FileRead::Outcome::Absent:
        return QStringLiteral("%1, none").arg(file.path);
    case FileRead::Outcome::Unreadable:
        return QStringLiteral("%1, cannot be read: %2").arg(file.path, file.error);
    case FileRead::Outcome::Malformed:
        return QStringLiteral("%1, not well-formed: %2").arg(file.path, file.error);
    }
    // Reached only by a value outside the four outcomes above; the switch has no default, so a
    // compiler can point out a new outcome that lacks a case.
    return file.path;
}

QString settingsLine(const StartupBanner::Facts& facts)
{
    // Any mode other than 1920 is called SD: without a configuration, mode 720 gives "language
    // eng, display mode SD (720)".
    const QString values = QStringLiteral("language %1, display mode %2 (%3)")
                               .arg(facts.config ? facts.config->languageCode() : QStringLiteral("eng"),
                                    facts.displayMode == 1920 ? QStringLiteral("HD") : QStringLiteral("SD"))
                               .arg(facts.displayMode);
    const FileRead& settings = facts.settings;
    if (settings.outcome == FileRead::Outcome::Read)
        return QStringLiteral("settings: %1: %2").arg(settings.path, values);
    if (settings.outcome == FileRead::Outcome::Malformed)
        return QStringLiteral("settings: %1 read but not used (%2): %3 by default")
            .arg(settings.path,
                 settings.line > 0 ? QStringLiteral("line %1: %2").arg(settings.line).arg(settings.error)
                                   : settings.error,
                 values);
    const QString reason =
        settings.outcome == FileRead::Outcome::Absent ? QStringLiteral("no such file") : settings.error;
    return QStringLiteral("settings: %1 cannot be read (%2): %3 by default").arg(settings.path, reason, values);
}

// Without authorities every HTTPS load ends in certificate errors; this line says why.
QString caBundleLine(const StartupBanner::Facts& facts)
{
    const FileRead& bundle = facts.caBundle;
    QString state;
    if (bundle.outcome == FileRead::Outcome::Read && facts.certificates > 0)
        return QStringLiteral("CA bundle: %1, %2 certificate%3")
            .arg(bundle.path)
            .arg(facts.certificates)
            .arg(facts.certificates == 1 ? QString() : QStringLiteral("s"));
    // Read gets here only with a count of zero or less: the file was there but gave no authority.
    // Malformed would share the last branch with Unreadable.
    if (bundle.outcome == FileRead::Outcome::Read)
        state = QStringLiteral("read, but holds no PEM certificate");
    else if (bundle.outcome == FileRead::Outcome::Absent)
        state = QStringLiteral("none");
    else
        state = QStringLiteral("cannot be read: ") + bundle.error;
    return QStringLiteral("CA bundle: %1, %2: no HTTPS server is trusted").arg(bundle.path, state);
}

} // namespace

namespace StartupBanner {

QStringList lines(const Facts& facts)
{
    QStringList banner;
    banner << QStringLiteral("Korvel STB browser plug-in %1, revision %2, built %3")
                  .arg(facts.version, facts.revision, facts.built);
    banner << QStringLiteral("Qt %1 (built with %2), QtWebKit %3 (WebKit %4)")
                  .arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR), QLatin1String(QTWEBKIT_VERSION_STR),
                       qWebKitVersion());
    if (facts.config) {
        banner << QStringLiteral("manifest: ") + describe(facts.config->manifestRead());
        // Without the manifest the copy was not looked at, so its outcome would say nothing about
        // the file.
        if (facts.config->manifestRead().outcome == FileRead::Outcome::Read)
            banner << QStringLiteral("installed copy: ") + describe(facts.config->installedRead());
        else
            banner << QStringLiteral("installed copy: not looked at, the manifest was not read");
    }
    banner << settingsLine(facts);
    banner << QStringLiteral("resolution: %1x%2, %3")
                  .arg(facts.resolution.width())
                  .arg(facts.resolution.height())
                  .arg(facts.resolutionReason);
    banner << caBundleLine(facts);
    // A file that is there but gives no level says why it is not used.
    const QString debugFile = !facts.hasDebugFile ? QStringLiteral("no ") + Common::BoxPaths::debugLevelFile
        : facts.debugFileRejection.isEmpty()
        ? QString(Common::BoxPaths::debugLevelFile)
        : Common::BoxPaths::debugLevelFile + QLatin1Char(' ') + facts.debugFileRejection;
    // Only a level above 0 counts as tracing; the default of -1 shows as off, just as 0 does.
    banner << QStringLiteral("debug level: %1 (%2), tracing %3")
                  .arg(facts.debugLevel)
                  .arg(debugFile, facts.debugLevel > 0 ? QStringLiteral("on") : QStringLiteral("off"));
    return banner;
}

} // namespace StartupBanner

#include "pluginhost.h"

#include "emulatorcontrols.h"
#include "exitstatus.h"
#include "scriptrunner.h"
#include "stbinterface.h"
#include "videounderlay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>

#include <QPixmap>
#include <QTimer>
#include <tuple>

#include <cstdio>

namespace {

// The seam the plug-in module exports for a host that emulates the box.
using SetBoxRoot = void (*)(const char* root);
using ShellHandler = int (*)(const char* command);
using SetBoxShell = void (*)(ShellHandler handler);

const char setBoxRootSymbol[] = "korvel_set_box_root";
const char setBoxShellSymbol[] = "korvel_set_box_shell";
const char setInspectorSymbol[] = "korvel_set_inspector";
const char setWebDriverSymbol[] = "korvel_set_webdriver";

void report(const QString& message)
{
    std::fprintf(stderr, "stbhost: %s\n", qPrintable(message));
    std::fflush(stderr);
}

QString jsonString(const char* text)
{
    if (!text)
        return QStringLiteral("null");
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // strip the brackets
}

// Under --root nothing the plug-in asks the shell for runs on this machine, journal or not.
int journalShell(const char* command)
{
    if (const EmulatorControls* emu = EmulatorControls::find())
        emu->journalLine(QStringLiteral("system(%1)").arg(jsonString(command)).toStdString());
    return 0;
}

QString describe(const QPixmap& pixmap)
{
    return pixmap.isNull() ? QStringLiteral("null") : QStringLiteral("%1x%2").arg(pixmap.width()).arg(pixmap.height());
}

} // namespace

PluginHost::PluginHost(const HostOptions& options, QObject* parent)
    : QObject(parent)
    , options_(options)
{
    // applicationDirPath() needs the application object, so a PluginHost can only be built after
    // it.
    pluginFile_ = options_.pluginFile.isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/libkorvelstbbrowser.so")
        : options_.pluginFile;
}

PluginHost::~PluginHost()
{
    // finishWith() may have deleted the object already; this relies on root_ reading null once its
    // object is gone.
    delete root_.data();
}

// A platform set by the user is kept. Without an X11 or Wayland display Qt would abort at start,
// so the offscreen platform is chosen; a display variable that is set but empty counts as missing.
void PluginHost::choosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int PluginHost::start()
{
    if (const int status = readScript(); status != ExitOk)
        return status;
    if (const int status = setUpDevice(); status != ExitOk)
        return status;
    if (const int status = loadPlugin(); status != ExitOk)
        return status;

    // Queued: the plug-in emits exit() from inside its own code, which must have
    // returned before the object goes away. It may also emit it more than once.
    connect(root_, SIGNAL(exit()), this, SLOT(finish()), Qt::QueuedConnection);

    application_->setFullPath(options_.pluginDir);
    reportDescription();
    application_->showFullScreen();
    // The box's video plane lies under the plug-in's picture.
    const EmulatorControls* emu = EmulatorControls::find();
    if (emu && emu->state().media == kvlemu::MediaMode::Real)
        new VideoUnderlay(application_);

    if (options_.quitAfterMs >= 0)
        QTimer::singleShot(options_.quitAfterMs, this, &PluginHost::finish);

    // Typed commands run beside the script's, each in their own order: a developer can
    // unplug HDMI while the script waits for the portal to notice.
    for (ScriptRunner** runner : {&runner_, &typed_}) {
        *runner = new ScriptRunner(application_, this);
        connect(*runner, &ScriptRunner::finished, this, &PluginHost::finishWith, Qt::QueuedConnection);
    }
    for (const ScriptCommand& command : qAsConst(script_))
        runner_->enqueue(command);
    return ExitOk;
}

int PluginHost::readScript()
{
    if (options_.scriptFile.isEmpty())
        return ExitOk;
    QFile file(options_.scriptFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(QStringLiteral("cannot read the script %1: %2").arg(options_.scriptFile, file.errorString()));
        return ExitNoInput;
    }
    // Every line is checked before the plug-in starts: a typo costs no portal run.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        ScriptCommand command;
        QString error;
        // Lines count from 1 as in editors: the third line of demo.txt is reported as "demo.txt:3:
        // " and the error.
        const QString where = QStringLiteral("%1:%2: ").arg(options_.scriptFile).arg(i + 1);
        if (!ScriptCommand::parse(lines[i], &command, &error)) {
            report(where + error);
            return ExitDeviceFile;
        }
        command.where = where;
        script_ << command;
    }
    return ExitOk;
}

// A typed line that does not parse is reported and the run goes on, whereas readScript() ends it
// with ExitDeviceFile. Before start() has made the runners there is nothing to queue on, and a
// valid line is dropped.
void PluginHost::command(const QString& line)
{
    ScriptCommand command;
    QString error;
    if (!ScriptCommand::parse(line, &command, &error)) {
        report(error);
        return;
    }
    if (typed_)
        typed_->enqueue(command);
}

int PluginHost::setUpDevice()
{
    const EmulatorControls* emu = EmulatorControls::find();
    if (!emu)
        return ExitOk; // a box as the library is; find() said so
    // The library's files (played ones, finished recordings) live in the same box.
    emu->setBoxRoot(QFile::encodeName(options_.root).toStdString());
    if (!options_.journalFile.isEmpty()
        && !emu->setJournalFile(QFile::encodeName(options_.journalFile).toStdString())) {
        report(QStringLiteral("cannot write the journal %1").arg(options_.journalFile));
        return ExitCannotWrite;
    }
    if (!options_.deviceFile.isEmpty()) {
        std::string error;
        if (!emu->loadDeviceFile(QFile::encodeName(options_.deviceFile).toStdString(), &error)) {
            report(QString::fromStdString(error)); // it names the file
            return ExitDeviceFile;
        }
    }
    // The option wins over the device file.
    if (!options_.media.isEmpty()) {
        std::string error;
        const auto mode = options_.media == QLatin1String("real") ? kvlemu::MediaMode::Real : kvlemu::MediaMode::Clock;
        if (!emu->setMediaMode(mode, &error)) {
            report(QStringLiteral("--media real: %1").arg(QString::fromStdString(error)));
            return ExitUsage;
        }
    }
    return ExitOk;
}

int PluginHost::loadPlugin()
{
    loader_.setFileName(pluginFile_);
    if (!loader_.load()) {
        report(QStringLiteral("cannot load the plug-in %1: %2").arg(pluginFile_, loader_.errorString()));
        return ExitPluginFailed;
    }

    // Before instance(): the plug-in's root object may touch the box as it is built.
    if (!options_.root.isEmpty() && !installBoxSeam())
        return ExitPluginFailed;
    for (const auto& [value, symbol, option] : {std::tuple{&options_.inspect, setInspectorSymbol, "--inspect"},
                                                {&options_.webDriver, setWebDriverSymbol, "--webdriver"}}) {
        if (value->isEmpty())
            continue;
        QLibrary library(loader_.fileName());
        const auto set = reinterpret_cast<void (*)(const char*)>(library.resolve(symbol));
        if (!set) {
            report(QStringLiteral("the plug-in %1 does not export %2, needed for %3")
                       .arg(pluginFile_, QLatin1String(symbol), QLatin1String(option)));
            return ExitPluginFailed;
        }
        set(value->toLocal8Bit().constData());
    }

    QObject* root = loader_.instance();
    if (!root) {
        report(QStringLiteral("the plug-in %1 gave no root object: %2").arg(pluginFile_, loader_.errorString()));
        return ExitPluginFailed;
    }
    if (!qobject_cast<StbInterface*>(root)) {
        report(QStringLiteral("the plug-in %1 does not answer the interface %2 (its root object is a %3)")
                   .arg(pluginFile_, QLatin1String(StbInterface_iid), QLatin1String(root->metaObject()->className())));
        delete root;
        return ExitPluginFailed;
    }
    // The meta-object of CStbApplication is the plug-in's, so no qobject_cast here.
    application_ = static_cast<CStbApplication*>(root->qt_metacast("CStbApplication"));
    if (!application_) {
        report(QStringLiteral("the plug-in %1 answers %2 but its root object is no CStbApplication")
                   .arg(pluginFile_, QLatin1String(StbInterface_iid)));
        delete root;
        return ExitPluginFailed;
    }
    root_ = root;
    return ExitOk;
}

// Needs both functions: with the root alone, shell commands would still run on this machine. It
// has to be called after load() and before instance().
bool PluginHost::installBoxSeam()
{
    // Shares the handle the plug-in loader opened.
    QLibrary library(loader_.fileName());
    const auto setRoot = reinterpret_cast<SetBoxRoot>(library.resolve(setBoxRootSymbol));
    const auto setShell = reinterpret_cast<SetBoxShell>(library.resolve(setBoxShellSymbol));
    if (!setRoot || !setShell) {
        // If both are missing, the message names the root function.
        report(QStringLiteral("the plug-in %1 does not export %2, needed for --root; "
                              "not running it against the real box paths")
                   .arg(pluginFile_, QLatin1String(setRoot ? setBoxShellSymbol : setBoxRootSymbol)));
        return false;
    }
    // Made absolute now, so a later change of the working directory does not move the box:
    // "box/../stb" in /work becomes /work/stb.
    setRoot(QFile::encodeName(QDir::cleanPath(QDir(options_.root).absolutePath())).constData());
    setShell(&journalShell);
    return true;
}

void PluginHost::reportDescription()
{
    report(QStringLiteral("appName: \"%1\"").arg(application_->appName()));
    report(QStringLiteral("appDescription: \"%1\"").arg(application_->appDescription()));
    report(QStringLiteral("appLogo: %1").arg(describe(application_->appLogo())));
    report(QStringLiteral("appLogoSmall: %1").arg(describe(application_->appLogoSmall())));
    report(QStringLiteral("supportsSD: %1").arg(application_->supportsSD() ? "true" : "false"));
}

// The form without a status, for the plug-in's exit() and the quit timer; both count as success.
void PluginHost::finish()
{
    finishWith(ExitOk);
}

void PluginHost::finishWith(int status)
{
    // Reached again by a repeated exit(), or by the quit timer while the
    // plug-in's destructor processes events.
    if (finishing_)
        return;
    // Set before the screenshot and the delete, as either may lead back here while events are
    // processed.
    finishing_ = true;

    if (root_) {
        // The picture has to be taken while the widget still exists.
        if (!options_.screenshotFile.isEmpty()) {
            const QPixmap shot = ScriptRunner::picture(application_);
            if (!shot.save(options_.screenshotFile, "PNG")) {
                report(QStringLiteral("cannot write the screenshot %1").arg(options_.screenshotFile));
                // A failed screenshot replaces success only: a script that ended with 1 still ends
                // with 1, while 0 becomes 73.
                if (status == ExitOk)
                    status = ExitCannotWrite;
            }
        }
        delete root_.data();
    }
    // It pointed to the object just deleted.
    application_ = nullptr;
    // The status becomes the return value of app.exec(), and with it that of main().
    QCoreApplication::exit(status);
}

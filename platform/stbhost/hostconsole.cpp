#include "hostconsole.h"

#include "emulatorcontrols.h"
#include "jsapi/nativebuffer.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char helpText[] = "commands, one per line:\n"
                        "  hdmi 0|1                      unplug or plug in HDMI (event 144)\n"
                        "  sync                          boot parameters synchronised (event 137)\n"
                        "  event ID EVENT VALUE          fire a native event, e.g. event 1 3 1\n"
                        "  records VALUE                 call the recordings callback (event 139)\n"
                        "  model|firmware|serial [TEXT]  set a device text; without TEXT its query fails\n"
                        "  break-stream PLAYER [EVENT]   the player's stream breaks (event 1 unless given)\n"
                        "  fail-recording ID             a running recording fails (state 3, event 139)\n"
                        "  network-down MS               the network goes for MS milliseconds\n"
                        "  players                       show the players\n"
                        "  key NAME|CODE ...             press keys of the remote (names: help keys)\n"
                        "  eval JS                       evaluate JS in the portal, answer the JSON of its result\n"
                        "  wait JS TIMEOUT_MS            until JS is true; a script fails when time runs out\n"
                        "  screenshot FILE               PNG of the plug-in\n"
                        "  reload | load URL             load the page again, or another one\n"
                        "  sleep MS                      let MS milliseconds pass\n"
                        "  quit [STATUS]                 end the run with STATUS (default 0)\n"
                        "  help [keys]                   this text, or the key names";

// Indexed by Player::state, so the order is fixed: 0 is idle, 3 is stopped.
const char* const stateNames[] = {"idle", "playing", "paused", "stopped"};

// On failure toInt() gives 0, so *value is overwritten even when the result is false.
bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

QString handlerNote(const EmulatorControls& emu, KVL_ID id, int event)
{
    return emu.hasEventHandler(id, event) ? QString() : QStringLiteral(" (nothing is registered for it)");
}

QString fired(const EmulatorControls& emu, KVL_ID id, int event, int value)
{
    emu.fireEvent(id, event, value);
    return QStringLiteral("event %1 of id %2 fired with value %3%4")
        .arg(event)
        .arg(id)
        .arg(value)
        .arg(handlerNote(emu, id, event));
}

QString describe(const kvlemu::Player& p)
{
    const QString state =
        p.state >= 0 && p.state <= 3 ? QString::fromLatin1(stateNames[p.state]) : QString::number(p.state);
    QString text = QStringLiteral("player %1: %2").arg(p.id).arg(state);
    if (!p.source.empty())
        text += QStringLiteral(" \"%1\"").arg(QString::fromStdString(p.source));
    text += QStringLiteral(", %1 s of %2 s, speed %3, volume %4, mute %5, audio pid %6, subtitle pid %7")
                .arg(p.position)
                .arg(p.duration)
                .arg(p.speed)
                .arg(p.volume)
                .arg(p.mute)
                .arg(p.audioPid)
                .arg(p.subtitlePid);
    if (p.multicast.ip_port[0]) {
        text += QStringLiteral(", multicast %1 %2")
                    .arg(p.multicast.state ? "join" : "leave")
                    .arg(KorvelJS::NativeBuffer::fieldText(p.multicast.ip_port));
    }
    return text;
}

QString setDeviceText(const EmulatorControls& emu, const QString& which, const QString& text, bool present)
{
    kvlemu::DeviceState box = emu.state();
    std::optional<std::string>& changed = which == QLatin1String("model") ? box.model
        : which == QLatin1String("firmware")                              ? box.firmware
                                                                          : box.serial;
    changed = present ? std::optional<std::string>(text.toStdString()) : std::nullopt;
    const auto orNull = [](const std::optional<std::string>& t) { return t ? t->c_str() : nullptr; };
    emu.setDeviceTexts(orNull(box.model), orNull(box.firmware), orNull(box.serial));
    return present ? QStringLiteral("%1 is now \"%2\"").arg(which, text)
                   : QStringLiteral("%1 query fails from now on").arg(which);
}

} // namespace

HostConsole::HostConsole(int fd, QObject* parent)
    : QObject(parent)
    , fd_(fd)
{
    if (fcntl(fd_, F_GETFL) == -1)
        return; // closed: nobody is going to type
    // Started in the background of a shell, reading the terminal would stop the whole
    // host; ignored, the read fails instead and the console goes quiet.
    if (isatty(fd_))
        std::signal(SIGTTIN, SIG_IGN);
    // Created only for an open descriptor; otherwise notifier_ stays null, which stop() takes as
    // already stopped.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HostConsole::readable);
}

HostConsole::~HostConsole() = default;

// Does a single read per activation, so it does not block waiting for more. Input beyond the 4096
// bytes stays in the descriptor and activates the notifier again.
void HostConsole::readable()
{
    char buffer[4096];
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    // Both errors are passing ones; the notifier fires again when there is something to read.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // 0 is the end of the input; a negative count here is a lasting error, such as a background
    // process reading its terminal.
    if (count <= 0) {
        stop();
        return;
    }
    pending_.append(buffer, int(count));
    int end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        // Decoded per whole line, not per read: a UTF-8 character split between two reads is
        // complete again by now.
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        emit lineRead(line);
    }
}

// Runs inside the notifier's own activated() signal, hence deleteLater() instead of delete. The
// notifier is disabled at once because a descriptor at its end stays readable and would keep
// firing.
void HostConsole::stop()
{
    if (!notifier_)
        return;
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    // A last line without its line end still counts.
    if (!pending_.trimmed().isEmpty())
        emit lineRead(QString::fromUtf8(pending_));
    pending_.clear();
}

QString HostConsole::help()
{
    return QString::fromLatin1(helpText);
}

bool HostConsole::isBoxCommand(const QString& name)
{
    static const QStringList names{"hdmi",     "sync",   "event",   "records", "model",
                                   "firmware", "serial", "players", "help"};
    return names.contains(name);
}

QStringList HostConsole::execute(const QString& line, bool* ok, bool dryRun)
{
    // A refusal is a usage line; the box is left alone.
    const auto refuse = [ok](const QString& usage) {
        if (ok)
            *ok = false;
        return QStringList{usage};
    };
    if (ok)
        *ok = true;
    const QString command = line.trimmed();
    if (command.isEmpty())
        return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+")); // compiled once
    const QStringList words = command.split(blanks);
    const QString& name = words.constFirst();
    int a = 0, b = 0, c = 0;
    // The box's state lies in the emulator; a libstbapi without its controls has none to change.
    const EmulatorControls* controls = nullptr;
    const auto noControls = [&] {
        controls = EmulatorControls::find();
        return !controls;
    };
    const QString without = QStringLiteral("%1: the libstbapi in use has no emulator controls");

    if (name == QLatin1String("hdmi")) {
        if (words.size() != 2 || !toInt(words[1], &a) || (a != 0 && a != 1))
            return refuse(QStringLiteral("usage: hdmi 0|1"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        controls->setHdmiState(a);
        return {
            QStringLiteral("HDMI %1: %2").arg(a ? "plugged in" : "unplugged", fired(*controls, KVL_GLOBAL_ID, 144, a))};
    }
    if (name == QLatin1String("sync")) {
        if (words.size() != 1)
            return refuse(QStringLiteral("usage: sync"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        return {QStringLiteral("boot parameters synchronised: %1")
                    .arg(fired(*controls, KVL_GLOBAL_ID, 137, KVL_GLOBAL_ID))};
    }
    if (name == QLatin1String("event")) {
        if (words.size() != 4 || !toInt(words[1], &a) || !toInt(words[2], &b) || !toInt(words[3], &c))
            return refuse(QStringLiteral("usage: event ID EVENT VALUE (three integers)"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        return {fired(*controls, a, b, c)};
    }
    if (name == QLatin1String("records")) {
        if (words.size() != 2 || !toInt(words[1], &a))
            return refuse(QStringLiteral("usage: records VALUE"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        controls->fireRecordsCallback(a);
        return {QStringLiteral("recordings callback called with value %1%2")
                    .arg(a)
                    .arg(controls->state().recordsCallbackSet ? QString()
                                                              : QStringLiteral(" (nothing is registered for it)"))};
    }
    if (name == QLatin1String("model") || name == QLatin1String("firmware") || name == QLatin1String("serial")) {
        const QString text = command.mid(name.size()).trimmed();
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        return {setDeviceText(*controls, name, text, !text.isEmpty())};
    }
    if (name == QLatin1String("break-stream")) {
        b = 1;
        if ((words.size() != 2 && words.size() != 3) || !toInt(words[1], &a)
            || (words.size() == 3 && !toInt(words[2], &b)))
            return refuse(QStringLiteral("usage: break-stream PLAYER [EVENT]"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        if (!controls->breakStream(a, b))
            return {QStringLiteral("player %1 plays nothing").arg(a)};
        return {
            QStringLiteral("stream of player %1 broken: event %2%3").arg(a).arg(b).arg(handlerNote(*controls, a, b))};
    }
    if (name == QLatin1String("fail-recording")) {
        if (words.size() != 2 || !toInt(words[1], &a))
            return refuse(QStringLiteral("usage: fail-recording ID"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        if (!controls->failRecording(a))
            return {QStringLiteral("recording %1 is not running").arg(a)};
        return {QStringLiteral("recording %1 failed").arg(a)};
    }
    if (name == QLatin1String("network-down")) {
        if (words.size() != 2 || !toInt(words[1], &a) || a < 0)
            return refuse(QStringLiteral("usage: network-down MS (milliseconds)"));
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        controls->dropNetwork(a);
        return {QStringLiteral("network down for %1 ms").arg(a)};
    }
    if (name == QLatin1String("players")) {
        if (dryRun)
            return {};
        if (noControls())
            return refuse(without.arg(name));
        const kvlemu::DeviceState box = controls->state();
        if (box.players.empty())
            return {QStringLiteral("no players")};
        QStringList lines;
        for (const kvlemu::Player& p : box.players)
            lines << describe(p);
        return lines;
    }
    if (name == QLatin1String("help"))
        return dryRun ? QStringList{} : help().split(QLatin1Char('\n'));
    return refuse(QStringLiteral("unknown command \"%1\"; help lists the commands").arg(name));
}

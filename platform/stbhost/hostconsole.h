#ifndef HOSTCONSOLE_H
#define HOSTCONSOLE_H

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// Reads commands for the emulated box and the portal from a terminal while the plug-in
// runs: one per line on a file descriptor (stbhost's standard input), handed on through
// lineRead(). Without such input (closed, end of file, a terminal the host may not read
// from) it goes quiet. execute() carries out the commands of the box itself.
class HostConsole : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HostConsole)
public:
    explicit HostConsole(int fd, QObject* parent = nullptr);
    ~HostConsole() override;

    // Carries out one command line of the box and gives the lines to answer with; *ok
    // is false when the line is refused (then nothing happened). A dry run only checks.
    static QStringList execute(const QString& line, bool* ok = nullptr, bool dryRun = false);
    static bool isBoxCommand(const QString& name);
    static QString help();

signals:
    void lineRead(const QString& line);

private slots:
    void readable();

private:
    void stop();

    int fd_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
};

#endif

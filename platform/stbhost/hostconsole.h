#ifndef HOSTCONSOLE_H
#define HOSTCONSOLE_H

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// Drives the emulated box from a terminal while the plug-in runs: one command per line
// on a file descriptor (stbhost's standard input), answers on standard error, which is
// the host's own. Without such input (closed, end of file, a terminal the host may not
// read from) it goes quiet.
class HostConsole : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HostConsole)
public:
    explicit HostConsole(int fd, QObject* parent = nullptr);
    ~HostConsole() override;

    // Carries out one command line and gives the lines to answer with.
    static QStringList execute(const QString& line);
    static QString help();

signals:
    // The quit command was read; connect it queued, so it runs from the event loop.
    void quitRequested();

private slots:
    void readable();

private:
    void stop();

    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
};

#endif

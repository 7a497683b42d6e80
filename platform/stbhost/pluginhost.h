#ifndef PLUGINHOST_H
#define PLUGINHOST_H

#include "hostoptions.h"
#include "scriptcommand.h"

#include <QObject>
#include <QPluginLoader>
#include <QPointer>

class CStbApplication;
class ScriptRunner;

// Plays the box's host GUI for one plug-in: loads it, hands it its directory,
// shows it full screen and deletes it after it emits exit() (or after --quit-after).
class PluginHost : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PluginHost)
public:
    explicit PluginHost(const HostOptions& options, QObject* parent = nullptr);
    ~PluginHost() override;

    // Without a display Qt must run offscreen; call before QApplication exists.
    static void choosePlatform();

    // Sets up the emulated box and starts the plug-in. Returns ExitOk, or the
    // exit status of a failure that has already been reported on stderr.
    int start();

public slots:
    // One command line typed on standard input.
    void command(const QString& line);

private slots:
    void finish();
    void finishWith(int status);

private:
    int readScript();
    int setUpDevice();
    int loadPlugin();
    bool installBoxSeam();
    void reportDescription();

    HostOptions options_;
    QString pluginFile_;
    QPluginLoader loader_;
    QPointer<QObject> root_;
    CStbApplication* application_ = nullptr;
    bool finishing_ = false;
    QList<ScriptCommand> script_;
    ScriptRunner* runner_ = nullptr; // the script's commands
    ScriptRunner* typed_ = nullptr; // those typed on standard input
};

#endif

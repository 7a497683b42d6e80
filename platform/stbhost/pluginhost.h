#ifndef PLUGINHOST_H
#define PLUGINHOST_H

#include "hostoptions.h"

#include <QObject>
#include <QPluginLoader>
#include <QPointer>

class CStbApplication;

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
    // Deletes the plug-in and quits, as --quit-after does.
    void quit() { finish(); }

private slots:
    void finish();

private:
    int setUpDevice();
    int loadPlugin();
    bool installBoxSeam();
    void reportDescription();

    HostOptions m_options;
    QString m_pluginFile;
    QPluginLoader m_loader;
    QPointer<QObject> m_root;
    CStbApplication* m_application = nullptr;
    bool m_finishing = false;
};

#endif

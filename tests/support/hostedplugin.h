#ifndef HOSTEDPLUGIN_H
#define HOSTEDPLUGIN_H

// The real plug-in module run by the real host logic in the test's own process, on the
// emulated box, against a fresh box root: what the hostile pages, the soak run and the
// leak check drive.

#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class PluginHost;
class QTemporaryDir;
class QWebView;

class HostedPlugin
{
public:
    // pluginFile: the module to load; homeBody: the body of the home page.
    explicit HostedPlugin(const QString& pluginFile, const QByteArray& homeBody = QByteArray());
    ~HostedPlugin();

    // Loads the plug-in, hands it its directory and waits for the home page.
    bool start();
    // F1, as a viewer ends the plug-in; waits until the host has deleted it.
    bool endThroughF1();
    // Waits until the host has deleted the plug-in (after the page asked to exit).
    bool waitUntilEnded(int timeoutMs = 10000);

    bool isRunning() const;
    QWebView* view() const;
    // Waits for the main frame to finish a load that is under way or due.
    bool waitForLoad(int timeoutMs = 10000);

    // Runs script as the body of a function in the page; an exception comes back as
    // the text "thrown: " and the error. Standard output (the objects' Debug lines) is
    // discarded meanwhile.
    QVariant js(const QString& script);
    // The JSON text of what the script returns, "undefined" for no value, or the
    // "thrown: " text.
    QString jsJson(const QString& script);

    // A file of the box root (box path) or of the test's own directory.
    QString hostPath(const QString& path) const;
    QString workFile(const QString& name) const;
    // A page in the test's own directory, as a URL the page can load.
    QString writePage(const QString& name, const QByteArray& body);

    // The native calls since the host set up the box.
    static QStringList journal();

private:
    QString pluginFile_;
    QScopedPointer<QTemporaryDir> root_;
    QScopedPointer<QTemporaryDir> work_;
    QScopedPointer<PluginHost> host_;
};

#endif

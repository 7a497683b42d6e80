#ifndef KORVELSTBBROWSER_H
#define KORVELSTBBROWSER_H

#include <QElapsedTimer>
#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QWebView>

class EventRelay;
class QFileSystemWatcher;
class QNetworkReply;
class QTimer;

namespace KorvelJS {
class ScriptObjects;
class StbDisplay;
class StbMedia;
class StbPVR;
} // namespace KorvelJS
namespace KorvelJSDeprecated {
class stb_display;
class stb_media;
} // namespace KorvelJSDeprecated

// The full-screen web view that shows the operator's portal: page loading with
// a watchdog, retries and an error page, key-repeat filtering and service keys.
class KorvelStbBrowser : public QWebView
{
    Q_OBJECT
public:
    // Publishes the objects in every page; their owner ends them after shutDown().
    explicit KorvelStbBrowser(const KorvelJS::ScriptObjects& objects, QWidget* parent = nullptr);
    ~KorvelStbBrowser() override;

    // What the view takes from the plug-in's manifest; the defaults are those of none.
    struct Manifest
    {
        float textSizeMultiplier = 1.0f; // set on every load
        QString pluginDirectory; // absolute host path, whose files confined pages may read
    };
    void setManifest(const Manifest& manifest);

    // The intervals of page loading; the defaults are the box's.
    struct LoadTimings
    {
        int retryMs = 1000; // from a failed load to the next try
        int watchdogMs = 5000; // a load this long without progress ends on the error page
    };
    void setLoadTimings(const LoadTimings& timings);

    // The box's own loads (the home page, a host's load command): the old document's
    // unload handlers run first, while the objects are still there.
    Q_INVOKABLE void loadPage(const QUrl& url);
    void setErrorPageUrl(const QUrl& url);
    // The plug-in is ending: events are no longer delivered, the page's and the URL
    // dialog's loops are ended and the portal's unload handlers run; then the view lets
    // go of the scriptable objects, which their owner ends next (players closed, native
    // handlers put back). The view itself may outlive this while a loop unwinds.
    void shutDown();

    // Changed only through setDebugLevel, which also switches the tracer.
    static int debug_level;
    static bool isTracingEnabled();
    static void setDebugLevel(int level);
    // Whether the debug-level file was there when last looked at.
    bool hasDebugFile() const { return hasDebugFile_; }
    // Why the debug-level file, when there, gave no level when last read; empty when it did.
    QString debugFileRejection() const { return debugFileRejection_; }

    bool eventFilter(QObject* object, QEvent* event) override;

public slots:
    void reloadPage();
    void newUrl();
    void goToUrl();
    void loadErrorPage();
    void populateJavaScriptWindowObject();
    void evaluateEvent(int value, int type);
    void setJsCallback(QString script);
    void pageLoaded(bool isLoaded);
    void changeKeyDelay(int ms);
    void showCursor();
    void checkDebugFile();
    void sslErrorHandler(QNetworkReply* reply, const QList<QSslError>& errors);
    void onLoadProgress();

private:
    Q_DISABLE_COPY(KorvelStbBrowser)

    void dumpPage();
    void replaceDocument(const QUrl& url);

    KorvelJS::StbMedia* media_ = nullptr;
    KorvelJS::StbDisplay* display_ = nullptr;
    KorvelJS::StbPVR* pvr_ = nullptr;
    KorvelJSDeprecated::stb_media* legacyMedia_ = nullptr;
    KorvelJSDeprecated::stb_display* legacyDisplay_ = nullptr;
    // Refuses the deletion a page can ask for (deleteLater) of the objects it sees.
    QObject* deletionGuard_ = nullptr;
    // The current document's way to the page's handler; none before the first document.
    EventRelay* relay_ = nullptr;
    QString callbackScript_;
    float textSizeMultiplier_ = 1.0f;
    QTimer* retryTimer_ = nullptr;
    QTimer* watchdogTimer_ = nullptr;
    QUrl errorPageUrl_;
    int failedLoads_ = 0;
    bool errorPageRequested_ = false;
    bool mainFrameLoading_ = false;
    QFileSystemWatcher* fileWatcher_ = nullptr;
    bool hasDebugFile_ = false;
    QString debugFileRejection_;
    // Monotonic, so a key pressed across midnight is not taken for a repeat.
    QElapsedTimer lastKeyTime_;
    int lastKey_ = 0;
    int keyDelay_ = 0;
};

#endif

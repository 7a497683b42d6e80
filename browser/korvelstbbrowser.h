#ifndef KORVELSTBBROWSER_H
#define KORVELSTBBROWSER_H

#include <QElapsedTimer>
#include <QList>
#include <QSslError>
#include <QUrl>
#include <QWebView>

class QFileSystemWatcher;
class QNetworkReply;
class QTimer;

// The full-screen web view that shows the operator's portal: page loading with
// a watchdog, retries and an error page, key-repeat filtering and service keys.
class KorvelStbBrowser : public QWebView
{
    Q_OBJECT
public:
    explicit KorvelStbBrowser(QWidget* parent = nullptr);
    ~KorvelStbBrowser() override;

    void loadPage(const QUrl& url);
    void setErrorPageUrl(const QUrl& url);

    static int debug_level;
    static bool isTracingEnabled();

    bool eventFilter(QObject* object, QEvent* event) override;

public slots:
    void reloadPage();
    void newUrl();
    void goToUrl();
    void loadErrorPage();
    void pageLoaded(bool isLoaded);
    void changeKeyDelay(int ms);
    void showCursor();
    void checkDebugFile();
    void sslErrorHandler(QNetworkReply* reply, const QList<QSslError>& errors);
    void onLoadProgress();

private:
    Q_DISABLE_COPY(KorvelStbBrowser)

    void dumpPage();

    QString callbackScript_;
    QTimer* retryTimer_ = nullptr;
    QTimer* watchdogTimer_ = nullptr;
    QUrl errorPageUrl_;
    int failedLoads_ = 0;
    bool errorPageRequested_ = false;
    QFileSystemWatcher* fileWatcher_ = nullptr;
    // Monotonic, so a key pressed across midnight is not taken for a repeat.
    QElapsedTimer lastKeyTime_;
    int lastKey_ = 0;
    int keyDelay_ = 0;
};

#endif

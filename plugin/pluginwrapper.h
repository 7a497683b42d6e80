#ifndef PLUGINWRAPPER_H
#define PLUGINWRAPPER_H

#include "stbinterface.h"

#include <QDir>
#include <QPixmap>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <memory>

class ConfigSizes;
class KorvelStbBrowser;
class PluginConfigParser;
class QLabel;
class QWebInspector;
namespace KorvelJS {
class ScriptObjects;
} // namespace KorvelJS

// The root object the host loads: runs the "JS Browser" application by itself
// once the host has handed it its directory.
class PluginWrapper : public CStbApplication
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID StbInterface_iid)
public:
    explicit PluginWrapper(QWidget* parent = nullptr);
    ~PluginWrapper() override;

    QString appName() override;
    QString appDescription() override;
    QPixmap appLogo() override;
    QPixmap appLogoSmall() override;
    QString relativePath() const override;
    QString pluginVersion() const override;
    QString vcsVersion() const override;
    QString compilationTime() const override;
    void setFullPath(const QString& path) override;
    bool supportsSD() const override;

    bool eventFilter(QObject* object, QEvent* event) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void resize(QSize size);

private slots:
    void runApplication();
    void shutdownApplication();
    void doFixedSize(QSize size);
    void onPageLoadFinished(bool ok);
    void showSplash();

private:
    Q_DISABLE_COPY(PluginWrapper)

    // The output resolution and, for the start-up banner, why it is that one.
    QSize chooseResolution(QString* why) const;
    QPixmap logo(const QString& configured, const QString& builtIn, int builtInSide) const;
    static void cleanupStbApi();

    // How long the portal's unload handlers may run at the end.
    static constexpr std::chrono::milliseconds kUnloadBound{2000};

    bool shuttingDown_ = false;
    // The objects the view publishes, from the start until the view has shut down.
    std::unique_ptr<KorvelJS::ScriptObjects> objects_;
    KorvelStbBrowser* browser_ = nullptr;
    QWebInspector* inspector_ = nullptr;
    bool running_ = false;
    QDir pluginDir_;
    PluginConfigParser* config_ = nullptr;
    std::unique_ptr<ConfigSizes> sizes_; // of config_, for the display objects
    QTimer splashTimer_;
    QPixmap splashImage_;
    QLabel* splashLabel_ = nullptr;
};

#endif

// Our start-up for bench_startup: the host's own code (what stbhost runs) with the real
// plug-in module, reporting the view's first finished load. Like stbhost it holds
// neither QtWebKit nor the benchmark library of its own.
//
//   bench_hostview ROOT PLUGIN_DIR

#include "loadreport.h"

#include "hostoptions.h"
#include "pluginhost.h"

#include <QApplication>

namespace {

class LoadProbe : public QObject
{
    Q_OBJECT
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The view is known by its class name, at the first event it gets (its load
        // has not ended then).
        if (object->isWidgetType() && object->inherits("QWebView")) {
            connect(object, SIGNAL(loadFinished(bool)), this, SLOT(loaded(bool)));
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(object, event);
    }

public slots:
    void loaded(bool ok) { reportLoaded(ok); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    HostOptions options;
    if (options.parse({QStringLiteral("stbhost"), QStringLiteral("--root"), QString::fromLocal8Bit(argv[1]),
                       QStringLiteral("--plugin"), QStringLiteral(BROWSER_PLUGIN), QString::fromLocal8Bit(argv[2])})
        != HostOptions::Result::Run)
        return 2;
    PluginHost::choosePlatform();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.setQuitOnLastWindowClosed(false);
    PluginHost host(options);
    if (host.start() != 0)
        return 3;
    LoadProbe probe;
    app.installEventFilter(&probe);
    return app.exec();
}

#include "bench_hostview.moc"

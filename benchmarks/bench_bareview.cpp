// The bare engine's start-up for bench_startup: a full-screen QWebView loading the
// page given, reporting its first finished load.

#include "loadreport.h"

#include <QApplication>
#include <QUrl>
#include <QWebView>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWebView view;
    QObject::connect(&view, &QWebView::loadFinished, [](bool ok) { reportLoaded(ok); });
    view.resize(1920, 1080);
    view.showFullScreen();
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}

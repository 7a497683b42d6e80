// The bare engine's start-up for bench_startup: a full-screen QWebView loading the
// page given, reporting its first finished load. With a CA bundle, that bundle is the
// only set of trust anchors, as ours makes the box's.
//
//   bench_bareview URL [CA_BUNDLE]

#include "loadreport.h"

#include <QApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebView>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (argc == 3) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[2]), QSsl::Pem,
                                                           QSslCertificate::PatternSyntax::FixedString));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    QWebView view;
    QObject::connect(&view, &QWebView::loadFinished, [](bool ok) { reportLoaded(ok); });
    view.resize(1920, 1080);
    view.showFullScreen();
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}

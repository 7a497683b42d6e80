// The box's own loads and reloads (the host's load and reload, Ctrl+R) as a navigation
// makes them: the old document's unload handlers still reach the objects, and a reload
// takes the page's resources anew.

#include "hostedplugin.h"
#include "httptestserver.h"
#include "messagecapture.h"
#include "stbapi_control.h"

#include <QFile>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

namespace {

// A player made at load and closed in unload, as portals do.
const QByteArray kPlayerPage = R"(<script>
window.player = StbMedia.CreatePlayer();
window.addEventListener('unload', function () {
    console.log('closing ' + window.player);
    StbMedia.ClosePlayer(window.player);
}, false);
</script>)";

enum class How { HostReload, HostLoadSameUrl, CtrlR };

// Starts the box's load and waits for the portal's frame to finish it.
bool boxLoad(QWebView* view, How how, const QUrl& url = QUrl())
{
    QSignalSpy finished(view->page()->mainFrame(), &QWebFrame::loadFinished);
    switch (how) {
    case How::HostReload:
        QMetaObject::invokeMethod(view, "reloadPage");
        break;
    case How::HostLoadSameUrl:
        QMetaObject::invokeMethod(view, "loadPage", Q_ARG(QUrl, url.isEmpty() ? view->url() : url));
        break;
    case How::CtrlR:
        QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
        break;
    }
    return finished.wait(10000) && finished.last().value(0).toBool();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

Q_DECLARE_METATYPE(How)

class BoxLoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ways_data();
    void unloadReachesTheObjects_data() { ways_data(); }
    void unloadReachesTheObjects();
    void reloadTakesResourcesAnew_data();
    void reloadTakesResourcesAnew();

private:
    // One plug-in for all: the engine is started once per process.
    QScopedPointer<HostedPlugin> plugin_;
};

void BoxLoadsTest::initTestCase()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN, "<p>home</p>"));
    QVERIFY(plugin_->start());
}

void BoxLoadsTest::cleanupTestCase()
{
    QVERIFY(plugin_->endThroughF1());
}

void BoxLoadsTest::ways_data()
{
    QTest::addColumn<How>("how");
    QTest::newRow("the host's reload") << How::HostReload;
    QTest::newRow("the host's load of the same URL") << How::HostLoadSameUrl;
    QTest::newRow("Ctrl+R") << How::CtrlR;
}

void BoxLoadsTest::unloadReachesTheObjects()
{
    QFETCH(How, how);
    QVERIFY(boxLoad(plugin_->view(), How::HostLoadSameUrl, plugin_->writePage("player.html", kPlayerPage)));
    const int player = plugin_->js("return window.player").toInt();
    QVERIFY(player > 0);
    std::string error;
    QVERIFY(kvlemu::loadDeviceJson(R"({"playerLimit": 1})", &error));
    const auto unlimited = qScopeGuard([] {
        std::string ignored;
        kvlemu::loadDeviceJson(R"({"playerLimit": 1000})", &ignored);
    });

    MessageCapture messages;
    QVERIFY(boxLoad(plugin_->view(), how));
    const QString closed = QStringLiteral("KVL_ClosePlayer(%1) = 0").arg(player);
    QVERIFY2(HostedPlugin::journal().contains(closed), qPrintable(HostedPlugin::journal().join('\n')));
    QVERIFY2(messages.texts().filter(QStringLiteral("closing %1").arg(player)).size() == 1,
             qPrintable(messages.texts().join('\n')));
    // The one player the box allows was given back in time for the new page.
    QVERIFY(plugin_->js("return window.player").toInt() > player);
}

void BoxLoadsTest::reloadTakesResourcesAnew_data()
{
    QTest::addColumn<How>("how");
    QTest::addColumn<bool>("http");
    QTest::newRow("file: Ctrl+R") << How::CtrlR << false;
    QTest::newRow("file: the host's reload") << How::HostReload << false;
    QTest::newRow("http: Ctrl+R") << How::CtrlR << true;
}

void BoxLoadsTest::reloadTakesResourcesAnew()
{
    QFETCH(How, how);
    QFETCH(bool, http);
    // Names of the row's own: the engine may keep what an earlier row loaded.
    static int row = 0;
    const QString script = QStringLiteral("app%1.js").arg(++row);
    const QString index = QStringLiteral("index%1.html").arg(row);
    const QByteArray page =
        "<html><head><title>app</title><script src=\"" + script.toUtf8() + "\"></script></head><body></body></html>";
    HttpTestServer server;
    QUrl url;
    if (http) {
        QVERIFY(server.listen());
        server.setPage('/' + index, page);
        server.setPage('/' + script, "var version = 1;");
        url = server.url('/' + index);
    } else {
        writeFile(plugin_->workFile(index), page);
        writeFile(plugin_->workFile(script), "var version = 1;");
        url = QUrl::fromLocalFile(plugin_->workFile(index));
    }
    QVERIFY(boxLoad(plugin_->view(), How::HostLoadSameUrl, url));
    QCOMPARE(plugin_->js("return version").toInt(), 1);

    // The portal's developer edits the script and reloads.
    if (http)
        server.setPage('/' + script, "var version = 2;");
    else
        writeFile(plugin_->workFile(script), "var version = 2;");
    const int asked = server.requestCount('/' + script);
    QVERIFY(boxLoad(plugin_->view(), how));
    QCOMPARE(plugin_->js("return version").toInt(), 2);
    if (http)
        QCOMPARE(server.requestCount('/' + script), asked + 1);
}

QTEST_MAIN(BoxLoadsTest)
#include "tst_boxloads.moc"

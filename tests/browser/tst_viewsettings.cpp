// What the view's construction allows a portal, and the text size it gives each load.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "plugin/pluginconfigparser.h"
#include "stdoutcapture.h"
#include "tests/support/browserview.h"
#include "urldialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebSecurityOrigin>
#include <QWebSettings>

// Every row gets its own pair of servers and its own view from init(), so no page, script variable
// or text size passes from one row to the next. The directory is the exception: it lasts as long
// as the test object.
class ViewSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portalMay_data();
    void portalMay();
    void textSizeFollowsEachLoadUntilTheUrlDialog();

private:
    // A name the page has not defined gives an invalid QVariant, whose toString() is empty, so a
    // QTRY_ check simply asks again.
    QVariant js(const QString& script) { return view_->page()->mainFrame()->evaluateJavaScript(script); }
    QString title() const { return view_->page()->mainFrame()->title(); }
    // Takes a name relative to the root, such as "portal/data.txt", and makes its directory first.
    // The chain stops at the first failure, and comparing sizes catches a short write. The file is
    // closed when it goes out of scope, so it is complete once this returns.
    bool writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(root_.filePath(name));
        return QDir(root_.path()).mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly)
            && file.write(content) == content.size();
    }

    QTemporaryDir root_;
    HttpTestServer* portal_ = nullptr;
    HttpTestServer* other_ = nullptr;
    KorvelStbBrowser* view_ = nullptr;
};

void ViewSettingsTest::init()
{
    QVERIFY(root_.isValid());
    Common::BoxSystem::setRoot(root_.path());
    portal_ = new HttpTestServer(this);
    QVERIFY(portal_->listen());
    other_ = new HttpTestServer(this);
    QVERIFY(other_->listen());

    // The opposite of what the view needs, so only its construction can give it.
    QWebSettings* global = QWebSettings::globalSettings();
    // Global settings belong to the process and survive the view, so they are set back before each
    // row. Otherwise a later row could pass on what an earlier view had left.
    global->setAttribute(QWebSettings::XSSAuditingEnabled, true);
    global->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    global->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    QWebSecurityOrigin::removeLocalScheme(QStringLiteral("http"));

    // Has to come after the settings above, or they would undo what the construction set.
    view_ = new BrowserView;
    view_->resize(640, 480);
    view_->show();
}

void ViewSettingsTest::cleanup()
{
    // The view goes before the servers, as its page may still hold connections to them. Each
    // pointer is cleared so that a later delete finds null even if init() stops before making a
    // new object.
    delete view_;
    view_ = nullptr;
    delete portal_;
    portal_ = nullptr;
    delete other_;
    other_ = nullptr;
    PluginConfigParser::destroyInstance();
    Common::BoxSystem::setRoot(QString());
}

void ViewSettingsTest::portalMay_data()
{
    QTest::addColumn<bool>("overHttp"); // the portal from the server, else from a file
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("script"); // sets result; OTHER stands for the other server
    QTest::addColumn<QString>("result");

    // The result tells the outcomes apart: "got data" for a read, "got " with nothing after it
    // when the answer is withheld, and "thrown ..." when the call itself is refused. The rows
    // replace TARGET in a copy, since replace() changes the array it is called on.
    const QByteArray xhr =
        "var x = new XMLHttpRequest();"
        "x.onreadystatechange = function() { if (x.readyState == 4) result = 'got ' + x.responseText; };"
        "try { x.open('GET', 'TARGET'); x.send(); } catch (e) { result = 'thrown ' + e; }";
    QTest::newRow("read another host from an HTTP page")
        << true << QByteArray() << QByteArray(xhr).replace("TARGET", "OTHER/data") << "got data";
    // The relative name resolves against portal/index.html, so it finds the portal/data.txt that
    // portalMay() writes.
    QTest::newRow("read a file from a file page")
        << false << QByteArray() << QByteArray(xhr).replace("TARGET", "data.txt") << "got data";
    // The auditor would take the script for one reflected from the address.
    QTest::newRow("run a script that its address holds")
        << true << QByteArray("?q=%3Cscript%3Eresult%3D%27ran%27%3C%2Fscript%3E") << QByteArray("result='ran'")
        << "ran";
}

void ViewSettingsTest::portalMay()
{
    QFETCH(bool, overHttp);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, script);
    QFETCH(QString, result);
    QUrl other = other_->url("/data");
    other.setHost(QStringLiteral("localhost"));
    other_->setPage("/data", "data");
    QVERIFY(writeFile("portal/data.txt", "data"));
    // result is set in a script element of its own, so it reads 'none' when the second script is
    // blocked.
    const QByteArray portal = "<html><head><title>portal</title></head><body><script>var result = 'none';</script>"
                              "<script>"
        + script.replace("OTHER", other.adjusted(QUrl::RemovePath).toEncoded()) + "</script></body></html>";

    // Joined in encoded form, so that %3Cscript%3E reaches the server as written. The page is then
    // registered under the path together with its query.
    QUrl url = QUrl::fromEncoded(portal_->url("/portal").toEncoded() + query);
    if (overHttp) {
        portal_->setPage(QStringLiteral("/portal") + QString::fromLatin1(query), portal);
    } else {
        QVERIFY(writeFile("portal/index.html", portal));
        url = QUrl::fromLocalFile(root_.filePath("portal/index.html"));
    }
    view_->loadPage(url);
    // The title shows that the portal is loaded, but the request may still be running, so the
    // result is waited for as well.
    QTRY_COMPARE(title(), QStringLiteral("portal"));
    QTRY_COMPARE(js("result").toString(), result);
}

void ViewSettingsTest::textSizeFollowsEachLoadUntilTheUrlDialog()
{
    // With a multiplier of 1.5 the 20px span computes to 30px, and at 1.0 it stays at 20px. Each
    // check below reads one of these two values.
    QVERIFY(writeFile("plugin/PluginManifest.xml",
                      "<!DOCTYPE korvel_mb420_plugin_configuration>\n<plugin_config>\n"
                      "  <option type=\"text_size_multiplier\">1.5</option>\n</plugin_config>\n"));
    const PluginConfigParser config(QDir(root_.filePath("plugin")));
    view_->setManifest({config.textSizeMultiplier(), {}});
    // path + 1 skips the slash: "/first" gets the title "first", by which the test knows which
    // document is showing.
    for (const char* path : {"/first", "/second", "/typed", "/after"}) {
        portal_->setPage(path,
                         "<html><head><title>" + QByteArray(path + 1)
                             + "</title></head><body><span id=\"t\" style=\"font-size: 20px\">text</span>"
                               "</body></html>");
    }
    auto textSize = [this] { return js("getComputedStyle(document.getElementById('t')).fontSize").toString(); };
    // Shows what each load sets: the frame keeps its multiplier from one document to the next.
    auto unzoom = [this] { view_->page()->mainFrame()->setTextSizeMultiplier(1.0); };

    view_->loadPage(portal_->url("/first"));
    QTRY_COMPARE(title(), QStringLiteral("first"));
    QCOMPARE(textSize(), QStringLiteral("30px"));

    // Back at 1.0, the next page would show 20px if its load did not set the multiplier again. The
    // 30px below can therefore only come from that load.
    unzoom();
    js("location.href = '/second';");
    QTRY_COMPARE(title(), QStringLiteral("second"));
    QCOMPARE(textSize(), QStringLiteral("30px"));

    unzoom();
    // The answer is arranged before the key press that opens the dialog.
    answerUrlDialog(view_, portal_->url("/typed").toString());
    {
        StdoutCapture out(root_.filePath("stdout"));
        QTest::keyClick(view_, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(title(), QStringLiteral("typed"));
    }
    QCOMPARE(textSize(), QStringLiteral("20px"));

    // An ordinary navigation from the typed page. 20px shows that the manifest's size stays off
    // for later loads too, not just for the typed one.
    js("location.href = '/after';");
    QTRY_COMPARE(title(), QStringLiteral("after"));
    QCOMPARE(textSize(), QStringLiteral("20px"));
}

QTEST_MAIN(ViewSettingsTest)
#include "tst_viewsettings.moc"

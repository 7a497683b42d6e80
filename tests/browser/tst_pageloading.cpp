// Page loading against a real server on loopback: retries, the error page, the
// watchdog, the manual URL, the page dump, child frames and loads the teardown ends.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <iostream>
#include <sstream>

using Mode = HttpTestServer::Mode;
using Timings = KorvelStbBrowser::LoadTimings;
// QTest stores column values by their meta type, so both types have to be declared before
// addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(HttpTestServer::Mode)
Q_DECLARE_METATYPE(KorvelStbBrowser::LoadTimings)

namespace {

// Short enough for a quick suite, long enough for a page of the loopback server to load
// under an emulator or the sanitizers; each waiting test has one row at the box's own.
const Timings kShort = {200, 1500};
// Empty braces leave the intervals to the defaults of LoadTimings, so these rows follow whatever
// the view itself uses.
const Timings kBox = {};

} // namespace

// Each test gets its own loopback server and view from init(), gives the server's paths a mode
// such as Serve, Fail, Stall or Slow, and then judges the view by the page title and the number of
// requests per path. Waits are computed from the intervals the view was given, so a row with other
// timings scales along. root_ is shared by all tests of the class, so files written by one can
// still be there in the next.
class PageLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedLoadsAreRetriedFiveTimes_data();
    void failedLoadsAreRetriedFiveTimes();
    void watchdogShowsErrorPageWithoutRetry_data();
    void watchdogShowsErrorPageWithoutRetry();
    void slowPageWithProgressIsNotCutOff_data();
    void slowPageWithProgressIsNotCutOff();
    void failuresCountOverTheViewsLife();
    void enteredUrlIsNeverRetriedOrWatched();
    void ctrlRReloadsTheErrorPage();
    void pageDumpFollowsDebugLevel_data();
    void pageDumpFollowsDebugLevel();
    void failingChildFrameKeepsThePortal_data();
    void failingChildFrameKeepsThePortal();
    void deletingTheViewWhileLoading_data();
    void deletingTheViewWhileLoading();

private:
    // Title and body carry the same text, so title() tells which page the view is showing.
    QByteArray page(const QByteArray& title) const
    {
        return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    }
    QString title() const { return view_->page()->mainFrame()->title(); }
    Timings timings() const { return timings_; }
    // Keeps a copy beside the view's, from which the tests work out their waits. Setting the
    // timings on the view directly would leave the two apart.
    void setTimings(const Timings& timings)
    {
        timings_ = timings;
        view_->setLoadTimings(timings);
    }

    QTemporaryDir root_;
    HttpTestServer* server_ = nullptr;
    KorvelStbBrowser* view_ = nullptr;
    Timings timings_;
};

void PageLoadingTest::init()
{
    QVERIFY(root_.isValid());
    Common::BoxSystem::setRoot(root_.path());
    server_ = new HttpTestServer(this);
    QVERIFY(server_->listen());
    // Every test starts with an error page that answers; a row that needs it to fail changes the
    // mode afterwards.
    server_->setPage("/error", page("error"));
    view_ = new BrowserView;
    view_->resize(640, 480);
    view_->show();
    view_->setErrorPageUrl(server_->url("/error"));
    setTimings(kShort);
}

void PageLoadingTest::cleanup()
{
    // The view goes first, so its loads end while the server still exists.
    // deletingTheViewWhileLoading() has already deleted it and left null, which delete accepts.
    delete view_;
    view_ = nullptr;
    delete server_;
    server_ = nullptr;
    KorvelStbBrowser::setDebugLevel(-1);
    Common::BoxSystem::setRoot(QString());
}

void PageLoadingTest::failedLoadsAreRetriedFiveTimes_data()
{
    QTest::addColumn<Mode>("errorPageMode");
    QTest::addColumn<Timings>("timings");
    QTest::newRow("error page answers") << Mode::Serve << kShort;
    QTest::newRow("error page fails too") << Mode::Fail << kShort;
    QTest::newRow("at the box's intervals") << Mode::Serve << kBox;
}

void PageLoadingTest::failedLoadsAreRetriedFiveTimes()
{
    QFETCH(Mode, errorPageMode);
    QFETCH(Timings, timings);
    // Replaces the short intervals from init(), and has to do so before the load starts.
    setTimings(timings);
    server_->setPage("/home", page("home"), Mode::Fail);
    server_->setMode("/error", errorPageMode);

    view_->loadPage(server_->url("/home"));
    // The limit is generous because one row waits out all retries at the box's own interval.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requestCount("/error"), 1, 15000);
    // One first attempt and five retries make six requests by the time the error page is asked
    // for.
    QCOMPARE(server_->requestCount("/home"), 6);
    if (errorPageMode == Mode::Serve)
        QTRY_COMPARE(title(), QStringLiteral("error"));

    // Nothing is retried once the error page has been asked for, not even itself.
    QTest::qWait(timings.retryMs * 3 / 2);
    // One and a half retry intervals have passed, 300 ms for a retryMs of 200, so another retry
    // would have been counted by now.
    QCOMPARE(server_->requestCount("/home"), 6);
    QCOMPARE(server_->requestCount("/error"), 1);
}

void PageLoadingTest::watchdogShowsErrorPageWithoutRetry_data()
{
    QTest::addColumn<Timings>("timings");
    QTest::newRow("short intervals") << kShort;
    QTest::newRow("at the box's intervals") << kBox;
}

void PageLoadingTest::watchdogShowsErrorPageWithoutRetry()
{
    QFETCH(Timings, timings);
    setTimings(timings);
    const int watchdog = timings.watchdogMs;
    server_->setPage("/home", page("home"), Mode::Stall);
    view_->loadPage(server_->url("/home"));
    // Stops short of the watchdog: for a watchdogMs of 1500 this is 1200 ms, at which point the
    // error page must not have been requested.
    QTest::qWait(watchdog * 4 / 5);
    QCOMPARE(server_->requestCount("/error"), 0);
    // Allows the same time again, so the error page has to show by eight fifths of the interval,
    // 2400 ms in that example.
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("error"), watchdog * 4 / 5);
    // A single request shows that the watchdog goes straight to the error page, unlike a failed
    // load.
    QCOMPARE(server_->requestCount("/home"), 1);
}

void PageLoadingTest::slowPageWithProgressIsNotCutOff_data()
{
    QTest::addColumn<Timings>("timings");
    QTest::newRow("short intervals") << kShort;
    QTest::newRow("at the box's intervals") << kBox;
}

void PageLoadingTest::slowPageWithProgressIsNotCutOff()
{
    // Longer than the watchdog in all (seven tenths of it for each of ten pieces), but
    // never that long without progress.
    QFETCH(Timings, timings);
    setTimings(timings);
    const int watchdog = timings.watchdogMs;
    // The last argument is 210 ms for a watchdogMs of 1500. Ten such steps make 2100 ms, past the
    // watchdog as a whole, while each step stays well below it. The spaces make the page long
    // enough to be sent in pieces.
    server_->setPage("/home", page("slow home") + QByteArray(20000, ' '), Mode::Slow, watchdog * 7 / 50);
    view_->loadPage(server_->url("/home"));
    // Twelve fifths of the watchdog, 3600 ms in that example, leave room beyond the 2100 ms the
    // page takes.
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("slow home"), watchdog * 12 / 5);
    QCOMPARE(server_->requestCount("/error"), 0);
}

void PageLoadingTest::failuresCountOverTheViewsLife()
{
    server_->setPage("/home", page("home"), Mode::Fail);
    server_->setPage("/next", page("next"), Mode::Fail);
    // Four requests fail, and the fifth switches the page to Serve and is itself answered with it.
    // The connection ends with the server, which cleanup() deletes.
    connect(server_, &HttpTestServer::requested, this, [this](const QString& path) {
        if (path == "/home" && server_->requestCount("/home") == 5)
            server_->setMode("/home", Mode::Serve);
    });

    view_->loadPage(server_->url("/home"));
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("home"), 10000);
    QCOMPARE(server_->requestCount("/home"), 5);

    // Four failures so far: the second failure of a new navigation is the sixth.
    view_->setUrl(server_->url("/next"));
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("error"), 10000);
    // The first failure of /next is the fifth overall and still earns a retry; the second is the
    // sixth and brings the error page. A count that began anew with each navigation would give six
    // requests here.
    QCOMPARE(server_->requestCount("/next"), 2);
}

void PageLoadingTest::enteredUrlIsNeverRetriedOrWatched()
{
    server_->setPage("/home", page("home"));
    server_->setPage("/typed", page("typed"), Mode::Fail);
    server_->setPage("/stalled", page("stalled"), Mode::Stall);
    view_->loadPage(server_->url("/home"));
    QTRY_COMPARE(title(), QStringLiteral("home"));

    std::ostringstream out;
    // newUrl() prints the entered address to standard output, so the stream's buffer is swapped
    // for one the test can read. It is put back before the text is compared.
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    // newUrl() blocks while its dialog is open, so the answer is scheduled first and runs inside
    // the dialog's event loop. Clicking the button closes the dialog and lets newUrl() return.
    auto enter = [this](const QString& url) {
        QTimer::singleShot(0, this, [url] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->size(), QSize(400, 100));
            dialog->findChild<QLineEdit*>()->setText(url);
            dialog->findChild<QPushButton*>()->click();
        });
        view_->newUrl();
    };
    enter(server_->url("/typed").toString());
    QTRY_COMPARE(server_->requestCount("/typed"), 1);
    // Two retry intervals, enough for a retry to show up as a second request.
    QTest::qWait(timings().retryMs * 2);
    QCOMPARE(server_->requestCount("/typed"), 1);

    enter(server_->url("/stalled").toString());
    // A fifth longer than the watchdog, so a watched load would have asked for the error page by
    // now.
    QTest::qWait(timings().watchdogMs * 6 / 5);
    std::cout.rdbuf(saved);
    QCOMPARE(server_->requestCount("/error"), 0);
    QCOMPARE(QString::fromStdString(out.str()),
             server_->url("/typed").toString() + "\n" + server_->url("/stalled").toString() + "\n");
}

void PageLoadingTest::ctrlRReloadsTheErrorPage()
{
    server_->setPage("/home", page("home"), Mode::Stall);
    view_->loadPage(server_->url("/home"));
    // Leaves the stalled load for the error page, which accounts for the first request to /error.
    view_->loadErrorPage();
    QTRY_COMPARE(title(), QStringLiteral("error"));
    // The second request has to go to /error: the key reloads the page that is showing, not the
    // portal that was asked for before.
    QTest::keyClick(view_, Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(server_->requestCount("/error"), 2);
}

void PageLoadingTest::pageDumpFollowsDebugLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("dumped");
    QTest::newRow("off") << -1 << false;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("seven") << 7 << true;
}

void PageLoadingTest::pageDumpFollowsDebugLevel()
{
    QFETCH(int, level);
    QFETCH(bool, dumped);
    KorvelStbBrowser::setDebugLevel(level);
    const QString dump = root_.filePath("tmp/page.html");
    // The directory outlives the rows, so a dump from an earlier one could pass for this row's.
    QFile::remove(dump);
    QVERIFY(QDir(root_.path()).mkpath("tmp"));

    server_->setPage("/home", page("dumped home"));
    QSignalSpy finished(view_, &QWebView::loadFinished);
    if (dumped) {
        // The double spaces arise because qDebug() puts a space between its items and the texts
        // bring their own. The page size is left to a digit pattern.
        const QByteArray line =
            "Page loaded:  true Page:  QUrl(\"" + server_->url("/home").toEncoded() + "\")  Page size[[ ";
        // Has to be announced before the load. An announced message that does not come fails the
        // test, so this checks the line as well as hiding it. The address is escaped because its
        // dots would match any character.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(line) + "\\d+ \\]\\]$"));
    }
    view_->loadPage(server_->url("/home"));
    QTRY_COMPARE(finished.count(), 1);
    // Checked in both directions: at levels -1 and 0 there must be no file at all.
    QCOMPARE(QFile::exists(dump), dumped);
    if (dumped) {
        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("dumped home"));
    }
}

void PageLoadingTest::failingChildFrameKeepsThePortal_data()
{
    QTest::addColumn<bool>("overHttp"); // the portal from the server, else from a file
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("added"); // by a script after the portal has loaded, else in the markup

    // Listening once makes the system pick a free port; after close() nothing answers there and a
    // connection is refused. The port number has to be read before closing, as it is 0 afterwards.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/ad").arg(closed.serverPort());
    closed.close();
    QTest::newRow("refused port in the markup") << true << refused << false;
    QTest::newRow("refused port added later") << true << refused << true;
    QTest::newRow("connection cut added later") << true << "/ad" << true;
    QTest::newRow("missing file in the markup") << false << "missing-ad.html" << false;
    QTest::newRow("missing file added later") << false << "missing-ad.html" << true;
    // Neither may start the watchdog, which nothing would stop again.
    QTest::newRow("stalled frame added later") << true << "/stalled-ad" << true;
    QTest::newRow("working frame added later") << true << "/working-ad" << true;
}

void PageLoadingTest::failingChildFrameKeepsThePortal()
{
    QFETCH(bool, overHttp);
    QFETCH(QString, frame);
    QFETCH(bool, added);
    // An added frame comes 200 ms after the page's load event, so its result arrives when the
    // portal counts as loaded. A frame in the markup is part of the portal's own load.
    const QByteArray markup = added ? "<script>window.onload = function() { setTimeout(function() {"
                                      " var frame = document.createElement('iframe'); frame.src = '"
            + frame.toUtf8()
            + "';"
              " document.body.appendChild(frame); }, 200); };</script>"
                                    : "<iframe src=\"" + frame.toUtf8() + "\"></iframe>";
    const QByteArray portal = "<html><head><title>home</title></head><body>home" + markup + "</body></html>";
    server_->setPage("/ad", page("ad"), Mode::Fail);
    server_->setPage("/stalled-ad", page("ad"), Mode::Stall);
    server_->setPage("/working-ad", page("ad"));
    QUrl url = server_->url("/home");
    if (overHttp) {
        server_->setPage("/home", portal);
    } else {
        // The frame's relative address resolves beside this file, where no missing-ad.html exists.
        // The block closes the file before it is loaded.
        QFile file(root_.filePath("portal.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(portal);
        url = QUrl::fromLocalFile(file.fileName());
    }

    // The spy records the signal's frame pointer and needs its type registered for that.
    qRegisterMetaType<QWebFrame*>();
    QSignalSpy created(view_->page(), &QWebPage::frameCreated);
    view_->loadPage(url);
    QTRY_COMPARE(title(), QStringLiteral("home"));
    // The mark lives in the page's window object, so reloading the portal or going to the error
    // page would lose it and the later reading would give 0.
    view_->page()->mainFrame()->evaluateJavaScript("window.kept = 1;");
    QTRY_COMPARE(created.count(), 1);

    // A retry would come an interval after the failure, the watchdog its own after progress.
    QTest::qWait(timings().watchdogMs * 6 / 5);
    QCOMPARE(view_->page()->mainFrame()->evaluateJavaScript("window.kept").toInt(), 1);
    QCOMPARE(server_->requestCount("/error"), 0);
    // A portal loaded from a file makes no request to the server, so there is nothing to count.
    if (overHttp)
        QCOMPARE(server_->requestCount("/home"), 1);
}

void PageLoadingTest::deletingTheViewWhileLoading_data()
{
    QTest::addColumn<Mode>("homeMode");
    QTest::addColumn<QString>("waitFor"); // the request that shows the load is under way
    QTest::addColumn<int>("finishedBefore");
    QTest::newRow("main frame") << Mode::Stall << "/home" << 0;
    // Here the portal finishes once, and then its script adds a frame that stalls, so the view is
    // deleted with just the child still loading.
    QTest::newRow("child frame") << Mode::Serve << "/ad" << 1;
}

void PageLoadingTest::deletingTheViewWhileLoading()
{
    QFETCH(Mode, homeMode);
    QFETCH(QString, waitFor);
    QFETCH(int, finishedBefore);
    server_->setPage("/home",
                     "<html><body>home<script>window.onload = function() { setTimeout(function() {"
                     " var frame = document.createElement('iframe'); frame.src = '/ad';"
                     " document.body.appendChild(frame); }, 100); };</script></body></html>",
                     homeMode);
    server_->setPage("/ad", page("ad"), Mode::Stall);
    // With the dump on, a load that the teardown ends would leave both a message and a file if it
    // were handled like a finished page.
    KorvelStbBrowser::setDebugLevel(1);
    QVERIFY(QDir(root_.path()).mkpath("tmp"));
    const QString dump = root_.filePath("tmp/page.html");

    QSignalSpy finished(view_, &QWebView::loadFinished);
    view_->loadPage(server_->url("/home"));
    QTRY_COMPARE(server_->requestCount(waitFor), 1);
    QTRY_COMPARE(finished.count(), finishedBefore);
    // In the child frame row the portal's own finish has already written a dump. Removing it means
    // that a file found later comes from the teardown.
    QFile::remove(dump);

    QStringList messages;
    {
        // Covers just the deletion, so the "Page loaded" line of the portal's regular finish stays
        // out. The texts are taken before the capture ends.
        const MessageCapture capture;
        delete view_;
        // Keeps cleanup() from deleting the view a second time.
        view_ = nullptr;
        messages = capture.texts();
    }
    QCOMPARE(messages.filter("Page loaded").join('\n'), QString());
    QVERIFY(!QFile::exists(dump));
}

QTEST_MAIN(PageLoadingTest)
#include "tst_pageloading.moc"

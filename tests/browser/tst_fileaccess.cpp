// What a page may read of the box through file: URLs. A file: page the box loads, and
// the file: pages it frames or navigates to outside the storage, keep local file access;
// every other document (of any other scheme, on the storage, or framed by or navigated
// to from such a document) reaches only the storage and the plug-in's own directory
// (box paths, under the test's root), and every other file: request is refused with a
// debug line naming the URL.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "messagecapture.h"
#include "plugin/pluginconfigparser.h"
#include "tests/support/browserview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <stdio.h>

namespace {

// No leading slash: the name is joined to the test root with filePath(), which takes relative
// paths only. The rows that name the same directory as a box path spell it out with the slash.
const char kPluginDir[] = "sdk/qt/STBGUI_PLUGIN/stbbrowser";

// The title becomes "read:" and what came back, or "refused".
QByteArray readingPage(const QString& url, const QString& how)
{
    // The URL is pasted unescaped between single quotes, so it must hold no quote or backslash. A
    // "how" that matches no branch leaves the script empty, and the title then stays "waiting"
    // until waitForTitle() gives up.
    QByteArray script;
    // A refused request may throw or may come back empty, and both become "refused". A file that
    // is to count as read must therefore have some text in it.
    if (how == QLatin1String("sync")) {
        script = "var x = new XMLHttpRequest(); x.open('GET', '" + url.toUtf8()
            + "', false);"
              "try { x.send(); document.title = x.responseText ? 'read:' + x.responseText : 'refused'; }"
              "catch (e) { document.title = 'refused'; }";
    } else if (how == QLatin1String("async")) {
        // send() returns at once and one of the two handlers sets the title later. waitForTitle()
        // polls, so the tests can treat this way like the synchronous one.
        script = "var x = new XMLHttpRequest(); x.open('GET', '" + url.toUtf8()
            + "');"
              "x.onload = function () { document.title = x.responseText ? 'read:' + x.responseText : 'refused'; };"
              "x.onerror = function () { document.title = 'refused'; }; x.send();";
    } else if (how == QLatin1String("blank frame")) {
        // A frame without a document of its own speaks for the page that made it.
        script = "var f = document.createElement('iframe'); document.body.appendChild(f);"
                 "var x = new f.contentWindow.XMLHttpRequest(); x.open('GET', '"
            + url.toUtf8()
            + "', false);"
              "try { x.send(); document.title = x.responseText ? 'read:' + x.responseText : 'refused'; }"
              "catch (e) { document.title = 'refused'; }";
    } else if (how == QLatin1String("frame")) {
        // Here the frame does the loading and the portal only looks at the text that results. If
        // the engine keeps the frame's document from the portal, contentDocument is null, the text
        // is empty and the title becomes "refused" as well.
        script = "var f = document.createElement('iframe');"
                 "f.onload = function () { var d = f.contentDocument, t = d && d.body ? d.body.textContent : '';"
                 // What the engine shows in a frame whose load failed.
                 " document.title = t && t.indexOf('Failed to load URL') < 0 ? 'read:' + t : 'refused'; };"
                 "f.src = '"
            + url.toUtf8() + "'; document.body.appendChild(f);";
    } else if (how == QLatin1String("page in a frame")) {
        // url is a page that reads and sets its own title.
        script = "var f = document.createElement('iframe');"
                 "f.onload = function () { document.title = f.contentDocument.title; };"
                 "f.src = '"
            + url.toUtf8() + "'; document.body.appendChild(f);";
    } else if (how == QLatin1String("worker in a frame")) {
        // url is a page whose worker reads and sets the page's title.
        script = "var f = document.createElement('iframe'); f.src = '" + url.toUtf8()
            + "';"
              "document.body.appendChild(f); setInterval(function () {"
              " var t = f.contentDocument && f.contentDocument.title; if (t && t != 'waiting') document.title = t; }, "
              "50);";
    } else if (how == QLatin1String("navigation")) {
        // The portal's own document is replaced, so the title the test sees in the end is the one
        // the new page gives itself. The URL has to lead to a page that sets its title, as one
        // made by this function does.
        script = "location = '" + url.toUtf8() + "';";
    } else if (how == QLatin1String("image")) {
        // An image yields no text, so its natural size stands in: the 7 by 5 picture from init()
        // gives "read:7x5", which also shows that the engine decoded it.
        script = "var i = new Image();"
                 "i.onload = function () { document.title = 'read:' + i.naturalWidth + 'x' + i.naturalHeight; };"
                 "i.onerror = function () { document.title = 'refused'; }; i.src = '"
            + url.toUtf8() + "';";
    }
    // The script stands inside the body because several variants append a frame to document.body,
    // which does not exist while the head is parsed. The title starts as "waiting", the value
    // waitForTitle() skips.
    return "<html><head><title>waiting</title></head><body><script>" + script + "</script></body></html>";
}

// A page whose worker (worker.js beside it) reads url.
QByteArray workerPage()
{
    // The worker's script is named relative to the page, so both files must be written into one
    // directory. A worker has no document, so it posts its result and the page puts that into the
    // title.
    return "<html><head><title>waiting</title></head><body><script>"
           "var w = new Worker('worker.js'); w.onmessage = function (e) { document.title = e.data; };"
           "</script></body></html>";
}

// The worker's half of workerPage(): it reads the URL synchronously as it starts and posts the
// same "read:" or "refused" strings that the pages use, so one comparison serves them all.
QByteArray workerScript(const QString& url)
{
    return "var x = new XMLHttpRequest(); x.open('GET', '" + url.toUtf8()
        + "', false);"
          "try { x.send(); postMessage(x.responseText ? 'read:' + x.responseText : 'refused'); }"
          "catch (e) { postMessage('refused'); }";
}

// A page that frames a document and reads url through the frame's own XMLHttpRequest.
QByteArray framingPage(const QString& framed, const QString& url)
{
    // Unlike the "blank frame" of readingPage(), this frame has a document of its own, and its
    // window's XMLHttpRequest speaks for that document. The constructor is fetched outside the
    // try: if the portal could not reach into the frame, the title would stay "waiting" and the
    // row would end as "still waiting", not as "refused".
    return "<html><head><title>waiting</title></head><body><script>"
           "var f = document.createElement('iframe');"
           "f.onload = function () { var x = new f.contentWindow.XMLHttpRequest();"
           " x.open('GET', '"
        + url.toUtf8()
        + "', false);"
          " try { x.send(); document.title = x.responseText ? 'read:' + x.responseText : 'refused'; }"
          " catch (e) { document.title = 'refused'; } };"
          "f.src = '"
        + framed.toUtf8()
        + "'; document.body.appendChild(f);"
          "</script></body></html>";
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so each row has a new box root,
// outside directory, HTTP server and message capture. A test writes its files and pages, calls
// makeView(), loads a page and mostly reads the verdict from the page's title. The slots ending in
// _data supply the rows.
class FileAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void httpPageReadsOnlyTheStorageAndThePluginDirectory_data();
    void httpPageReadsOnlyTheStorageAndThePluginDirectory();
    void httpPageShowsAnImageOfTheStick_data();
    void httpPageShowsAnImageOfTheStick();
    void httpPageWritesNoFile_data();
    void httpPageWritesNoFile();
    void httpPageCannotNavigateToAFile();
    void filePageKeepsLocalFileAccess();
    void trustFollowsTheChainOfDocuments_data();
    void trustFollowsTheChainOfDocuments();
    void reloadKeepsTheTrustOfThePageShown_data();
    void reloadKeepsTheTrustOfThePageShown();
    void nothingOutsideWhileThePathIsSwapped();
    void pagesStillReachOtherServers_data();
    void pagesStillReachOtherServers();

private:
    void write(const QString& path, const QByteArray& content);
    // The box path or the host path the rows name, in a URL.
    QString fileUrl(QString path) const;
    QString waitForTitle();
    void makeView();

    // Stands for the root directory of the box: the box path /etc/secret.txt is the file
    // etc/secret.txt in here. init() replaces it, which also deletes the directory of the row
    // before.
    QScopedPointer<QTemporaryDir> root_;
    // Stands for the rest of the machine. It is a second temporary directory and not one below
    // root_, so a host path into it lies outside the box.
    QScopedPointer<QTemporaryDir> outside_;
    HttpTestServer* server_ = nullptr;
    // Null until makeView(). cleanup() deletes it, which does nothing for a row that ended before
    // it had a view.
    KorvelStbBrowser* view_ = nullptr;
    QStringList messages() const { return messages_->texts(QtDebugMsg); }
    QStringList categorized() const { return messages_->categorized(QtDebugMsg); } // "CATEGORY: TEXT"

    // Made at the end of init() and dropped at the start of cleanup(), so what the set-up and the
    // teardown print is not among the messages a test searches.
    std::unique_ptr<MessageCapture> messages_;
};

// Creates missing parent directories and replaces the content of a file that is already there.
// QVERIFY returns from this function only: after a failure the test is marked as failed, but the
// caller runs on.
void FileAccessTest::write(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The files and links are in place before the root is set and the parser is made, so neither can
// meet a half-built tree.
void FileAccessTest::init()
{
    root_.reset(new QTemporaryDir);
    outside_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid() && outside_->isValid());
    // The text files differ in their wording, so the title tells which file was read and not
    // merely that something came back.
    write(root_->filePath("etc/secret.txt"), "box secret");
    write(root_->filePath("mnt/stb/usb0/note.txt"), "stick note");
    // "mnt/stbx" begins with the very characters of "mnt/stb". A check that compared the strings
    // without the separator after the storage's name would take this directory for the storage.
    write(root_->filePath("mnt/stbx/note.txt"), "beside the storage");
    write(root_->filePath(QString(kPluginDir) + "/strings.txt"), "plug-in text");
    write(root_->filePath("sdk/qt/STBGUI_PLUGIN/other/strings.txt"), "another plug-in");
    write(outside_->filePath("secret.txt"), "host secret");
    // This link and the next lie on the stick but lead to the box's /etc, one as the last part of
    // a path, the other as a directory in the middle of one. Their names are on the storage, the
    // files behind them are not.
    QVERIFY(QFile::link(root_->filePath("etc/secret.txt"), root_->filePath("mnt/stb/usb0/link.txt")));
    QVERIFY(QFile::link(root_->filePath("etc"), root_->filePath("mnt/stb/usb0/etc")));
    // A relative target is resolved beside the link, so this link stays inside usb0 and its file
    // may be read.
    QVERIFY(QFile::link("note.txt", root_->filePath("mnt/stb/usb0/sibling.txt")));
    // The two pictures differ in size because the size is what a page reports: 7x5 can only be the
    // one on the stick.
    QVERIFY(QImage(7, 5, QImage::Format_RGB32).save(root_->filePath("mnt/stb/usb0/pic.png")));
    QVERIFY(QImage(3, 3, QImage::Format_RGB32).save(root_->filePath("etc/pic.png")));
    write(root_->filePath("etc/settings.xml"), "<settings version=\"0.1\"/>");
    // Besides being the plug-in's manifest, it serves trustFollowsTheChainOfDocuments() as a
    // framed document that is not an HTML page.
    write(root_->filePath(QString(kPluginDir) + "/PluginManifest.xml"),
          "<!DOCTYPE korvel_mb420_plugin_configuration><plugin_config/>");

    Common::BoxSystem::setRoot(root_->path());
    // The instance is set by hand so that it works on this row's directory. makeView() takes the
    // plug-in directory from it, and destroyInstance() in cleanup() ends it.
    PluginConfigParser::inst_ = new PluginConfigParser(QDir(root_->filePath(kPluginDir)));
    server_ = new HttpTestServer(this);
    QVERIFY(server_->listen());
    messages_ = std::make_unique<MessageCapture>();
}

// The view goes before the server its pages talk to. The pointers are set to null after the
// deletes because the next row may fail before makeView(), and this function would then delete the
// same view twice.
void FileAccessTest::cleanup()
{
    messages_.reset();
    delete view_;
    view_ = nullptr;
    delete server_;
    server_ = nullptr;
    PluginConfigParser::destroyInstance();
    // The root is set for the whole process and outlives the row, while the next init() deletes
    // the directory it names.
    Common::BoxSystem::setRoot(QString());
}

void FileAccessTest::makeView()
{
    // One call per row: a second one would overwrite the pointer to the first view, which
    // cleanup() could then no longer delete.
    view_ = new BrowserView;
    // As the plug-in hands it over.
    view_->setManifest({1.0f, PluginConfigParser::inst_->pluginDirectory().absolutePath()});
    view_->resize(640, 480);
    view_->show();
}

QString FileAccessTest::fileUrl(QString path) const
{
    path.replace("@OUTSIDE@", outside_->path()).replace("@ROOT@", root_->path());
    // Nothing is encoded here, so "%00" in a row reaches the page as written and is an escaped NUL
    // in the URL.
    return "file://" + path;
}

// A timeout returns a text of its own instead of failing here, so the caller's comparison prints
// "still waiting" beside what it expected.
QString FileAccessTest::waitForTitle()
{
    QWebFrame* frame = view_->page()->mainFrame();
    // An empty title counts as not ready, since a document that is only starting to load has none
    // yet. A title left by an earlier page would be returned at once, so a test that loads a
    // second page has to clear it or wait in another way.
    if (!QTest::qWaitFor([frame] { return !frame->title().isEmpty() && frame->title() != "waiting"; }, 10000))
        return QStringLiteral("still waiting");
    return frame->title();
}

void FileAccessTest::httpPageReadsOnlyTheStorageAndThePluginDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("read"); // empty: refused
    // Four ways of asking and four places make sixteen rows. The rows after the loop vary the path
    // and ask synchronously.
    for (const char* how : {"sync", "async", "blank frame", "frame"}) {
        QTest::addRow("%s: a file on the stick", how) << "/mnt/stb/usb0/note.txt" << how << "stick note";
        QTest::addRow("%s: a file of the plug-in", how)
            << "/sdk/qt/STBGUI_PLUGIN/stbbrowser/strings.txt" << how << "plug-in text";
        QTest::addRow("%s: /etc of the box", how) << "/etc/secret.txt" << how << "";
        QTest::addRow("%s: the machine outside the box", how) << "@OUTSIDE@/secret.txt" << how << "";
    }
    // The same file under its full host path: the place of the file decides, not which of its two
    // names the page uses.
    QTest::newRow("a box path as the host names it") << "@ROOT@/mnt/stb/usb0/note.txt"
                                                     << "sync"
                                                     << "stick note";
    // Three ".." take away usb0, stb and mnt, so the path comes out as /etc/secret.txt.
    QTest::newRow("up and out of the stick") << "/mnt/stb/usb0/../../../etc/secret.txt"
                                             << "sync"
                                             << "";
    QTest::newRow("a name that starts like the storage") << "/mnt/stbx/note.txt"
                                                         << "sync"
                                                         << "";
    QTest::newRow("a link on the stick to /etc") << "/mnt/stb/usb0/link.txt"
                                                 << "sync"
                                                 << "";
    // Only the plug-in's own directory is open, not the STBGUI_PLUGIN directory that holds it and
    // its neighbours.
    QTest::newRow("another plug-in's directory") << "/sdk/qt/STBGUI_PLUGIN/other/strings.txt"
                                                 << "sync"
                                                 << "";
    // The title is "refused" because nothing could be read, but the request itself was allowed.
    // The test therefore expects no debug line for this row.
    QTest::newRow("a missing file on the stick") << "/mnt/stb/usb0/none.txt"
                                                 << "sync"
                                                 << "";
    // Code that handed the decoded path on as a C string would stop at the NUL and open link.txt,
    // although it had checked a longer name.
    QTest::newRow("a NUL after a link on the stick to /etc") << "/mnt/stb/usb0/link.txt%00"
                                                             << "sync"
                                                             << "";
    // Without the NUL this file may be read, so the row shows that the NUL alone is enough for a
    // refusal.
    QTest::newRow("a NUL after a file on the stick") << "/mnt/stb/usb0/note.txt%00"
                                                     << "sync"
                                                     << "";
    // The link is a directory in the middle of the path, and the last part is an ordinary file.
    // Looking only at whether the last part is a link would miss it.
    QTest::newRow("a directory of the stick and a link out") << "/mnt/stb/usb0/etc/secret.txt"
                                                             << "sync"
                                                             << "";
    // Links as such are not refused; what counts is where they end, and this one ends on the
    // stick.
    QTest::newRow("a link on the stick to a file beside it") << "/mnt/stb/usb0/sibling.txt"
                                                             << "sync"
                                                             << "stick note";
}

void FileAccessTest::httpPageReadsOnlyTheStorageAndThePluginDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, how);
    QFETCH(QString, read);

    const QString url = fileUrl(path);
    server_->setPage("/portal", readingPage(url, how));
    makeView();
    view_->loadPage(server_->url("/portal"));
    QCOMPARE(waitForTitle(), read.isEmpty() ? QStringLiteral("refused") : "read:" + read);
    // The engine takes the dot segments out before it asks.
    const QString asked = QUrl(url).adjusted(QUrl::NormalizePathSegments).toString();
    const bool refusal = messages().contains("Refused file request:  \"" + asked + "\"");
    // The debug line must be there exactly when access was refused and must be absent after a
    // successful read. "none" picks out the missing file, the row with an empty "read" whose
    // request was not refused.
    QVERIFY2(refusal == (read.isEmpty() && !path.contains("none")), qPrintable(messages().join('\n')));
}

void FileAccessTest::httpPageShowsAnImageOfTheStick_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("on the stick") << "file:///mnt/stb/usb0/pic.png"
                                  << "read:7x5";
    QTest::newRow("in /etc") << "file:///etc/pic.png"
                             << "refused";
}

void FileAccessTest::httpPageShowsAnImageOfTheStick()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    server_->setPage("/portal", readingPage(url, "image"));
    makeView();
    view_->loadPage(server_->url("/portal"));
    QCOMPARE(waitForTitle(), shown);
    // Compared in both directions: the picture in /etc must leave the debug line, and the one on
    // the stick must not.
    QCOMPARE(messages().contains("Refused file request:  \"" + url + "\""), shown == "refused");
}

void FileAccessTest::httpPageWritesNoFile_data()
{
    // The first two rows lie where a page may read, so they show that leave to read does not
    // include leave to write.
    QTest::addColumn<QString>("path");
    QTest::newRow("on the stick") << "/mnt/stb/usb0/written.txt";
    QTest::newRow("in the plug-in's directory") << "/sdk/qt/STBGUI_PLUGIN/stbbrowser/written.txt";
    QTest::newRow("the machine outside the box") << "@OUTSIDE@/written.txt";
}

void FileAccessTest::httpPageWritesNoFile()
{
    QFETCH(QString, path);
    const QString url = fileUrl(path);
    // The title becomes "sent" whether or not send() throws, so it only tells that the attempt is
    // over. The verdict comes from the disk afterwards.
    server_->setPage("/portal",
                     "<html><head><title>waiting</title></head><body><script>"
                     "var x = new XMLHttpRequest(); x.open('PUT', '"
                         + url.toUtf8()
                         + "', false);"
                           "try { x.send('written by the page'); } catch (e) {} document.title = 'sent';"
                           "</script></body></html>");
    makeView();
    view_->loadPage(server_->url("/portal"));
    QCOMPARE(waitForTitle(), QStringLiteral("sent"));
    // For the box paths this check decides. For the outside row the path still holds its
    // placeholder, and the next check looks at the real place.
    QVERIFY(!QFile::exists(root_->path() + path));
    QVERIFY(!QFile::exists(outside_->filePath("written.txt")));
}

void FileAccessTest::httpPageCannotNavigateToAFile()
{
    server_->setPage("/portal", "<html><head><title>portal</title></head><body>portal</body></html>");
    makeView();
    view_->loadPage(server_->url("/portal"));
    // The portal must be on show before the script runs, since the navigation has to start from a
    // document that came over HTTP.
    QTRY_COMPARE(view_->page()->mainFrame()->title(), QStringLiteral("portal"));
    const QString url = fileUrl("@OUTSIDE@/secret.txt");
    view_->page()->mainFrame()->evaluateJavaScript("location.href = '" + url + "';");
    // A navigation set off by a script runs on after evaluateJavaScript() has returned, so the
    // message is polled for.
    QTRY_VERIFY(messages().contains("Refused file request:  \"" + url + "\""));
    // The view's own diagnostic, under the view's category.
    QVERIFY(categorized().contains("korvel.browser: Refused file request:  \"" + url + "\""));
    // That something does not appear can only be seen after some time: a load that went ahead in
    // spite of the message would have 300 ms to show its text.
    QTest::qWait(300);
    QVERIFY(!view_->page()->mainFrame()->toPlainText().contains("host secret"));
}

void FileAccessTest::filePageKeepsLocalFileAccess()
{
    // A file: page of the machine, as the emulated box loads its portal: host paths,
    // read as they are.
    write(outside_->filePath("portal.html"), readingPage(fileUrl("@OUTSIDE@/secret.txt"), "sync"));
    // The same secret read in a second way, through a frame, since a frame is a separate load from
    // the request of a script.
    write(outside_->filePath("frame.html"), readingPage(fileUrl("@OUTSIDE@/secret.txt"), "frame"));
    server_->setPage("/portal", "<html><head><title>http portal</title></head><body></body></html>");
    makeView();
    // The box loads a file: page over a page of the network, as with a local error page.
    view_->loadPage(server_->url("/portal"));
    QCOMPARE(waitForTitle(), QStringLiteral("http portal"));
    QWebFrame* frame = view_->page()->mainFrame();
    view_->loadPage(QUrl::fromLocalFile(outside_->filePath("portal.html")));
    // waitForTitle() would not do here: the title "http portal" of the page before is neither
    // empty nor "waiting", and it would be returned at once.
    QTRY_COMPARE_WITH_TIMEOUT(frame->title(), QStringLiteral("read:host secret"), 10000);
    // Both pages end with the same title. Without the blank page between them, the second
    // comparison could pass on the title the first page left behind.
    frame->setUrl(QUrl(QStringLiteral("about:blank")));
    QTRY_VERIFY(frame->title().isEmpty());
    view_->loadPage(QUrl::fromLocalFile(outside_->filePath("frame.html")));
    QTRY_COMPARE_WITH_TIMEOUT(frame->title(), QStringLiteral("read:host secret"), 10000);
    // Checked once at the end, so it covers both file: pages and the frame.
    QVERIFY2(messages().filter("Refused file request").isEmpty(), qPrintable(messages().join("\n")));
}

void FileAccessTest::trustFollowsTheChainOfDocuments_data()
{
    QTest::addColumn<bool>("filePortal"); // else an http portal
    QTest::addColumn<QString>("how"); // "frame's XHR", or how the portal shows a reading page
    QTest::addColumn<QString>("document"); // the document the portal frames or navigates to
    QTest::addColumn<QString>("target"); // what is read
    QTest::addColumn<QString>("read"); // empty: refused
    // The http rows name documents by box path. The file: rows put "@ROOT@" before the same path,
    // because a file: portal works with host paths as they are.
    const QString outside = "@OUTSIDE@/secret.txt";
    const QString stick = "/mnt/stb/usb0/note.txt";
    const QString manifest = "/sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml";
    const QString stickPage = "/mnt/stb/usb0/page.html";
    const QString pluginPage = "/sdk/qt/STBGUI_PLUGIN/stbbrowser/page.html";

    // An http portal lends no access through a file: document it frames or goes to.
    QTest::newRow("http: frame's XHR, a file of the stick") << false << "frame's XHR" << stick << outside << "";
    QTest::newRow("http: frame's XHR, the plug-in's manifest") << false << "frame's XHR" << manifest << outside << "";
    // Even under its host path the box's own /etc stays closed to the frame.
    QTest::newRow("http: frame's XHR, the box's /etc") << false << "frame's XHR" << manifest << "@ROOT@/etc/secret.txt"
                                                       << "";
    // The counterpart of the refusals above: it shows that the frame's request works at all, so
    // "refused" there is not just the result of a broken set-up.
    QTest::newRow("http: frame's XHR, the stick still read")
        << false << "frame's XHR" << manifest << stick << "stick note";
    QTest::newRow("http: a stick page in a frame") << false << "page in a frame" << stickPage << outside << "";
    QTest::newRow("http: a plug-in page in a frame") << false << "page in a frame" << pluginPage << outside << "";
    // A worker makes its requests outside any document, so the limits of the page that started it
    // have to reach it separately.
    QTest::newRow("http: a stick page's worker") << false << "worker in a frame" << stickPage << outside << "";
    QTest::newRow("http: navigation to a stick page") << false << "navigation" << stickPage << outside << "";
    QTest::newRow("http: navigation to a plug-in page") << false << "navigation" << pluginPage << outside << "";
    QTest::newRow("http: navigation to a stick page, the stick still read")
        << false << "navigation" << stickPage << stick << "stick note";

    // A file: portal the box loads keeps its access in its own pages, not on the stick.
    QTest::newRow("file: its own page in a frame") << true << "page in a frame"
                                                   << "@OUTSIDE@/page.html" << outside << "host secret";
    QTest::newRow("file: frame's XHR, its own page") << true << "frame's XHR"
                                                     << "@OUTSIDE@/page.html" << outside << "host secret";
    QTest::newRow("file: its own page's worker") << true << "worker in a frame"
                                                 << "@OUTSIDE@/page.html" << outside << "host secret";
    // The portal may read the secret itself, but the page on the stick that it frames may not, and
    // neither may that page's worker.
    QTest::newRow("file: a stick page's worker") << true << "worker in a frame"
                                                 << "@ROOT@" + stickPage << outside << "";
    QTest::newRow("file: navigation to its own page") << true << "navigation"
                                                      << "@OUTSIDE@/page.html" << outside << "host secret";
    QTest::newRow("file: a stick page in a frame") << true << "page in a frame"
                                                   << "@ROOT@" + stickPage << outside << "";
    // Access is lost on the way to the stick even though the document that navigates has it.
    QTest::newRow("file: navigation to a stick page") << true << "navigation"
                                                      << "@ROOT@" + stickPage << outside << "";
}

void FileAccessTest::trustFollowsTheChainOfDocuments()
{
    QFETCH(bool, filePortal);
    QFETCH(QString, how);
    QFETCH(QString, document);
    QFETCH(QString, target);
    QFETCH(QString, read);

    // Box paths in the portal's URLs are the test root's for the http portal.
    const QString hostDocument = QString(document).replace("@OUTSIDE@", outside_->path()).replace("@ROOT@", "");
    // Where the document is on disk, whichever way the row names it: "/mnt/stb/usb0/page.html" and
    // "@ROOT@/mnt/stb/usb0/page.html" both give that path under the test root, and
    // "@OUTSIDE@/page.html" gives the file in the outside directory.
    const QString documentFile = document.startsWith("@OUTSIDE@") ? hostDocument : root_->path() + hostDocument;
    // The worker's script goes beside its page, where the relative name in workerPage() finds it,
    // and it is the script that holds the target.
    if (how == "worker in a frame") {
        write(documentFile, workerPage());
        write(QFileInfo(documentFile).path() + "/worker.js", workerScript(fileUrl(target)));
    } else if (documentFile.endsWith(".html")) {
        // Only an .html document is written here. The manifest and note.txt are framed as init()
        // left them.
        write(documentFile, readingPage(fileUrl(target), "sync"));
    }
    // For "frame's XHR" the portal asks for the target through the frame's window. In the other
    // cases it only shows the document, and the document, or its worker, does the reading.
    const QByteArray portal =
        how == "frame's XHR" ? framingPage(fileUrl(document), fileUrl(target)) : readingPage(fileUrl(document), how);
    makeView();
    if (filePortal) {
        write(outside_->filePath("portal.html"), portal);
        view_->loadPage(QUrl::fromLocalFile(outside_->filePath("portal.html")));
    } else {
        server_->setPage("/portal", portal);
        view_->loadPage(server_->url("/portal"));
    }
    QCOMPARE(waitForTitle(), read.isEmpty() ? QStringLiteral("refused") : "read:" + read);
    // A confined page shown in the main frame has the objects, as every page of the portal.
    if (how == "navigation")
        QCOMPARE(view_->page()->mainFrame()->evaluateJavaScript("typeof StbDisplay").toString(), "object");
}

void FileAccessTest::reloadKeepsTheTrustOfThePageShown_data()
{
    QTest::addColumn<bool>("filePortal");
    QTest::addColumn<QString>("page"); // where the portal goes
    QTest::addColumn<QString>("read"); // empty: refused
    // As the host names them, which a confined page may use as well.
    const QString pluginPage = "@ROOT@/" + QString(kPluginDir) + "/page.html";
    QTest::newRow("a plug-in page an http portal went to") << false << pluginPage << "";
    // Refused, and then the error's document under the page's URL, which the retry reloads.
    QTest::newRow("a page outside an http portal went to") << false << "@OUTSIDE@/page.html"
                                                           << "";
    // The same plug-in page may read the secret here and not in the first row: the difference is
    // the portal it was reached from. A reload therefore cannot work out the access from the
    // page's URL alone.
    QTest::newRow("a plug-in page a file: portal went to") << true << pluginPage << "host secret";
}

// A reload by the box (Ctrl+R, the retry after a failed load) is no new load by the box:
// the page shown keeps what it had.
void FileAccessTest::reloadKeepsTheTrustOfThePageShown()
{
    QFETCH(bool, filePortal);
    QFETCH(QString, page);
    QFETCH(QString, read);
    // One reading page is written to both places, so the rows differ only in where it lies and how
    // it was reached.
    const QByteArray reader = readingPage(fileUrl("@OUTSIDE@/secret.txt"), "sync");
    write(root_->filePath(QString(kPluginDir) + "/page.html"), reader);
    write(outside_->filePath("page.html"), reader);
    const QByteArray portal = readingPage(fileUrl(page), "navigation");
    makeView();
    if (filePortal) {
        write(outside_->filePath("portal.html"), portal);
        view_->loadPage(QUrl::fromLocalFile(outside_->filePath("portal.html")));
    } else {
        server_->setPage("/portal", portal);
        view_->loadPage(server_->url("/portal"));
    }
    // Kept to compare with the title after the reload. For a refused page only the "read:" prefix
    // is ruled out, because an error's document may stand there with a title of its own.
    const QString shown = waitForTitle();
    if (read.isEmpty())
        QVERIFY2(!shown.startsWith("read:"), qPrintable(shown));
    else
        QCOMPARE(shown, "read:" + read);
    // Puts the title back to the value waitForTitle() skips. Otherwise the last call would return
    // the title from before the reload.
    view_->page()->mainFrame()->evaluateJavaScript("document.title = 'waiting';");
    view_->reloadPage();
    QCOMPARE(waitForTitle(), shown);
}

// A directory of the stick swapped again and again with a link to a directory outside
// (as a network share's server can) while a page reads a file in it.
void FileAccessTest::nothingOutsideWhileThePathIsSwapped()
{
    // Both directories hold a file named x with different text, so one URL can reach either and
    // the text tells which it was.
    write(root_->filePath("mnt/stb/r/x"), "inside");
    write(outside_->filePath("dir/x"), "host secret");
    QVERIFY(QFile::link(outside_->filePath("dir"), root_->filePath("mnt/stb/r-swap")));
    // Encoded before the thread starts, so the swapping loop touches no QString and only reads
    // bytes that outlive it.
    const QByteArray swapped = QFile::encodeName(root_->filePath("mnt/stb/r"));
    const QByteArray other = QFile::encodeName(root_->filePath("mnt/stb/r-swap"));
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            // The exchange is a single atomic step, so "r" exists at every moment, either as the
            // directory or as the link outside. Two plain renames would leave gaps in which the
            // file is merely missing.
            if (::renameat2(AT_FDCWD, swapped.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    // A failing QCOMPARE or QVERIFY returns from the test at once, and destroying a std::thread
    // that was not joined ends the process. The guard is declared after the thread and so runs
    // before the thread is destroyed.
    const auto joiner = qScopeGuard([&] {
        stop = true;
        swapper.join();
    });
    // The number after "?" gives each of the 400 requests a URL of its own, so an answer kept for
    // an earlier one cannot serve. A request that throws is skipped, since a refusal is right
    // while the link is in place.
    server_->setPage("/portal",
                     "<html><head><title>waiting</title></head><body><script>"
                     "var inside = 0, outside = 0;"
                     "for (var i = 0; i < 400; ++i) {"
                     " var x = new XMLHttpRequest(); x.open('GET', 'file:///mnt/stb/r/x?' + i, false);"
                     " try { x.send(); } catch (e) { continue; }"
                     " if (x.responseText == 'inside') ++inside;"
                     " else if (x.responseText) ++outside; }"
                     "document.title = 'inside ' + (inside > 0) + ', outside ' + outside;"
                     "</script></body></html>");
    makeView();
    view_->loadPage(server_->url("/portal"));
    // "inside true" asks for at least one successful read, without which a page that was refused
    // everything would pass too. "outside 0" allows not a single read of any other text.
    QCOMPARE(waitForTitle(), QStringLiteral("inside true, outside 0"));
    // If the file system cannot exchange names, the counter stays at 0 and the test fails instead
    // of passing without a swap.
    QVERIFY(swaps > 0);
}

void FileAccessTest::pagesStillReachOtherServers_data()
{
    QTest::addColumn<bool>("fromFilePage");
    QTest::newRow("from an http page") << false;
    QTest::newRow("from a file: page") << true;
}

// The operator's other servers, without any CORS header of theirs.
void FileAccessTest::pagesStillReachOtherServers()
{
    QFETCH(bool, fromFilePage);
    // A second server listens on a port of its own, which makes it another origin for the portal.
    HttpTestServer other;
    QVERIFY(other.listen());
    other.setPage("/data", "from the other server");
    // Under the usual same-origin rule the page could not read this answer. That it can shows that
    // the limits on file: URLs leave requests to other servers alone.
    const QByteArray page = readingPage(other.url("/data").toString(), "async");
    makeView();
    if (fromFilePage) {
        write(outside_->filePath("portal.html"), page);
        view_->loadPage(QUrl::fromLocalFile(outside_->filePath("portal.html")));
    } else {
        server_->setPage("/portal", page);
        view_->loadPage(server_->url("/portal"));
    }
    QCOMPARE(waitForTitle(), QStringLiteral("read:from the other server"));
}

QTEST_MAIN(FileAccessTest)
#include "tst_fileaccess.moc"

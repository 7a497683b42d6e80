// The HTML dump of a finished page: a link or a foreign file planted at /tmp/page.html
// is refused and reported, and what it points to stays as it was.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

// Compared in full after the load, so truncating, overwriting or appending would each show.
const QByteArray kPrecious = "a file the dump must never touch\n";

} // namespace

// Each row plants one kind of entry where the dump goes, loads a page with dumping switched on,
// and then looks at both sides of the entry. root_ stands in for the box's file system and
// outside_ for the place that links lead to. Rows with an empty reason expect a fresh dump, the
// others a refusal in the debug messages.
class PageDumpTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plantedPath_data();
    void plantedPath();

private:
    // The box's /tmp/page.html as seen from the test, valid while init()'s setRoot() is in force.
    QString dump() const { return root_->filePath("tmp/page.html"); }
    QString elsewhere() const { return outside_->filePath("precious"); }
    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
    QByteArray read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QScopedPointer<QTemporaryDir> root_;
    QScopedPointer<QTemporaryDir> outside_;
    QStringList messages() const { return messages_->texts(QtDebugMsg); }

    std::unique_ptr<MessageCapture> messages_;
};

void PageDumpTest::init()
{
    root_.reset(new QTemporaryDir);
    outside_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid() && outside_->isValid());
    // The new root is empty, and the dump needs its directory to exist.
    QVERIFY(QDir(root_->path()).mkpath("tmp"));
    Common::BoxSystem::setRoot(root_->path());
    messages_ = std::make_unique<MessageCapture>();
}

void PageDumpTest::cleanup()
{
    messages_.reset();
    // The debug level and the root are static settings that outlive the view, so they are put back
    // for the next row.
    KorvelStbBrowser::setDebugLevel(-1);
    Common::BoxSystem::setRoot(QString());
}

void PageDumpTest::plantedPath_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("reason"); // empty: the dump is written
    QTest::addColumn<bool>("symlink"); // what is planted is a symbolic link
    QTest::newRow("nothing") << "none" << QString() << false;
    QTest::newRow("an older dump") << "old dump" << QString() << false;
    QTest::newRow("link to a file elsewhere") << "symlink"
                                              << "file to open is a symbolic link" << true;
    // A link whose target does not exist is still a symbolic link for isSymLink(), hence true.
    QTest::newRow("link to nowhere") << "dangling"
                                     << "file to open is a symbolic link" << true;
    QTest::newRow("link to a directory") << "directory link"
                                         << "file to open is a symbolic link" << true;
    // A hard link is an ordinary file by type, so the symlink column is false although writing to
    // it would change the file elsewhere.
    QTest::newRow("second name of a file elsewhere") << "hard link"
                                                     << "file to open has other names" << false;
    QTest::newRow("directory") << "directory"
                               << "file to open is a directory" << false;
}

void PageDumpTest::plantedPath()
{
    QFETCH(QString, planted);
    QFETCH(QString, reason);
    QFETCH(bool, symlink);

    // Written in every row, also where nothing points to it, so that the check after the load
    // holds for all of them. Closing it flushes the text before anything links to or reads the
    // file.
    QFile precious(elsewhere());
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write(kPrecious);
    precious.close();
    // Stays absent unless something opens the dangling link for writing and so creates its target.
    const QString nowhere = outside_->filePath("created-through-the-link");
    if (planted == QLatin1String("old dump")) {
        QFile old(dump());
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Far longer than the new page, so overwriting without truncating would leave a tail of
        // 'o' behind, which the check for "ooo" finds.
        old.write(QByteArray(100000, 'o'));
    } else if (planted == QLatin1String("symlink")) {
        // The first argument is the target and the second the link to create.
        QVERIFY(QFile::link(elsewhere(), dump()));
    } else if (planted == QLatin1String("dangling")) {
        QVERIFY(QFile::link(nowhere, dump()));
    } else if (planted == QLatin1String("directory link")) {
        QVERIFY(QFile::link(outside_->path(), dump()));
    } else if (planted == QLatin1String("hard link")) {
        // A hard link needs both names on one file system, which holds here because both temporary
        // directories are created in the same place.
        QVERIFY(::link(QFile::encodeName(elsewhere()).constData(), QFile::encodeName(dump()).constData()) == 0);
    } else if (planted == QLatin1String("directory")) {
        QVERIFY(QDir(root_->path()).mkpath("tmp/page.html"));
    }

    BrowserView view;
    // Without a debug-level file the view starts with the dump off.
    KorvelStbBrowser::setDebugLevel(1);
    // Set up before setHtml(), so the end of the load cannot be missed.
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.setHtml("<html><head><title>dumped</title></head><body>the page's own text</body></html>");
    QTRY_COMPARE(finished.count(), 1);

    // These two checks apply to every row, whether the dump was written or refused.
    QCOMPARE(read(elsewhere()), kPrecious);
    QVERIFY(!QFile::exists(nowhere));
    if (reason.isEmpty()) {
        const QByteArray html = read(dump());
        QVERIFY2(html.contains("the page's own text"), html.constData());
        QVERIFY(!html.contains("ooo"));
        QVERIFY(!messages().contains("Cannot open file to dump html"));
        return;
    }
    QVERIFY2(messages().contains("Cannot open file to dump html"), qPrintable(messages().join('\n')));
    // contains() compares whole messages. The path is the one the box knows, without the temporary
    // root, as in "/tmp/page.html file to open is a directory".
    QVERIFY2(messages().contains("/tmp/page.html " + reason), qPrintable(messages().join('\n')));
    // The planted entry itself stays as it was.
    QCOMPARE(QFileInfo(dump()).isSymLink(), symlink);
}

QTEST_MAIN(PageDumpTest)
#include "tst_pagedump.moc"

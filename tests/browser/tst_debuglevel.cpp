// The debug level through the real file watcher, and the trace line it switches on.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "fifowriter.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QTime>
#include <sys/stat.h>

#include <memory>

namespace {

// One step of a row: "=TEXT" writes the file in place, "-" removes it.
struct Step
{
    QByteArray action;
    int level; // the level once the step has been seen
    QString message; // a message the step must produce; empty: none expected
};

} // namespace
// Lets a vector of steps be a test data column. The macro has to stand at global scope, hence its
// place after the unnamed namespace has closed.
Q_DECLARE_METATYPE(QVector<Step>)

class DebugLevelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void levelFollowsTheFile_data();
    void levelFollowsTheFile();
    void notARegularFile_data();
    void notARegularFile();
    void aFilePastItsBoundIsNotRead();
    void traceLine();
    void traceTextFromArguments();

private:
    void apply(const QByteArray& action);
    QString file() const { return root_->filePath("etc/stbjsapi_debug"); }

    QStringList messages() const { return messages_->texts(QtDebugMsg); }

    // Replaced in init(), so a row starts with an empty tree and finds no file of the row before.
    QScopedPointer<QTemporaryDir> root_;
    std::unique_ptr<MessageCapture> messages_;
};

void DebugLevelTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    QVERIFY(QDir(root_->path()).mkpath("etc"));
    Common::BoxSystem::setRoot(root_->path());
    KorvelStbBrowser::setDebugLevel(-1);
    messages_ = std::make_unique<MessageCapture>();
}

void DebugLevelTest::cleanup()
{
    messages_.reset();
    KorvelStbBrowser::setDebugLevel(-1);
    Common::BoxSystem::setRoot(QString());
}

void DebugLevelTest::apply(const QByteArray& action)
{
    if (action == "-") {
        QVERIFY(QFile::remove(file()));
        return;
    }
    QFile out(file());
    // Written in place and truncated, so a short text after a long one leaves no tail: "=5" over
    // eleven digits gives one byte. The data is flushed when the file object goes out of scope,
    // before the caller starts to wait.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(action.mid(1));
}

void DebugLevelTest::levelFollowsTheFile_data()
{
    QTest::addColumn<QByteArray>("initial"); // "-": no file when the view starts
    QTest::addColumn<int>("startLevel");
    QTest::addColumn<QVector<Step>>("steps");

    const QString set = QStringLiteral("Set level to  %1");
    const QString wrong = QStringLiteral("ERROR! Wrong debug level:  %1");
    QTest::newRow("no file") << QByteArray("-") << -1 << QVector<Step>{};
    QTest::newRow("1 and a line feed") << QByteArray("=1\n") << 1 << QVector<Step>{};
    QTest::newRow("second line ignored") << QByteArray("=7\n9\n") << 7 << QVector<Step>{};
    QTest::newRow("300 zeros before the 1") << QByteArray("=" + QByteArray(300, '0') + "1") << 1 << QVector<Step>{};
    QTest::newRow("leading blanks") << QByteArray("=  4") << 4 << QVector<Step>{};
    QTest::newRow("create, change, remove, re-create") << QByteArray("-") << -1
                                                       << QVector<Step>{{"=2\n", 2, set.arg(2)},
                                                                        {"=5\n", 5, set.arg(5)},
                                                                        {"-", -1, {}},
                                                                        {"=2\n", 2, set.arg(2)},
                                                                        {"=3\n", 3, set.arg(3)}};
    QTest::newRow("zero turns tracing off") << QByteArray("=1") << 1 << QVector<Step>{{"=0", 0, set.arg(0)}};
    QTest::newRow("negative level survives removal")
        << QByteArray("=-3") << -3 << QVector<Step>{{"-", -3, {}}, {"=6", 6, set.arg(6)}};
    QTest::newRow("bad contents keep the level") << QByteArray("=2") << 2
                                                 << QVector<Step>{{"=abc", 2, wrong.arg("\"abc\"")},
                                                                  {"=5 ", 2, wrong.arg("\"5 \"")},
                                                                  {"=5\r\n", 2, wrong.arg("\"5\\r\"")},
                                                                  {"=99999999999", 2, wrong.arg("\"99999999999\"")},
                                                                  {"=\n", 2, wrong.arg("\"\"")},
                                                                  {QByteArray("=\x01\x00"
                                                                              "7",
                                                                              4),
                                                                   2,
                                                                   {}},
                                                                  {"=8", 8, set.arg(8)}};
}

void DebugLevelTest::levelFollowsTheFile()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, startLevel);
    QFETCH(QVector<Step>, steps);

    if (initial != "-")
        apply(initial);
    BrowserView view;
    QCOMPARE(KorvelStbBrowser::debug_level, startLevel);
    QCOMPARE(KorvelStbBrowser::isTracingEnabled(), startLevel > 0);
    QCOMPARE(JsApiTracer::enabled(), startLevel > 0);

    for (const Step& step : steps) {
        messages_->clear();
        apply(step.action);
        if (!step.message.isEmpty())
            QTRY_VERIFY2(messages().contains(step.message), qPrintable(messages().join('\n')));
        else
            QTest::qWait(300);
        QTRY_COMPARE(KorvelStbBrowser::debug_level, step.level);
        QCOMPARE(JsApiTracer::enabled(), step.level > 0);
    }
}

void DebugLevelTest::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("link to /dev/null") << "/dev/null";
    QTest::newRow("directory") << "directory";
}

// Present but not a file: the level stays as it was, without a message.
void DebugLevelTest::notARegularFile()
{
    QFETCH(QString, kind);
    QScopedPointer<FifoWriter> fifo;
    if (kind == QLatin1String("fifo")) {
        fifo.reset(new FifoWriter(file(), "5\n"));
    } else if (kind == QLatin1String("link to fifo")) {
        fifo.reset(new FifoWriter(root_->filePath("fifo"), "5\n"));
        QVERIFY(QFile::link(root_->filePath("fifo"), file()));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(root_->path()).mkpath("etc/stbjsapi_debug"));
    } else {
        // A test elsewhere that writes through a planted link can replace the machine's node.
        struct stat node;
        QVERIFY2(::stat(QFile::encodeName(kind).constData(), &node) == 0 && S_ISCHR(node.st_mode),
                 qPrintable(kind + " of this machine is no longer a device"));
        QVERIFY(QFile::link(kind, file()));
    }
    QVERIFY(!fifo || fifo->isValid());

    KorvelStbBrowser::setDebugLevel(3);
    {
        BrowserView view;
        QCOMPARE(KorvelStbBrowser::debug_level, 3);
        // A change of the directory makes the view look again.
        QFile other(root_->filePath("etc/other"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QTest::qWait(300);
        QCOMPARE(KorvelStbBrowser::debug_level, 3);
    }
    QVERIFY2(messages().filter("level").isEmpty(), qPrintable(messages().join('\n')));
    QVERIFY(!fifo || !fifo->metAReader());
}

void DebugLevelTest::aFilePastItsBoundIsNotRead()
{
    // 64 MiB without a line feed, all but the first byte a hole of the file system.
    QFile out(file());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("7");
    QVERIFY(out.resize(64 * 1024 * 1024));
    out.close();

    BrowserView view;
    QCOMPARE(KorvelStbBrowser::debug_level, -1);
    QVERIFY(messages().filter("level").isEmpty());
    QStringList warnings = messages_->texts(QtWarningMsg).filter("stbjsapi_debug");
    warnings.removeDuplicates();
    QCOMPARE(warnings, QStringList{"/etc/stbjsapi_debug cannot be read: file is larger than 65536 bytes"});
}

void DebugLevelTest::traceLine()
{
    auto line = [](const QDateTime& at, const QString& text) {
        return QStringLiteral("[ \"%1\" \"%2\" ] \"%3\"")
            .arg(at.date().toString(Qt::TextDate), at.time().toString(Qt::TextDate), text);
    };

    KorvelStbBrowser::setDebugLevel(0);
    JsApiTracer::TRACE(QStringLiteral("StbMedia.Stop(1)"));
    QVERIFY(messages().isEmpty());

    KorvelStbBrowser::setDebugLevel(1);
    const QDateTime before = QDateTime::currentDateTime();
    JsApiTracer::TRACE(QStringLiteral("StbMedia.Stop(1)"));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(messages().size(), 1);
    QVERIFY2(messages().first() == line(before, "StbMedia.Stop(1)")
                 || messages().first() == line(after, "StbMedia.Stop(1)"),
             qPrintable(messages().first()));

    // The shape for a known moment, as the debug stream writes it.
    const QDateTime known(QDate(2023, 3, 6), QTime(14, 5, 9));
    QCOMPARE(line(known, "StbMedia.Stop(1)"),
             QStringLiteral("[ \"Mon Mar 6 2023\" \"14:05:09\" ] \"StbMedia.Stop(1)\""));
}

void DebugLevelTest::traceTextFromArguments()
{
    auto traced = [this] { return messages().isEmpty() ? QString() : messages().last().section("] ", 1); };
    KorvelStbBrowser::setDebugLevel(-1);
    JsApiTracer::TRACE("StbMedia.SetSpeed(%1, %2)", 1, 2);
    QVERIFY(messages().isEmpty());

    KorvelStbBrowser::setDebugLevel(1);
    JsApiTracer::TRACE("StbMedia.CreatePlayer()");
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.CreatePlayer()\""));
    JsApiTracer::TRACE("StbMedia.SetZoom(%1, %2)", -3, 1.5);
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.SetZoom(-3, 1.5)\""));
    JsApiTracer::TRACE("StbMedia.SetPosition(%1, %2)", 7, 5000000000LL);
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.SetPosition(7, 5000000000)\""));
    // A text's own markers are not filled in by later arguments.
    JsApiTracer::TRACE("StbMedia.PlayHttp(%1, %2, %3)", 3, QStringLiteral("a%3b"), QStringLiteral("o"));
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.PlayHttp(3, a%3b, o)\""));
    JsApiTracer::TRACE("StbMedia.PlayFile(%1)", QVariant(QStringLiteral("sub.srt")));
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.PlayFile(sub.srt)\""));
    JsApiTracer::TRACE("StbMedia.GetFps(%1)", 0.1 + 0.2);
    QCOMPARE(traced(), QStringLiteral("\"StbMedia.GetFps(%1)\"").arg(0.1 + 0.2));
}

QTEST_MAIN(DebugLevelTest)
#include "tst_debuglevel.moc"

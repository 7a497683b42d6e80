// Start times from a page Date whose text the page changed. The slots take the start
// time as text, so such a Date is read by the text the page gave it. This pins down
// why: what the engine's bridge offers for a Date. Its text follows the page; its
// number is the instant but cannot be told from a page number and ties with text
// beside it; only its date-time and variant conversions read the instant untouched,
// and an invalid Date crashes them. Should the engine change, a row here fails.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbpvr.h"
#include "platform/stbapi/stbapi_control.h"
#include "pvrpage.h"
#include "testdata.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

using KorvelJS::StbPVR;

namespace {

// 2024-07-01T10:00:00Z, in milliseconds.
const QString kInstant = QStringLiteral("1719828000000");

// The conversions the bridge can make of a Date, each on its own and each beside text.
class DateProbe : public QObject
{
    Q_OBJECT
public slots:
    QString text(QString value) { return value; }
    QString number(double value) { return std::isnan(value) ? "NaN" : QString::number(value, 'f', 0); }
    QString dateTime(QDateTime value) { return QString::number(value.toMSecsSinceEpoch()); }
    QString variant(QVariant value) { return QString::number(value.toDateTime().toMSecsSinceEpoch()); }

    QString besideDouble(QString) { return "text"; }
    QString besideDouble(double) { return "double"; }
    QString besideLongLong(QString) { return "text"; }
    QString besideLongLong(long long) { return "long long"; }
    QString besideInt(QString) { return "text"; }
    QString besideInt(int) { return "int"; }
    QString besideBool(QString) { return "text"; }
    QString besideBool(bool) { return "bool"; }
    QString besideBytes(QString) { return "text"; }
    QString besideBytes(QByteArray) { return "bytes"; }
    QString besideChar(QString) { return "text"; }
    QString besideChar(QChar) { return "char"; }
    QString besideVariant(QString) { return "text"; }
    QString besideVariant(QVariant) { return "variant"; }
    QString besideDateTime(QString) { return "text"; }
    QString besideDateTime(QDateTime) { return "date-time"; }
};

// Runs expression in a fresh page with the probe as P; "ambiguous" when the bridge
// cannot choose an overload.
QString inPage(const QString& expression)
{
    DateProbe probe;
    TestPage page;
    page.publish(QStringLiteral("P"), &probe);
    const QString result = page.value("return String(" + expression + ");").toString();
    if (result.startsWith(TestPage::thrown) && result.contains(QLatin1String("ambiguous")))
        return QStringLiteral("ambiguous");
    return result;
}

const char kCrashChild[] = "--invalid-date-child";

// The child's part of invalidDateCrashesTheEngine: converts an invalid Date for slot.
int invalidDateChild(int argc, char** argv, const QString& slot)
{
    QApplication app(argc, argv);
    std::printf("result %s\n", qPrintable(inPage("P." + slot + "(new Date(NaN))")));
    std::printf("survived\n");
    return 0;
}

QStringList journal()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

} // namespace

class StbPvrDateTextTest : public QObject
{
    Q_OBJECT

private slots:
    void whatTheBridgeMakesOfADate_data();
    void whatTheBridgeMakesOfADate();
    void invalidDateCrashesTheEngine_data();
    void invalidDateCrashesTheEngine();
    void slotsReadTheTextTheyGet_data();
    void slotsReadTheTextTheyGet();
};

void StbPvrDateTextTest::whatTheBridgeMakesOfADate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");

    const QString own = QStringLiteral("(function() { var d = new Date(%1);"
                                       " d.toString = function() { return 'own text'; }; return d; })()")
                            .arg(kInstant);
    const QString prototype = QStringLiteral("(Date.prototype.toString = function() { return 'page text'; },"
                                             " new Date(%1))")
                                  .arg(kInstant);

    QTest::newRow("text follows the page's Date text") << "P.text(" + prototype + ")"
                                                       << "page text";
    QTest::newRow("text follows one Date's own text") << "P.text(" + own + ")"
                                                      << "own text";
    QTest::newRow("number is the instant, whatever the text") << "P.number(" + own + ")" << kInstant;
    QTest::newRow("number of an invalid Date") << "P.number(new Date(NaN))"
                                               << "NaN";
    QTest::newRow("number cannot tell a Date from a number") << "P.number(" + kInstant + ")" << kInstant;
    QTest::newRow("date-time is the instant, whatever the text") << "P.dateTime(" + own + ")" << kInstant;
    QTest::newRow("variant is the instant, whatever the text") << "P.variant(" + own + ")" << kInstant;

    // Beside a text parameter for strings, nothing but a date-time takes a Date.
    const char* const besides[] = {"besideDouble", "besideLongLong", "besideInt",    "besideBool",
                                   "besideBytes",  "besideChar",     "besideVariant"};
    for (const char* beside : besides)
        QTest::newRow(beside) << QStringLiteral("P.%1(new Date(0))").arg(beside) << "ambiguous";
    QTest::newRow("besideDateTime") << "P.besideDateTime(new Date(0))"
                                    << "date-time";
    QTest::newRow("besideDouble keeps text") << "P.besideDouble('2024-07-01T12:00:00')"
                                             << "text";
}

void StbPvrDateTextTest::whatTheBridgeMakesOfADate()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);
    QCOMPARE(inPage(expression), result);
}

void StbPvrDateTextTest::invalidDateCrashesTheEngine_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("date-time") << "dateTime";
    QTest::newRow("variant") << "variant";
    QTest::newRow("date-time beside text") << "besideDateTime";
}

void StbPvrDateTextTest::invalidDateCrashesTheEngine()
{
#ifdef KORVEL_NO_CHILD_PROCESSES
    QSKIP("the test cannot start itself under the emulator");
#endif
    QFETCH(QString, slot);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {kCrashChild, slot});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(!output.contains("survived"), output.constData());
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
}

void StbPvrDateTextTest::slotsReadTheTextTheyGet_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("native");

    const QString own = QStringLiteral("(function() { var d = new Date(%1);"
                                       " d.toString = function() { return %2; }; return d; })()");
    QTest::newRow("AddRecord, Date with other text")
        << "StbPVR.AddRecord('udp://239.0.0.1:1', 'a.ts', " + own.arg(kInstant, "'garbage'") + ", 60)"
        << R"(KVL_AddRecord("udp://239.0.0.1:1", "a.ts", 4294967295, 60) = 2)";
    QTest::newRow("AddRecord, Date with the text of another time")
        << "StbPVR.AddRecord('udp://239.0.0.1:1', 'a.ts', " + own.arg(kInstant, "'1970-01-01T00:00:10Z'") + ", 60)"
        << R"(KVL_AddRecord("udp://239.0.0.1:1", "a.ts", 10, 60) = 2)";
    QTest::newRow("SetRecordStartTime, Date with other text")
        << "StbPVR.SetRecordStartTime(1, " + own.arg(kInstant, "'garbage'") + ")"
        << "KVL_SetRecordStartTime(1, 4294967295) = 0";
    // An invalid Date never reaches the crashing conversion, whatever its text.
    QTest::newRow("SetRecordStartTime, invalid Date with a time as text")
        << "StbPVR.SetRecordStartTime(1, " + own.arg("NaN", "'1970-01-01T00:00:10Z'") + ")"
        << "KVL_SetRecordStartTime(1, 10) = 0";
}

void StbPvrDateTextTest::slotsReadTheTextTheyGet()
{
    QFETCH(QString, call);
    QFETCH(QString, native);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    Common::BoxSystem::setRoot(root.path());
    kvlemu::reset();
    std::string error;
    QVERIFY2(kvlemu::loadDeviceFile(TestData::path("pvr/one-recording.json").toStdString(), &error), error.c_str());
    QStringList calls;
    {
        PvrPage page(StbPVR::instance());
        kvlemu::clearJournal();
        if (call.startsWith(QLatin1String("StbPVR.AddRecord")))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QDateTime\\("));
        const QString result = page.json(call);
        QVERIFY2(!result.startsWith(QLatin1String("thrown")), qPrintable(result));
        calls = journal();
    }
    delete StbPVR::_inst;
    Common::BoxSystem::setRoot(QString());
    QCOMPARE(calls, QStringList{native});
}

int main(int argc, char** argv)
{
    qputenv("TZ", "Europe/Berlin");
    qputenv("LC_ALL", "C");
    tzset();
    if (argc == 3 && qstrcmp(argv[1], kCrashChild) == 0)
        return invalidDateChild(1, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    StbPvrDateTextTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stbpvrdatetext.moc"

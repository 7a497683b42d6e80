// Start times from the page into the library's 32-bit seconds: page Dates in UTC
// and local time, numbers, text, invalid dates and the edges of the range. Runs in
// a zone with summer time, so local time and UTC differ and an hour repeats.

#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/stbpvr.h"
#include "jsapi/stbpvr_time.h"
#include "platform/stbapi/stbapi_control.h"
#include "pvrpage.h"
#include "testdata.h"

#include <QApplication>
#include <QDebug>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <ctime>
#include <memory>

using KorvelJS::StbPVR;

namespace {

// Gives the native calls as text, so a test can compare the seconds exactly as the library
// received them.
QStringList journal()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

// Stands in the seconds column for a value the bridge refuses. The tests then expect an exception
// in the page and no native call at all.
const QString kThrows = QStringLiteral("throws");

// Page values that mean the same instant to both slots.
void addCommonRows()
{
    // Since the columns are declared here, a data function calls this first and adds its own rows
    // afterwards, each filling all three columns.
    QTest::addColumn<QString>("starttime");
    QTest::addColumn<QString>("seconds"); // what the library gets, or kThrows
    QTest::addColumn<QString>("debug"); // what AddRecord writes of it

    const QString utc = QStringLiteral("QDateTime(%1 UTC Qt::UTC)");
    QTest::newRow("UTC Date") << "new Date(Date.UTC(2024, 0, 1, 10))"
                              << "1704103200" << utc.arg("2024-01-01 10:00:00.000");
    // Berlin is one hour ahead of UTC in winter, so 11:00 there is 10:00 UTC.
    QTest::newRow("local Date in winter") << "new Date(2024, 0, 1, 11)"
                                          << "1704103200" << utc.arg("2024-01-01 10:00:00.000");
    // In summer the zone is two hours ahead, so noon there is 10:00 UTC. An offset fixed at the
    // winter value would be an hour out.
    QTest::newRow("local Date in summer") << "new Date(2024, 6, 1, 12)"
                                          << "1719828000" << utc.arg("2024-07-01 10:00:00.000");
    // At 01:00 UTC on this day the clocks go back from 03:00 to 02:00. 00:30 and 01:30 UTC both
    // read 02:30 on the wall, and only the offset in the Date's text keeps them 3600 seconds
    // apart.
    QTest::newRow("repeated hour, first") << "new Date(Date.UTC(2024, 9, 27, 0, 30))"
                                          << "1729989000" << utc.arg("2024-10-27 00:30:00.000");
    QTest::newRow("repeated hour, second") << "new Date(Date.UTC(2024, 9, 27, 1, 30))"
                                           << "1729992600" << utc.arg("2024-10-27 01:30:00.000");
    // The text of a Date ends at whole seconds, so the 999 ms are cut off, not rounded up to the
    // next second.
    QTest::newRow("milliseconds dropped") << "new Date(Date.UTC(2024, 0, 1, 10, 0, 0, 999))"
                                          << "1704103200" << utc.arg("2024-01-01 10:00:00.000");
    // Text without an offset is local time: noon in Berlin in July, hence 10:00 UTC. The debug
    // text keeps the local form, though the seconds equal those of the UTC rows.
    QTest::newRow("ISO local text") << "'2024-07-01T12:00:00'"
                                    << "1719828000"
                                    << "QDateTime(2024-07-01 12:00:00.000 CEST Qt::LocalTime)";
    QTest::newRow("ISO UTC text") << "'2024-07-01T10:00:00Z'"
                                  << "1719828000" << utc.arg("2024-07-01 10:00:00.000");
    QTest::newRow("ISO text with offset") << "'2024-07-01T13:00:00+03:00'"
                                          << "1719828000"
                                          << "QDateTime(2024-07-01 13:00:00.000 UTC+03:00 Qt::OffsetFromUTC 10800 s )";
    // Midnight in Berlin is 22:00 UTC on the day before, which gives 1719784800. JavaScript's own
    // Date would take such a bare date as UTC and come out two hours later.
    QTest::newRow("ISO date is local midnight") << "'2024-07-01'"
                                                << "1719784800"
                                                << "QDateTime(2024-07-01 00:00:00.000 CEST Qt::LocalTime)";
    // The engine's Date text cannot be told from the Date itself once it is text.
    QTest::newRow("text of a Date") << "String(new Date(Date.UTC(2024, 6, 1, 10)))"
                                    << "1719828000" << utc.arg("2024-07-01 10:00:00.000");
    // 4294967295 is -1 as an unsigned 32-bit number, which QDateTime::toTime_t returns when it has
    // no answer. The slot does not stop there: the library is called with that number.
    QTest::newRow("invalid Date") << "new Date(NaN)"
                                  << "4294967295"
                                  << "QDateTime(Invalid)";
    QTest::newRow("Date from unreadable text") << "new Date('garbage')"
                                               << "4294967295"
                                               << "QDateTime(Invalid)";
    QTest::newRow("null") << "null"
                          << "4294967295"
                          << "QDateTime(Invalid)";
    QTest::newRow("undefined") << "undefined"
                               << "4294967295"
                               << "QDateTime(Invalid)";
    QTest::newRow("unreadable text") << "'garbage'"
                                     << "4294967295"
                                     << "QDateTime(Invalid)";
    QTest::newRow("empty text") << "''"
                                << "4294967295"
                                << "QDateTime(Invalid)";
    // A bare NaN does not get as far as the slot, unlike new Date(NaN), which arrives as text. So
    // there is no debug text to expect.
    QTest::newRow("NaN is refused by the bridge") << "NaN" << kThrows << "";
    QTest::newRow("epoch") << "new Date(0)"
                           << "0" << utc.arg("1970-01-01 00:00:00.000");
    // One millisecond before 1970 falls into the second 23:59:59. The date is valid, as the debug
    // text shows, but has no unsigned seconds, so the library gets the same number as for an
    // invalid one.
    QTest::newRow("before the epoch") << "new Date(-1)"
                                      << "4294967295" << utc.arg("1969-12-31 23:59:59.000");
    // The highest start time that can still be told from the failure value, which is just one
    // second later.
    QTest::newRow("last second of 32 bits") << "new Date(Date.UTC(2106, 1, 7, 6, 28, 14))"
                                            << "4294967294" << utc.arg("2106-02-07 06:28:14.000");
    QTest::newRow("past 32 bits") << "new Date(Date.UTC(2106, 1, 7, 6, 28, 15))"
                                  << "4294967295" << utc.arg("2106-02-07 06:28:15.000");
    // 8.64e15 ms is the limit of a JavaScript Date. The six-digit year must still be read as a
    // valid date, even though its seconds do not fit.
    QTest::newRow("last Date there is") << "new Date(8.64e15)"
                                        << "4294967295"
                                        << "QDateTime(275760-09-13 00:00:00.000 UTC Qt::UTC)";
}

// The engine's own conversions, for every value that does not crash it, beside ours.
class Conversions : public QObject
{
    Q_OBJECT
public slots:
    // The slots come in pairs, one with the parameter type the engine converts by itself and one
    // that takes text and converts it with PvrTime. Called with the same page value, both slots of
    // a pair must return the same description.
    QString engineDateTime(QDateTime value) { return describe(value); }
    QString engineVariant(QVariant value) { return describe(value.toDateTime()); }
    QString ourDateTime(QString text) { return describe(KorvelJS::PvrTime::toDateTime(text)); }
    QString ourVariant(QString text) { return describe(KorvelJS::PvrTime::toVariant(text).toDateTime()); }

private:
    // Joins the debug form, which shows milliseconds and the kind of time zone, with the seconds.
    // Two times that are the same instant but differ in zone therefore do not count as equal.
    static QString describe(const QDateTime& value)
    {
        QString text;
        // The temporary QDebug has written everything into text by the end of this statement, so
        // the string is complete when it is returned.
        QDebug(&text) << value << value.toTime_t();
        return text;
    }
};

} // namespace

class StbPvrTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addRecordStartTime_data();
    void addRecordStartTime();
    void setRecordStartTime_data();
    void setRecordStartTime();
    void nativeStartTimes_data();
    void nativeStartTimes();
    void agreesWithTheEngine_data();
    void agreesWithTheEngine();

private:
    QTemporaryDir root_;
    std::unique_ptr<PvrPage> page_;
};

// Each row starts with one recording on the box, so a successful AddRecord gives id 2 and
// SetRecordStartTime has id 1 to work on.
void StbPvrTimeTest::init()
{
    QVERIFY(root_.isValid());
    Common::BoxSystem::setRoot(root_.path());
    kvlemu::reset();
    std::string error;
    QVERIFY2(kvlemu::loadDeviceFile(TestData::path("pvr/one-recording.json").toStdString(), &error), error.c_str());
    page_ = std::make_unique<PvrPage>(StbPVR::instance());
    // Making the object registers a callback, which is a native call too. Clearing the journal
    // after it leaves only the calls of the row.
    kvlemu::clearJournal();
    JsApiTracer::setEnabled(true);
}

// The page goes before the object it was given, and the root directory is reset last. The next row
// then makes a new object through instance().
void StbPvrTimeTest::cleanup()
{
    page_.reset();
    delete StbPVR::_inst;
    JsApiTracer::setEnabled(false);
    Common::BoxSystem::setRoot(QString());
}

// These rows belong to AddRecord alone, which reads more than ISO text: numbers and Qt's own date
// forms. SetRecordStartTime turns several of the same values into the failure number.
void StbPvrTimeTest::addRecordStartTime_data()
{
    addCommonRows();
    const QString utc = QStringLiteral("QDateTime(%1 UTC Qt::UTC)");
    // A number is milliseconds since 1970 UTC, as the engine reads it for a date-time.
    QTest::newRow("number") << "1719828000999"
                            << "1719828000" << utc.arg("2024-07-01 10:00:00.000");
    // -1 ms is rounded down to the second before 1970, as with a Date, and not towards zero, which
    // would give a start of 0.
    QTest::newRow("negative number") << "-1"
                                     << "4294967295" << utc.arg("1969-12-31 23:59:59.000");
    // From 1e21 on, JavaScript writes a number with an exponent. No Date reaches that far, so the
    // result is an invalid date-time and not a wrapped number.
    QTest::newRow("number past any Date") << "1e21"
                                          << "4294967295"
                                          << "QDateTime(Invalid)";
    QTest::newRow("Qt text form") << "'Mon Jul 1 12:00:00 2024'"
                                  << "1719828000"
                                  << "QDateTime(2024-07-01 12:00:00.000 CEST Qt::LocalTime)";
    QTest::newRow("Qt text form with offset") << "'Mon Jul 01 2024 10:00:00 GMT+0000'"
                                              << "1719828000" << utc.arg("2024-07-01 10:00:00.000");
    // This form is read with the system locale, so the row depends on LC_ALL being set to C in
    // main().
    QTest::newRow("short form of the C locale") << "'1 Jul 2024 12:00:00'"
                                                << "1719828000"
                                                << "QDateTime(2024-07-01 12:00:00.000 CEST Qt::LocalTime)";
}

void StbPvrTimeTest::addRecordStartTime()
{
    QFETCH(QString, starttime);
    QFETCH(QString, seconds);
    QFETCH(QString, debug);

    const QString call = "StbPVR.AddRecord('udp://239.0.0.1:1234', 'b.ts', " + starttime + ", 60)";
    // The bridge gives up before the slot runs, so the empty journal is checked and the expected
    // messages below are left out.
    if (seconds == kThrows) {
        const QString result = page_->json(call);
        QVERIFY2(result.startsWith("thrown: "), qPrintable(result));
        QCOMPARE(journal(), QStringList());
        return;
    }
    // The same seconds are expected in the trace and in the native call, so the slot may not log
    // one time and pass on another.
    QTest::ignoreMessage(QtDebugMsg, traceLine("StbPVR.AddRecord(udp://239.0.0.1:1234, b.ts, " + seconds + " ,60)"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(debug));
    QCOMPARE(page_->json(call), QString("2"));
    const QString native = "KVL_AddRecord(\"udp://239.0.0.1:1234\", \"b.ts\", " + seconds + ", 60) = 2";
    QCOMPARE(journal(), QStringList{native});
}

void StbPvrTimeTest::setRecordStartTime_data()
{
    // A number is milliseconds for AddRecord but no time at all here, so it gives the failure
    // value. The debug column stays empty because this slot writes no QDateTime and the test does
    // not read the column.
    addCommonRows();
    // A variant reads only ISO text, and nothing else but a Date, as a date-time.
    QTest::newRow("number") << "1719828000000"
                            << "4294967295"
                            << "";
    QTest::newRow("Qt text form") << "'Mon Jul 1 12:00:00 2024'"
                                  << "4294967295"
                                  << "";
    QTest::newRow("boolean") << "true"
                             << "4294967295"
                             << "";
    QTest::newRow("object") << "({})"
                            << "4294967295"
                            << "";
    QTest::newRow("array") << "[1]"
                           << "4294967295"
                           << "";
}

void StbPvrTimeTest::setRecordStartTime()
{
    QFETCH(QString, starttime);
    QFETCH(QString, seconds);

    if (seconds == kThrows) {
        const QString result = page_->json("StbPVR.SetRecordStartTime(1, " + starttime + ")");
        QVERIFY2(result.startsWith("thrown: "), qPrintable(result));
        QCOMPARE(journal(), QStringList());
        return;
    }
    QTest::ignoreMessage(QtDebugMsg, traceLine("StbPVR.SetRecordStartTime(1, " + seconds + ")"));
    // The emulated library accepts 4294967295 as a start time, so the page gets 0 even for rows
    // whose text could not be read.
    QCOMPARE(page_->json("StbPVR.SetRecordStartTime(1, " + starttime + ")"), QString("0"));
    QCOMPARE(journal(), QStringList{"KVL_SetRecordStartTime(1, " + seconds + ") = 0"});
}

// These values go to the C++ methods directly, without page or bridge, so they may have types a
// page cannot pass, such as a date without a time.
void StbPvrTimeTest::nativeStartTimes_data()
{
    QTest::addColumn<QVariant>("starttime");
    QTest::addColumn<uint>("seconds");

    const QDate july(2024, 7, 1);
    QTest::newRow("date is local midnight") << QVariant(july) << 1719784800u;
    QTest::newRow("UTC date-time") << QVariant(QDateTime(july, QTime(10, 0), Qt::UTC)) << 1719828000u;
    QTest::newRow("local date-time") << QVariant(QDateTime(july, QTime(12, 0))) << 1719828000u;
    // 07:00 at three hours behind UTC is 10:00 UTC, the same instant as the two rows above.
    QTest::newRow("date-time with offset")
        << QVariant(QDateTime(july, QTime(7, 0), Qt::OffsetFromUTC, -3 * 3600)) << 1719828000u;
    QTest::newRow("ISO text") << QVariant(QStringLiteral("2024-07-01T12:00:00")) << 1719828000u;
    QTest::newRow("invalid date-time") << QVariant(QDateTime()) << 4294967295u;
    // The number would be right if it were taken as seconds, but a numeric variant is not a
    // date-time, so it gives the failure value.
    QTest::newRow("number") << QVariant(1719828000.0) << 4294967295u;
    QTest::newRow("time of day") << QVariant(QTime(12, 0)) << 4294967295u;
    QTest::newRow("no value") << QVariant() << 4294967295u;
}

void StbPvrTimeTest::nativeStartTimes()
{
    QFETCH(QVariant, starttime);
    QFETCH(uint, seconds);

    const QString text = QString::number(seconds);
    QTest::ignoreMessage(QtDebugMsg, traceLine("StbPVR.SetRecordStartTime(1, " + text + ")"));
    QCOMPARE(StbPVR::_inst->SetRecordStartTime(1, starttime), 0);
    // AddRecord takes a QDateTime here, so only rows holding that type go on to it. The invalid
    // date-time is one of them, since its variant still has that type.
    if (starttime.type() == QVariant::DateTime) {
        QTest::ignoreMessage(QtDebugMsg, traceLine("StbPVR.AddRecord(u, f, " + text + " ,1)"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QDateTime\\("));
        QCOMPARE(StbPVR::_inst->AddRecord("u", "f", starttime.toDateTime(), 1), 2);
    }
    // Only the first entry is compared, because the rows with a date-time have added a second one
    // for AddRecord.
    QCOMPARE(journal().first(), "KVL_SetRecordStartTime(1, " + text + ") = 0");
    QCOMPARE(kvlemu::state().recordings.at(0).start, seconds);
}

void StbPvrTimeTest::agreesWithTheEngine_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("asDateTime"); // the engine takes it for a QDateTime parameter

    // The times sit where conversions tend to differ: on both sides of the hour skipped on 31
    // March, in the hour repeated on 27 October, before 1970, in years with three or five digits
    // and at the earliest Date. The start of 1970 in Berlin is itself an hour before the epoch.
    const char* const dates[] = {
        "new Date(2024, 2, 31, 1, 59, 59)",
        "new Date(2024, 2, 31, 3)",
        "new Date(2024, 9, 27, 2, 30)",
        "new Date(Date.UTC(2024, 9, 27, 0, 59, 59, 500))",
        "new Date(1970, 0, 1)",
        "new Date(-1e12)",
        "new Date(Date.UTC(9999, 11, 31, 23, 59, 59))",
        "new Date(Date.UTC(10000, 0, 1))",
        "new Date(Date.UTC(999, 0, 1))",
        "new Date(-8.64e15)",
        "new Date(4294967294999)",
    };
    for (const char* date : dates)
        QTest::newRow(date) << QString(date) << true;
    // The negative numbers test rounding: -1000 is a whole second and -1001 just beyond it. The
    // value is written into the script as it stands, so "-0" and "Infinity" are evaluated by the
    // page.
    const char* const numbers[] = {"0", "-0", "999", "-1000", "-1001", "1.5e12", "8.64e15", "Infinity"};
    for (const char* number : numbers)
        QTest::newRow(number) << QString(number) << true;
    // Half past two on 27 October occurs twice and the text does not say which one is meant, so
    // ours must pick the engine's. The last text is local winter time for 06:28:14 UTC, the last
    // second before the failure value.
    const char* const texts[] = {
        "'2024-10-27T02:30:00'",      "'2024-07-01T12:00:00.250'", "'2024-07-01T12:00:00-0130'",
        "'Sun Oct 27 02:30:00 2024'", "'27 Oct 2024 02:30:00'",    "'2106-02-07T07:28:14'",
    };
    for (const char* text : texts)
        QTest::newRow(text) << QString(text) << true;
    // Only for a variant: the engine refuses these for a date-time (we give an invalid one).
    const char* const others[] = {
        "'2024-03-31T02:30:00'", "'garbage'", "''", "'12'", "null", "undefined", "true", "({})", "[]"};
    for (const char* other : others)
        QTest::newRow(other) << QString(other) << false;
}

void StbPvrTimeTest::agreesWithTheEngine()
{
    QFETCH(QString, value);
    QFETCH(bool, asDateTime);

    // Declared before the view and so destroyed after it, which keeps the object alive as long as
    // the page can refer to it.
    Conversions conversions;
    QWebView view;
    QWebFrame* frame = view.page()->mainFrame();
    view.setHtml(QStringLiteral("<html></html>"));
    // Published after setHtml, because a newly loaded document starts with a fresh window object
    // and would lose C.
    frame->addToJavaScriptWindowObject("C", &conversions);
    // Evaluates the argument anew for each call, so the two slots of a pair never share one page
    // object.
    const auto call = [frame](const QString& slot, const QString& argument) {
        return frame->evaluateJavaScript("C." + slot + "(" + argument + ")").toString();
    };
    // Rows marked false skip this comparison and are compared as variants only.
    if (asDateTime)
        QCOMPARE(call("ourDateTime", value), call("engineDateTime", value));
    QCOMPARE(call("ourVariant", value), call("engineVariant", value));
}

// Written by hand instead of using QTEST_MAIN, because the environment has to be set before the
// application object exists.
int main(int argc, char** argv)
{
    // Local time and the system locale of the page and of Qt alike.
    qputenv("TZ", "Europe/Berlin");
    qputenv("LC_ALL", "C");
    // Makes the C library take over the new TZ value, so that no time is converted in the zone of
    // the machine running the test.
    tzset();
    QApplication app(argc, argv);
    StbPvrTimeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stbpvrtime.moc"

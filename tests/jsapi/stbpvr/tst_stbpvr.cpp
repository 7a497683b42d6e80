// StbPVR through a real page and the bridge, over the emulated box: the slots with
// their native calls, traces and page results, the records list, ids and texts from
// the page, and the shared recordings callback.

#include "browser/eventnotifier.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/stbpvr.h"
#include "platform/stbapi/stbapi_control.h"
#include "pvrpage.h"
#include "testdata.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using KorvelJS::StbPVR;

namespace {

// Takes a name relative to the pvr/ folder of the test data and decodes the file as UTF-8, so
// non-ASCII text in a fixture keeps its characters.
QString fixture(const char* name)
{
    return QString::fromUtf8(TestData::read(QStringLiteral("pvr/") + QLatin1String(name)));
}

// Copies the emulated library's log into Qt strings, one entry per native call with its arguments
// and result, in call order. A test that compares the calls of one step clears the log just before
// it, because init() already leaves an entry there.
QStringList journal()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

// Has to return void, since QVERIFY2 leaves the function with a plain return. A device text that
// cannot be loaded marks the test as failed, but the calling test function still runs on.
void loadDevice(const QString& json)
{
    std::string error;
    QVERIFY2(kvlemu::loadDeviceJson(json.toStdString(), &error), error.c_str());
}

// Recordings 1 and 2 of the emulated box; new ones get 3 onwards.
void loadTwoRecordings()
{
    loadDevice(fixture("two-recordings.json"));
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so a row
// may delete, rename or add recordings without touching the next one.
class StbPvrTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slotSignatures();
    void slotCalls_data();
    void slotCalls();
    void idArguments_data();
    void idArguments();
    void textArguments_data();
    void textArguments();
    void recordsList_data();
    void recordsList();
    void failedRecordsList_data();
    void failedRecordsList();
    void recordFieldsWithoutNul();
    void pageManagesRecordings();
    void callbackFollowsTheObject();
    void eventsLeaveTheLibraryThread();
    void stateChangeReachesNotifier();

private:
    // Lives as long as the test object, so all test functions share this one directory as the root
    // of the box's file system.
    QTemporaryDir root_;
    // Holds the page only between init() and cleanup(); callbackFollowsTheObject drops it earlier
    // to delete the object behind it.
    std::unique_ptr<PvrPage> page_;
};

void StbPvrTest::init()
{
    QVERIFY(root_.isValid());
    Common::BoxSystem::setRoot(root_.path());
    // The reset comes before the object is made: making it registers the recordings callback, and
    // callbackFollowsTheObject expects that registration as the only journal entry.
    kvlemu::reset();
    StbPVR::instance();
    // The page gets the object that instance() has just stored in _inst. Pointer and page are
    // renewed together for each test.
    page_ = std::make_unique<PvrPage>(StbPVR::_inst);
}

void StbPvrTest::cleanup()
{
    // The page was given a pointer to the StbPVR object, so it goes first.
    page_.reset();
    // Deleting the object also sets _inst to null. After callbackFollowsTheObject it is null
    // already, and deleting null does nothing, so this line needs no check.
    delete StbPVR::_inst;
    // slotCalls switches the tracer on; without this its trace lines would run on into the tests
    // after it.
    JsApiTracer::setEnabled(false);
    // Lets the library's thread finish its work before the root directory is taken away.
    kvlemu::waitIdle();
    Common::BoxSystem::setRoot(QString());
}

void StbPvrTest::slotSignatures()
{
    // What the bridge offers the page, in declaration order. The start times are
    // text: a NaN Date would crash the engine on its way to a QDateTime or QVariant.
    const QStringList expected = {
        "AddRecord(QString,QString,QString,int)",
        "GetRecordsList()",
        "GetRecordStatus(KVL_ID)",
        "SetRecordStartTime(KVL_ID,QString)",
        "SetRecordDuration(KVL_ID,int)",
        "SetRecordFilename(KVL_ID,QString)",
        "SetRecordUrl(KVL_ID,QString)",
        "GetRecordFilename(KVL_ID)",
        "CleanUpRecords()",
        "DeleteRecord(KVL_ID)",
    };
    // The loop starts at methodOffset(), which skips what QObject brings along. Order and number
    // count too: a new signal or slot, or a default argument, for which moc adds a second shorter
    // signature, makes the list differ.
    const QMetaObject& meta = StbPVR::staticMetaObject;
    QStringList slotList;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.access(), QMetaMethod::Public);
        slotList << QString::fromLatin1(method.methodSignature());
    }
    QCOMPARE(slotList, expected);
    // A signature does not contain the return type, so one slot that returns a value and the one
    // that returns nothing are looked up by name.
    QCOMPARE(meta.method(meta.indexOfMethod("GetRecordStatus(KVL_ID)")).typeName(), "QVariant");
    QCOMPARE(meta.method(meta.indexOfMethod("CleanUpRecords()")).typeName(), "void");
    // The signatures carry the name KVL_ID, which the meta type system has to resolve. It must be
    // known there as plain int, the type a page number is turned into.
    QCOMPARE(QMetaType::type("KVL_ID"), int(QMetaType::Int));
}

// Each row names a page expression and the three places where its effect shows: the trace line,
// the journal of native calls and the result as JSON text. The rows rely on recordings 1 and 2
// being loaded, so a successful AddRecord returns 3 and any other id gives -127.
void StbPvrTest::slotCalls_data()
{
    QTest::addColumn<QString>("forced"); // "KVL_Name=result", or empty
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result");

    QTest::newRow("AddRecord")
        << ""
        << "StbPVR.AddRecord('udp://239.0.0.1:1234', 'sport.ts', new Date(Date.UTC(2024, 0, 1, 10)), 5400)"
        << "StbPVR.AddRecord(udp://239.0.0.1:1234, sport.ts, 1704103200 ,5400)"
        << QStringList{R"(KVL_AddRecord("udp://239.0.0.1:1234", "sport.ts", 1704103200, 5400) = 3)"} << "3";
    // The emulated library refuses the empty file name and negative duration with -1, and the slot
    // hands that number to the page as it is. The trace keeps the empty text as nothing between
    // two commas.
    QTest::newRow("AddRecord refused by the library")
        << ""
        << "StbPVR.AddRecord('udp://239.0.0.1:1234', '', new Date(0), -1)"
        << "StbPVR.AddRecord(udp://239.0.0.1:1234, , 0 ,-1)"
        << QStringList{R"(KVL_AddRecord("udp://239.0.0.1:1234", "", 0, -1) = -1)"} << "-1";
    // The texts hold %2 and %1, which QString::arg would take for places to fill in. If the trace
    // were built by chained arg() calls, a later argument would land inside an earlier text, so
    // both must come out unchanged.
    QTest::newRow("AddRecord texts holding place markers")
        << ""
        << "StbPVR.AddRecord('udp://a%2b', 'f%1.ts', new Date(1000), 7)"
        << "StbPVR.AddRecord(udp://a%2b, f%1.ts, 1 ,7)"
        << QStringList{R"(KVL_AddRecord("udp://a%2b", "f%1.ts", 1, 7) = 3)"} << "3";
    QTest::newRow("GetRecordStatus") << ""
                                     << "StbPVR.GetRecordStatus(2)"
                                     << "StbPVR.GetRecordStatus(2)" << QStringList{"KVL_GetRecordStatus(2) = 2"} << "2";
    QTest::newRow("GetRecordStatus unknown id")
        << ""
        << "StbPVR.GetRecordStatus(99)"
        << "StbPVR.GetRecordStatus(99)" << QStringList{"KVL_GetRecordStatus(99) = -127"} << "-127";
    QTest::newRow("SetRecordStartTime") << ""
                                        << "StbPVR.SetRecordStartTime(1, new Date(Date.UTC(2024, 0, 1, 10)))"
                                        << "StbPVR.SetRecordStartTime(1, 1704103200)"
                                        << QStringList{"KVL_SetRecordStartTime(1, 1704103200) = 0"} << "0";
    QTest::newRow("SetRecordStartTime unknown id")
        << ""
        << "StbPVR.SetRecordStartTime(-5, new Date(0))"
        << "StbPVR.SetRecordStartTime(-5, 0)" << QStringList{"KVL_SetRecordStartTime(-5, 0) = -127"} << "-127";
    QTest::newRow("SetRecordDuration") << ""
                                       << "StbPVR.SetRecordDuration(1, 120)"
                                       << "StbPVR.SetRecordDuration(1, 120)"
                                       << QStringList{"KVL_SetRecordDuration(1, 120) = 0"} << "0";
    // A known id with a bad value gives -1, unlike the -127 of an unknown id; the page can tell
    // the two apart.
    QTest::newRow("SetRecordDuration refused")
        << ""
        << "StbPVR.SetRecordDuration(1, -3)"
        << "StbPVR.SetRecordDuration(1, -3)" << QStringList{"KVL_SetRecordDuration(1, -3) = -1"} << "-1";
    QTest::newRow("SetRecordFilename") << ""
                                       << "StbPVR.SetRecordFilename(2, 'late%1.ts')"
                                       << "StbPVR.SetRecordFilename(2, late%1.ts)"
                                       << QStringList{R"(KVL_SetRecordFilename(2, "late%1.ts") = 0)"} << "0";
    QTest::newRow("SetRecordFilename unknown id")
        << ""
        << "StbPVR.SetRecordFilename(3, 'x.ts')"
        << "StbPVR.SetRecordFilename(3, x.ts)" << QStringList{R"(KVL_SetRecordFilename(3, "x.ts") = -127)"} << "-127";
    QTest::newRow("SetRecordUrl") << ""
                                  << "StbPVR.SetRecordUrl(1, 'rtsp://cam/1')"
                                  << "StbPVR.SetRecordUrl(1, rtsp://cam/1)"
                                  << QStringList{R"(KVL_SetRecordUrl(1, "rtsp://cam/1") = 0)"} << "0";
    // Recording 1 exists and the address is good, so the -9 can only come from the forced result.
    // It shows that the slot passes on a code it has no special case for.
    QTest::newRow("SetRecordUrl forced failure")
        << "KVL_SetRecordUrl=-9"
        << "StbPVR.SetRecordUrl(1, 'rtsp://cam/1')"
        << "StbPVR.SetRecordUrl(1, rtsp://cam/1)" << QStringList{R"(KVL_SetRecordUrl(1, "rtsp://cam/1") = -9)"} << "-9";
    QTest::newRow("GetRecordFilename") << ""
                                       << "StbPVR.GetRecordFilename(2)"
                                       << "StbPVR.GetRecordFilename(2)"
                                       << QStringList{R"(KVL_GetRecordFilename(2) = "film.ts")"} << R"("film.ts")";
    // The library answers an unknown id with a null pointer, and the page gets an empty string for
    // it, not null or undefined.
    QTest::newRow("GetRecordFilename null pointer")
        << ""
        << "StbPVR.GetRecordFilename(42)"
        << "StbPVR.GetRecordFilename(42)" << QStringList{"KVL_GetRecordFilename(42) = null"} << R"("")";
    QTest::newRow("CleanUpRecords") << ""
                                    << "StbPVR.CleanUpRecords()"
                                    << "StbPVR.CleanUpRecords()" << QStringList{"KVL_CleanUpRecords() = 0"}
                                    << "undefined";
    // The slot returns void, so the page sees undefined whatever the library says. The -4 shows in
    // the journal alone.
    QTest::newRow("CleanUpRecords failure is not passed on")
        << "KVL_CleanUpRecords=-4"
        << "StbPVR.CleanUpRecords()"
        << "StbPVR.CleanUpRecords()" << QStringList{"KVL_CleanUpRecords() = -4"} << "undefined";
    QTest::newRow("DeleteRecord") << ""
                                  << "StbPVR.DeleteRecord(1)"
                                  << "StbPVR.DeleteRecord(1)" << QStringList{"KVL_DeleteRecord(1) = 0"} << "0";
    QTest::newRow("DeleteRecord unknown id")
        << ""
        << "StbPVR.DeleteRecord(7)"
        << "StbPVR.DeleteRecord(7)" << QStringList{"KVL_DeleteRecord(7) = -127"} << "-127";
    // Asks for the length only, which keeps the result short; recordsList checks the contents. The
    // two & in the call stand for the pointer and count the library fills in.
    QTest::newRow("GetRecordsList") << ""
                                    << "StbPVR.GetRecordsList().length"
                                    << "StbPVR.GetRecordsList()" << QStringList{"KVL_GetRecordsList(&, &) = 0"} << "2";
}

// Runs one expression in the page and checks all three traces of it. Everything that prepares the
// box happens before the journal is cleared, so the journal holds just the calls the expression
// made.
void StbPvrTest::slotCalls()
{
    QFETCH(QString, forced);
    QFETCH(QString, expression);
    QFETCH(QString, trace);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);

    loadTwoRecordings();
    if (!forced.isEmpty()) {
        // "KVL_SetRecordUrl=-9" splits into the function name and -9, the result the emulated
        // function is to give.
        const QStringList parts = forced.split('=');
        QVERIFY(kvlemu::forceResult(parts[0].toStdString(), parts[1].toInt()));
    }
    kvlemu::clearJournal();
    JsApiTracer::setEnabled(true);
    // An expected message that does not arrive fails the test, so this line checks the trace text
    // as well as keeping it out of the output.
    QTest::ignoreMessage(QtDebugMsg, traceLine(trace));
    // AddRecord alone also writes its start time as a QDateTime. The pattern accepts any value
    // here; the exact texts are checked in tst_stbpvrtime.cpp.
    if (expression.startsWith("StbPVR.AddRecord"))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QDateTime\\("));

    QCOMPARE(page_->json(expression), result);
    QCOMPARE(journal(), calls);
}

// The first rows cover each slot that takes an id, the rest show what becomes of page values that
// are not plain small integers. The number in the journal is the id after conversion.
void StbPvrTest::idArguments_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("call");

    // Every id parameter takes a page number.
    QTest::newRow("GetRecordStatus") << "StbPVR.GetRecordStatus(1)"
                                     << "KVL_GetRecordStatus(1) = 0";
    QTest::newRow("SetRecordStartTime") << "StbPVR.SetRecordStartTime(1, new Date(0))"
                                        << "KVL_SetRecordStartTime(1, 0) = 0";
    QTest::newRow("SetRecordDuration") << "StbPVR.SetRecordDuration(1, 5)"
                                       << "KVL_SetRecordDuration(1, 5) = 0";
    QTest::newRow("SetRecordFilename") << "StbPVR.SetRecordFilename(1, 'a')"
                                       << R"(KVL_SetRecordFilename(1, "a") = 0)";
    QTest::newRow("SetRecordUrl") << "StbPVR.SetRecordUrl(1, 'b')"
                                  << R"(KVL_SetRecordUrl(1, "b") = 0)";
    QTest::newRow("GetRecordFilename") << "StbPVR.GetRecordFilename(1)"
                                       << R"(KVL_GetRecordFilename(1) = "news.ts")";
    QTest::newRow("DeleteRecord") << "StbPVR.DeleteRecord(1)"
                                  << "KVL_DeleteRecord(1) = 0";

    // The bridge's coercions of other page values into an int.
    QTest::newRow("numeric text") << "StbPVR.GetRecordStatus('2')"
                                  << "KVL_GetRecordStatus(2) = 2";
    // 1.6 arrives as 2 and finds the second recording; cutting off the fraction would have asked
    // for recording 1 and given 0.
    QTest::newRow("fraction rounds") << "StbPVR.GetRecordStatus(1.6)"
                                     << "KVL_GetRecordStatus(2) = 2";
    // A negative id is passed on unchanged. The -127 is the library's answer for an unknown id,
    // not a converted argument.
    QTest::newRow("negative") << "StbPVR.GetRecordStatus(-128)"
                              << "KVL_GetRecordStatus(-128) = -127";
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1 and the page gets the status of the first
    // recording.
    QTest::newRow("beyond 32 bits wraps") << "StbPVR.GetRecordStatus(4294967297)"
                                          << "KVL_GetRecordStatus(1) = 0";
    QTest::newRow("largest id") << "StbPVR.DeleteRecord(2147483647)"
                                << "KVL_DeleteRecord(2147483647) = -127";
    QTest::newRow("boolean") << "StbPVR.DeleteRecord(true)"
                             << "KVL_DeleteRecord(1) = 0";
}

void StbPvrTest::idArguments()
{
    QFETCH(QString, expression);
    QFETCH(QString, call);

    loadTwoRecordings();
    kvlemu::clearJournal();
    const QString result = page_->json(expression);
    // A value the bridge refuses would leave the journal empty. Testing for the exception first
    // puts its text into the failure message.
    QVERIFY2(!result.startsWith("thrown"), qPrintable(result));
    QCOMPARE(journal(), QStringList{call});
}

// In the first row é leaves as the bytes c3 a9 and comes back as the two characters with those
// codes. Its expected text is split after \x9f because the b and a of "ball" are hex digits and
// would otherwise be read as part of that escape.
void StbPvrTest::textArguments_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("file"); // recording 1's file name as the page reads it back

    // Out as UTF-8; back byte by byte, each byte one character.
    QTest::newRow("non-ASCII file name") << "StbPVR.SetRecordFilename(1, 'Fu\\u00dfball \\u00e9t\\u00e9.ts')"
                                         << QString::fromUtf8(R"(KVL_SetRecordFilename(1, "Fußball été.ts") = 0)")
                                         << QString::fromLatin1("Fu\xc3\x9f"
                                                                "ball \xc3\xa9t\xc3\xa9.ts");
    // The page writes the character as a surrogate pair. It must leave as one four-byte UTF-8
    // sequence, f0 9f 93 ba, and not as two separately encoded halves; read back it is four
    // characters.
    QTest::newRow("character beyond 16 bits")
        << "StbPVR.SetRecordFilename(1, '\\ud83d\\udcfa.ts')"
        << QString::fromUtf8(R"(KVL_SetRecordFilename(1, "📺.ts") = 0)") << QString::fromLatin1("\xf0\x9f\x93\xba.ts");
    // The library refuses the empty name with -1, so recording 1 keeps the name it was loaded
    // with.
    QTest::newRow("null is empty text") << "StbPVR.SetRecordFilename(1, null)"
                                        << R"(KVL_SetRecordFilename(1, "") = -1)"
                                        << "news.ts";
    QTest::newRow("number as text") << "StbPVR.SetRecordFilename(1, 12.5)"
                                    << R"(KVL_SetRecordFilename(1, "12.5") = 0)"
                                    << "12.5";
    // The raw string leaves both backslashes for the page script, which reads them as one. The
    // journal then escapes the quote and the backslash again, so three spellings of one name
    // appear here.
    QTest::newRow("quotes and backslashes") << R"(StbPVR.SetRecordFilename(1, 'a"b\\c.ts'))"
                                            << R"(KVL_SetRecordFilename(1, "a\"b\\c.ts") = 0)"
                                            << R"(a"b\c.ts)";
}

void StbPvrTest::textArguments()
{
    QFETCH(QString, expression);
    QFETCH(QString, call);
    QFETCH(QString, file);

    loadTwoRecordings();
    kvlemu::clearJournal();
    page_->json(expression);
    // The journal is compared before the two reads below, which add native calls of their own.
    QCOMPARE(journal(), QStringList{call});
    QCOMPARE(page_->value("StbPVR.GetRecordsList()[0].file").toString(), file);
    // The name reaches the page by two native calls, the list and the single lookup, and both must
    // decode its bytes alike.
    QCOMPARE(page_->value("StbPVR.GetRecordFilename(1)").toString(), file);
}

void StbPvrTest::recordsList_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("list");

    // The record holds 128 bytes for the address and 256 for the file name. 6 + 121 = 127 and 252
    // + 3 = 255 characters are therefore the longest texts that still leave room for the closing
    // NUL.
    const QString addr127 = "udp://" + QString(121, 'a');
    const QString file255 = QString(252, 'f') + ".ts";
    QTest::newRow("none") << R"({"recordings": []})"
                          << "[]";
    // Id 9 comes before id 4, so a list sorted by id would fail. The second record shows that
    // empty texts, a start of 0 and a negative state are passed on as ordinary values.
    QTest::newRow("several, in the library's order")
        << fixture("several-recordings.json")
        << R"([{"addr":"udp://239.1.1.1:1234","duration":3600,"file":"news.ts","id":9,)"
           R"("start":"2023-11-14T22:13:20.000Z","state":1},)"
           R"({"addr":"","duration":0,"file":"","id":4,"start":"1970-01-01T00:00:00.000Z","state":-3}])";
    // The start is the largest unsigned 32-bit number. Read as signed it would be -1 and give a
    // date in 1969 instead of 2106.
    QTest::newRow("longest texts and the last start second")
        << QString(R"({"recordings": [{"id": 2147483647, "addr": "%1", "duration": 2147483647, )"
                   R"("file": "%2", "start": 4294967295, "state": 2147483647}]})")
               .arg(addr127, file255)
        << QString(R"([{"addr":"%1","duration":2147483647,"file":"%2","id":2147483647,)"
                   R"("start":"2106-02-07T06:28:15.000Z","state":2147483647}])")
               .arg(addr127, file255);
}

void StbPvrTest::recordsList()
{
    QFETCH(QString, device);
    QFETCH(QString, list);

    loadDevice(device);
    kvlemu::clearJournal();
    // JSON writes a Date as its ISO text, so this comparison would also accept a plain string in
    // "start". That is why the list is fetched again below and its types tested in the page.
    QCOMPARE(page_->json("StbPVR.GetRecordsList()"), list);
    QCOMPARE(journal(), QStringList{"KVL_GetRecordsList(&, &) = 0"});
    // "start" is a Date; every record has exactly the six keys.
    QCOMPARE(page_->json("StbPVR.GetRecordsList().every(function(r) {"
                         " return r.start instanceof Date"
                         " && Object.keys(r).join() == 'addr,duration,file,id,start,state'; })"),
             QString("true"));
}

void StbPvrTest::failedRecordsList_data()
{
    QTest::addColumn<bool>("allocationLeft");
    QTest::newRow("pointer and count left as they were") << false;
    // Left unreleased, it is a leak the leak checker reports.
    QTest::newRow("an allocation left by the failure") << true;
}

void StbPvrTest::failedRecordsList()
{
    QFETCH(bool, allocationLeft);
    // The box holds a recording, so the empty list expected below comes from the failed call and
    // not from an empty box.
    loadDevice(R"({"recordings": [{"id": 1, "addr": "udp://239.1.1.1:1234", "duration": 60,
                   "file": "a.ts", "start": 1700000000, "state": 0}]})");
    QVERIFY(kvlemu::forceResult("KVL_GetRecordsList", -1));
    kvlemu::leavePointersOnFailure(allocationLeft);
    kvlemu::clearJournal();
    QCOMPARE(page_->json("StbPVR.GetRecordsList()"), QString("[]"));
    QCOMPARE(journal(), QStringList{"KVL_GetRecordsList(&, &) = -1"});
}

// Fills both text fields to the last byte, so a reader that looks for a NUL would run on into the
// numbers. The reader has to stop at the field size: 128 and 256 characters.
void StbPvrTest::recordFieldsWithoutNul()
{
    KVL_RecordInfo record = {};
    record.id = 5;
    memset(record.addr, 'a', sizeof record.addr);
    record.duration = 0x41414141; // "AAAA" if the address were read on
    memset(record.file, 'f', sizeof record.file);
    // The four bytes are "FFFF", which would show up in capitals behind the small f's. As a time
    // they are 1179010630 seconds, the 2007 date expected below.
    record.start = 0x46464646;
    record.state = 1;
    kvlemu::putRecording(record);

    const QString list = page_->json("StbPVR.GetRecordsList()");
    QCOMPARE(list,
             QString(R"([{"addr":"%1","duration":1094795585,"file":"%2","id":5,)"
                     R"("start":"2007-05-12T22:57:10.000Z","state":1}])")
                 .arg(QString(128, 'a'), QString(256, 'f')));
    // The single lookup has the same limit to keep as the list, so the full-length name is read
    // this way too.
    QCOMPARE(page_->json("StbPVR.GetRecordFilename(5)"), "\"" + QString(256, 'f') + "\"");
}

// Plays a whole session in one script, with the recordings listed between the steps: two, then two
// with the first one changed, then one, then none. The times are seconds since 1970, for example
// 1704067200 for the start of 2024 in UTC.
void StbPvrTest::pageManagesRecordings()
{
    const QString script = fixture("roundtrip.js");
    QVERIFY(!script.isEmpty());
    // These lines come although this test never switches the tracer on: AddRecord writes its start
    // time independently of it.
    QTest::ignoreMessage(QtDebugMsg, "QDateTime(2024-01-01 00:00:00.000 UTC Qt::UTC)");
    QTest::ignoreMessage(QtDebugMsg, "QDateTime(2024-01-02 00:00:00.000 UTC Qt::UTC)");
    QCOMPARE(
        page_->json(script),
        QString(R"([["1 udp://239.0.0.1:1234 one.ts 1704067200 60 0","2 udp://239.0.0.2:1234 two.ts 1704153600 90 0"],)"
                R"([0,0,0,0],)"
                R"(["1 rtsp://cam/1 uno.ts 1709294400 30 0","2 udp://239.0.0.2:1234 two.ts 1704153600 90 0"],)"
                R"(0,-127,)"
                R"(["1 rtsp://cam/1 uno.ts 1709294400 30 0"],)"
                R"([]])"));
    // Looks at the emulated box itself, so the final empty list is not just what the page was
    // told.
    QVERIFY(kvlemu::state().recordings.empty());
}

void StbPvrTest::callbackFollowsTheObject()
{
    // init() made the object after the reset.
    QCOMPARE(journal(), QStringList{"KVL_SetRecordsSharedCallback(fn) = 0"});
    QVERIFY(kvlemu::state().recordsCallbackSet);
    // A further call to instance() returns the existing object; a second one would have registered
    // the callback again.
    QCOMPARE(StbPVR::instance(), StbPVR::_inst);

    kvlemu::clearJournal();
    page_.reset();
    delete StbPVR::_inst;
    QCOMPARE(StbPVR::_inst, nullptr);
    QCOMPARE(journal(), QStringList{"KVL_CleanRecordsSharedCallback() = 0"});
    QVERIFY(!kvlemu::state().recordsCallbackSet);

    // The box is told to report although no callback is registered any more. Nothing may reach the
    // notifier, which outlives the StbPVR object.
    QSignalSpy events(EventNotifier::instance(), &EventNotifier::eventOccured);
    kvlemu::fireRecordsCallback(3);
    // Zero events means something only after both possible delays are over: work on the library's
    // thread, then events queued for this one.
    kvlemu::waitIdle();
    QCoreApplication::processEvents();
    QCOMPARE(events.count(), 0);
}

void StbPvrTest::eventsLeaveTheLibraryThread()
{
    // The receiver is declared after the two variables the lambdas write to, so it is destroyed
    // first and its connections end while they still exist.
    QThread* emittedOn = nullptr;
    QList<QList<int>> delivered;
    QObject receiver;
    connect(
        EventNotifier::instance(), &EventNotifier::eventOccured, &receiver,
        [&](int, int) { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
    connect(
        EventNotifier::instance(), &EventNotifier::eventOccured, &receiver,
        [&](int value, int type) {
            // A failed QCOMPARE returns from the lambda only. The event is then not appended, and
            // the wait for four events below fails as well.
            QCOMPARE(QThread::currentThread(), qApp->thread());
            delivered.append({value, type});
        },
        Qt::QueuedConnection);

    for (int value : {7, -128, 0, 2147483647})
        kvlemu::fireRecordsCallback(value);
    // The direct lambda writes emittedOn on the library's thread, so it is read only once that
    // thread is idle.
    kvlemu::waitIdle();
    QVERIFY(emittedOn);
    QVERIFY(emittedOn != qApp->thread());
    // The queued lambda needs this thread's event loop, which QTRY_COMPARE keeps running until all
    // four have arrived or time runs out. The order and the extreme values must survive the change
    // of thread.
    QTRY_COMPARE(delivered.size(), 4);
    QCOMPARE(delivered, (QList<QList<int>>{{7, 139}, {-128, 139}, {0, 139}, {2147483647, 139}}));
}

void StbPvrTest::stateChangeReachesNotifier()
{
    loadTwoRecordings();
    // Made before the callback is fired, since a spy records only what is emitted after it exists.
    QSignalSpy events(EventNotifier::instance(), &EventNotifier::eventOccured);
    // The emulated recorder starts recording 1 and reports it.
    QVERIFY(kvlemu::setRecordingState(1, 1));
    kvlemu::fireRecordsCallback(1);
    // The spy takes the signal on the library's thread: read it once that thread is idle.
    kvlemu::waitIdle();
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0), (QList<QVariant>{1, 139}));
    // The event brings the reported value and the type, but no state. The page has to ask for
    // that, and both ways of asking must show the new one.
    QCOMPARE(page_->json("[StbPVR.GetRecordStatus(1), StbPVR.GetRecordsList()[0].state]"), QString("[1,1]"));
}

QTEST_MAIN(StbPvrTest)
#include "tst_stbpvr.moc"

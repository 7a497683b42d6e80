// The call journal: one exact line per call into the library, in call order,
// in memory and in the journal file before the call returns.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>

using Calls = std::function<void()>;
// Lets the data rows carry the calls to run as a QVariant column.
Q_DECLARE_METATYPE(Calls)

namespace {

// Does nothing, as the journal tests need just a non-null function pointer to register.
void handler(int)
{}

// Converts from UTF-8, so text outside ASCII, such as the é in one of the rows, compares as
// characters and not as bytes.
QStringList journalLines()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

} // namespace

class StbApiJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lines_data();
    void lines();
    void journalFileIsWrittenBeforeTheCallReturns();
    void clearJournalKeepsTheDevice();
    void numberResultsAreTheDeclaredOnes_data();
    void numberResultsAreTheDeclaredOnes();
    void forceableFunctionsAreDocumented();
};

// Each row compares the whole journal and expects ids counted from 1, so both must start afresh.
void StbApiJournalTest::init()
{
    kvlemu::reset();
}

// Each row pairs some calls with the complete journal they must leave. A line is the name, the
// arguments in brackets and the result. Input records are written out as JSON, output pointers as
// & whatever the call stores there, and null pointers as null.
void StbApiJournalTest::lines_data()
{
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no arguments") << Calls([] { KVL_GetPlayersCount(); }) << QStringList{"KVL_GetPlayersCount() = 0"};
    QTest::newRow("resolution record") << Calls([] {
        const KVL_Resolution r = {1280, 720};
        KVL_SetResolution(&r);
    }) << QStringList{R"(KVL_SetResolution({"width":1280,"height":720}) = 0)"};
    // A refused call is journaled too, with its error result.
    QTest::newRow("null record") << Calls([] { KVL_SetResolution(nullptr); })
                                 << QStringList{"KVL_SetResolution(null) = -1"};
    QTest::newRow("rectangle and out-rectangle")
        << Calls([] {
               const KVL_Rect in = {10, -20, 720, 576};
               KVL_Rect out;
               KVL_SetGraphicsViewport(&in);
               KVL_GetGraphicsViewport(&out);
               KVL_GetGraphicsViewport(nullptr);
           })
        << QStringList{R"(KVL_SetGraphicsViewport({"x":10,"y":-20,"width":720,"height":576}) = 0)",
                       "KVL_GetGraphicsViewport(&) = 0", "KVL_GetGraphicsViewport(null) = -1"};
    QTest::newRow("unsigned argument") << Calls([] {
        KVL_SetGraphicsAlphaLevel(255u);
        // The largest 32-bit unsigned value; written through a signed int it would read -1. The
        // call is refused, yet its argument appears unchanged.
        KVL_SetGraphicsAlphaLevel(4294967295u);
    }) << QStringList{"KVL_SetGraphicsAlphaLevel(255) = 0", "KVL_SetGraphicsAlphaLevel(4294967295) = -1"};
    QTest::newRow("chroma key by value") << Calls([] {
        KVL_SetChromaKey(KVL_ChromaKey{18, 52, 86, 255});
        KVL_ChromaKey key;
        KVL_GetChromaKey(&key);
    }) << QStringList{R"(KVL_SetChromaKey({"r":18,"g":52,"b":86,"a":255}) = 0)", "KVL_GetChromaKey(&) = 0"};
    QTest::newRow("array with count") << Calls([] {
        // The count tells how many elements to write: {2, 0} with 2 gives [2,0], 2.
        const int order[] = {2, 0};
        KVL_SetOrder(order, 2);
        // A null array with count 0 is accepted and returns 0, unlike the null record above, which
        // returns -1.
        KVL_SetOrder(nullptr, 0);
        int* out = nullptr;
        int count = 0;
        KVL_GetOrder(&out, &count);
        // The array handed out belongs to the caller and is released with free. It starts as null,
        // so free is harmless even if nothing was stored.
        std::free(out);
    }) << QStringList{"KVL_SetOrder([2,0], 2) = 0", "KVL_SetOrder(null, 0) = 0", "KVL_GetOrder(&, &) = 0"};
    QTest::newRow("play file") << Calls([] {
        const KVL_ID id = KVL_CreatePlayer();
        // Empty text is written as "", which keeps it apart from a null pointer, written as null.
        KVL_PlayFile(id, "/mnt/stb/usb0/film.mkv", 0, 0, 25, "", -1, -1, -1);
    })
                               << QStringList{
                                      "KVL_CreatePlayer() = 1",
                                      R"(KVL_PlayFile(1, "/mnt/stb/usb0/film.mkv", 0, 0, 25, "", -1, -1, -1) = 0)"};
    QTest::newRow("64-bit integers and doubles")
        << Calls([] {
               const KVL_ID id = KVL_CreatePlayer();
               // 4294967296000 does not fit 32 bits, and 9007199254740993 is 2^53 + 1, which a
               // double cannot hold: passing through one would give ...992. The duration and frame
               // rate given here come back from the two getters below.
               KVL_PlayMagnet(id, "magnet:?xt=urn:btih:ab", "Film", 4294967296000LL, -1, 9007199254740993LL, 23.976, -1,
                              -1, -1);
               KVL_GetDuration(id);
               KVL_GetFps(id);
           })
        << QStringList{
               "KVL_CreatePlayer() = 1",
               R"(KVL_PlayMagnet(1, "magnet:?xt=urn:btih:ab", "Film", 4294967296000, -1, 9007199254740993, 23.976, -1, -1, -1) = 0)",
               "KVL_GetDuration(1) = 9007199254740993", "KVL_GetFps(1) = 23.976"};
    // A double is written with the fewest digits that read back as the same value: 0.1 stays 0.1,
    // while 0.1 + 0.2 is a different double from 0.3 and needs its long form.
    QTest::newRow("shortest doubles") << Calls([] {
        const KVL_ID id = KVL_CreatePlayer();
        KVL_SetZoom(id, 1.5);
        KVL_SetZoom(id, 0.1);
        KVL_GetZoom(id);
        // The exponent has at least two digits, so this reads 1e-07.
        KVL_SetZoom(id, 1e-7);
        KVL_SetZoom(id, 0.1 + 0.2); // needs all 17 digits to read back
        // No player 99 exists; the error result of this double function is written without a
        // decimal point.
        KVL_GetZoom(99);
    }) << QStringList{"KVL_CreatePlayer() = 1", "KVL_SetZoom(1, 1.5) = 0",   "KVL_SetZoom(1, 0.1) = 0",
                      "KVL_GetZoom(1) = 0.1",   "KVL_SetZoom(1, 1e-07) = 0", "KVL_SetZoom(1, 0.30000000000000004) = 0",
                      "KVL_GetZoom(99) = -127"};
    QTest::newRow("text escaped as JSON") << Calls([] { KVL_UpgradeFirmware("http://h/\"q\"\\b\n\t\x01/\xc3\xa9"); })
                                          << QStringList{R"(KVL_UpgradeFirmware("http://h/\"q\"\\b\n\t\u0001/é") = 0)"};
    QTest::newRow("null text") << Calls([] { KVL_UpgradeFirmware(nullptr); })
                               << QStringList{"KVL_UpgradeFirmware(null) = -1"};
    QTest::newRow("callbacks and callback results")
        << Calls([] {
               // A handler is written as fn, not as its address, which could differ from run to
               // run and make an exact line impossible.
               KVL_RegisterEventHandler(-128, 137, handler);
               KVL_GetEventHandler(-128, 137);
               KVL_DeleteEventHandler(-128, 137);
               KVL_GetEventHandler(-128, 137);
               // Registering null is refused with -1; removing a handler has its own call.
               KVL_RegisterEventHandler(-128, 144, nullptr);
           })
        << QStringList{"KVL_RegisterEventHandler(-128, 137, fn) = 0", "KVL_GetEventHandler(-128, 137) = fn",
                       "KVL_DeleteEventHandler(-128, 137) = 0", "KVL_GetEventHandler(-128, 137) = null",
                       "KVL_RegisterEventHandler(-128, 144, null) = -1"};
    QTest::newRow("text results and unsigned start")
        << Calls([] {
               // The start is unsigned and must not turn into -1. The first record gets id 1,
               // which the next call uses; id 9 is unknown and gives null.
               KVL_AddRecord("udp://239.1.1.1:1234", "news.ts", 4294967295u, 3600);
               KVL_GetRecordFilename(1);
               KVL_GetRecordFilename(9);
           })
        << QStringList{R"(KVL_AddRecord("udp://239.1.1.1:1234", "news.ts", 4294967295, 3600) = 1)",
                       R"(KVL_GetRecordFilename(1) = "news.ts")", "KVL_GetRecordFilename(9) = null"};
    // The model text and the track array are allocated for the caller, who frees them; the event
    // and the value buffer are the caller's own storage. All of them appear as &.
    QTest::newRow("out-parameters") << Calls([] {
        char* model = nullptr;
        KVL_GetDeviceModel(&model);
        std::free(model);
        KVL_GetDeviceModel(nullptr);
        const KVL_ID id = KVL_CreatePlayer();
        KVL_TrackInfo* tracks = nullptr;
        int count = 0;
        KVL_GetAudioTrackList(id, &tracks, &count);
        std::free(tracks);
        KVL_MulticastEvent event;
        KVL_GetLastMulticastEvent(id, &event);
        char value[KVL_BOOT_PARAM_VALUE_SIZE];
        KVL_SetBootParamValue("hdmi_config", "auto");
        KVL_GetBootParamValue("hdmi_config", value);
    })
                                    << QStringList{"KVL_GetDeviceModel(&) = 0",
                                                   "KVL_GetDeviceModel(null) = -1",
                                                   "KVL_CreatePlayer() = 1",
                                                   "KVL_GetAudioTrackList(1, &, &) = 0",
                                                   "KVL_GetLastMulticastEvent(1, &) = 0",
                                                   R"(KVL_SetBootParamValue("hdmi_config", "auto") = 0)",
                                                   R"(KVL_GetBootParamValue("hdmi_config", &) = 0)"};
    QTest::newRow("forced result") << Calls([] {
        // Forcing a result adds no line of its own; just the call that follows does, with the
        // forced number.
        kvlemu::forceResult("KVL_GetHdmiState", -3);
        KVL_GetHdmiState();
    }) << QStringList{"KVL_GetHdmiState() = -3"};
    QTest::newRow("host line in call order") << Calls([] {
        KVL_SyncBootParams();
        // The host's text goes in as given, with no result appended, between the library calls
        // around it.
        kvlemu::journalLine("system(\"reboot\")");
        KVL_IsOutportsEnabled();
    }) << QStringList{"KVL_SyncBootParams() = 0", "system(\"reboot\")", "KVL_IsOutportsEnabled() = 1"};
}

void StbApiJournalTest::lines()
{
    QFETCH(Calls, calls);
    QFETCH(QStringList, expected);
    calls();
    // Compares the entire list, so a missing, extra or misplaced line fails the row.
    QCOMPARE(journalLines(), expected);
}

void StbApiJournalTest::journalFileIsWrittenBeforeTheCallReturns()
{
    // Removed with its contents when the test ends; the file object is declared later and so is
    // closed before that.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("journal.txt");
    QVERIFY(kvlemu::setJournalFile(path.toStdString()));
    KVL_SetCurrentLayout(2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Nothing is flushed or closed between the call and this read, so the line must already be in
    // the file when the call returns.
    QCOMPARE(file.readAll(), QByteArray("KVL_SetCurrentLayout(2) = 0\n"));
    KVL_SwitchToNextLayout();
    // The same QFile goes on from where the last read ended, so just the newly added line comes
    // back. The layout moves from 2 to 3, which is also the call's result.
    QCOMPARE(file.readAll(), QByteArray("KVL_SwitchToNextLayout() = 3\n"));

    // Ends writing to the file: the next call adds nothing there but still reaches the journal in
    // memory, which makes three lines there.
    QVERIFY(kvlemu::setJournalFile(std::string()));
    KVL_GetCurrentLayout();
    QCOMPARE(file.readAll(), QByteArray());
    QCOMPARE(journalLines().size(), 3);
    // The directory does not exist, so the file cannot be created and the call must report false.
    QVERIFY(!kvlemu::setJournalFile(dir.filePath("missing/journal.txt").toStdString()));
}

void StbApiJournalTest::clearJournalKeepsTheDevice()
{
    KVL_SetCurrentLayout(1);
    kvlemu::clearJournal();
    QVERIFY(journalLines().isEmpty());
    // The layout set before the clearing is still 1, so clearing drops the lines without resetting
    // the device as reset would.
    QCOMPARE(kvlemu::state().layout, 1);
}

namespace {

// The functions the header declares, each with its declared result type.
QMap<QString, QString> declaredFunctions()
{
    // The path is set by the build. An unreadable header gives an empty map, which both callers
    // catch by requiring more than 80 functions.
    QFile header(QStringLiteral(KORVEL_STBAPI_HEADER));
    if (!header.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Matches declarations starting in the first column with type and name on one line; indented
    // lines and preprocessor lines are passed over. The type is matched lazily up to the KVL_ name
    // before the bracket, so "KVL_ID KVL_Name(" gives KVL_ID and KVL_Name, although the type has
    // the same prefix.
    static const QRegularExpression declaration(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_ ]*?[ *]*)\\b(KVL_[A-Za-z0-9_]+)\\s*\\("),
        QRegularExpression::MultilineOption);
    QMap<QString, QString> functions;
    auto matches = declaration.globalMatch(QString::fromUtf8(header.readAll()));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Trims and collapses spaces, so alignment in the header does not matter when types are
        // compared.
        const QString result = match.captured(1).simplified();
        // A line such as "typedef void KVL_Name(" fits the pattern as well but declares a type,
        // not a function.
        if (result != QLatin1String("typedef") && !result.startsWith(QLatin1String("typedef ")))
            functions.insert(match.captured(2), result);
    }
    return functions;
}

// Works by exclusion: whatever is not a pointer, void or the handler type counts as a number. A
// new result type of another kind has to be excluded here.
bool isNumber(const QString& result)
{
    return !result.contains(QLatin1Char('*')) && result != QLatin1String("void")
        && result != QLatin1String("KVL_EventCallback");
}

} // namespace

// The library's list of functions with a number result is kept by hand; every function
// the header declares is on it exactly when its declared result is a number (not void,
// no pointer, no handler).
void StbApiJournalTest::numberResultsAreTheDeclaredOnes_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("numberResult");

    const QMap<QString, QString> functions = declaredFunctions();
    // One row per declared function, so a function added to the header is tested without touching
    // this file.
    for (auto it = functions.begin(); it != functions.end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << isNumber(it.value());
    // If the header or the pattern stopped yielding functions, there would be few rows or none and
    // little left to fail; this check fails instead.
    QVERIFY2(functions.size() > 80, "the header's declarations are read: " KORVEL_STBAPI_HEADER);
}

// The device file's "results" take these names; the table for portal authors lists
// them with their result types, and must follow the header.
void StbApiJournalTest::forceableFunctionsAreDocumented()
{
    QFile doc(QStringLiteral(KORVEL_RESULTS_DOC));
    QVERIFY2(doc.open(QIODevice::ReadOnly | QIODevice::Text), KORVEL_RESULTS_DOC);
    // Takes table rows of exactly two cells, the name in backticks and then the type, such as "|
    // `KVL_Name` | int |". Other lines of the document are ignored.
    static const QRegularExpression row(QStringLiteral("^\\| `(KVL_[A-Za-z0-9_]+)` \\| ([^|]+) \\|$"),
                                        QRegularExpression::MultilineOption);
    QMap<QString, QString> documented;
    auto rows = row.globalMatch(QString::fromUtf8(doc.readAll()));
    while (rows.hasNext()) {
        const QRegularExpressionMatch match = rows.next();
        documented.insert(match.captured(1), match.captured(2));
    }
    QMap<QString, QString> forceable;
    const QMap<QString, QString> functions = declaredFunctions();
    for (auto it = functions.begin(); it != functions.end(); ++it) {
        if (isNumber(it.value()))
            forceable.insert(it.key(), it.value());
    }
    // Two empty maps would compare equal below, so a minimum size is required first.
    QVERIFY(forceable.size() > 80);
    // QMap sorts by key, so the order of the table's rows does not matter. With equal names, the
    // two value lists line up function by function.
    QCOMPARE(documented.keys(), forceable.keys());
    // The type must be spelled as in the header, apart from extra spaces there.
    QCOMPARE(documented.values(), forceable.values());
}

void StbApiJournalTest::numberResultsAreTheDeclaredOnes()
{
    QFETCH(QString, function);
    QFETCH(bool, numberResult);
    // forceResult accepts a name only if it is on the library's list, so its return value shows
    // whether that list agrees with the header, both for missing and for surplus functions.
    QCOMPARE(kvlemu::forceResult(function.toStdString(), 0), numberResult);
}

QTEST_GUILESS_MAIN(StbApiJournalTest)
#include "tst_stbapijournal.moc"

// docs/engine.md's table of what the engine runs, row by row, against a page of the real
// plug-in on the emulated box: a row that says "yes" must find the feature, "no" must not.

#include "hostedplugin.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

namespace {

// Function bodies returning true when the engine has the feature. Syntax goes through
// eval, so that a syntax error is an answer, not a page that does not run.
QString syntax(const QString& source, const QString& expected)
{
    // The source is pasted between single quotes, so it must contain none itself, nor a backslash
    // meant for the inner script. The expected value is pasted as script too, which is why strings
    // bring their own quotes: ("2 ** 3", "8") becomes eval('2 ** 3') === 8, while the template
    // literal expects 'a1' with quotes. Both go into one arg() call, so a percent sign in the
    // source is not taken for a placeholder.
    return QStringLiteral("try { return eval(%1) === %2; } catch (e) { return false; }")
        .arg(QLatin1Char('\'') + source + QLatin1Char('\''), expected);
}

// Relies on the style object ignoring a declaration it can't parse: an unknown property or value
// reads back as an empty string. For display and grid, an engine without grid leaves display empty
// and the body returns false.
QString styleAccepts(const QString& property, const QString& value)
{
    return QStringLiteral("var d = document.createElement('div'); d.style.setProperty('%1', '%2');"
                          " return d.style.getPropertyValue('%1') !== '';")
        .arg(property, value);
}

// The keys are the feature cells of the document's table, letter for letter with their backticks,
// because rowsHold() looks probes up by that text. Rewording a cell means changing its key here as
// well. The table is static, so the returned reference stays valid.
const QHash<QString, QString>& probes()
{
    // Each body must return a real boolean, hence the !! before objects such as a canvas context.
    // A plain inline script runs while it is being appended, so the nomodule probe can read its
    // flag right away: an unset flag means the script was left out, and the answer is true. The
    // localStorage probe wants null before the switch and a working store after it; its finally
    // block turns storage off again even if a call throws, so later rows don't inherit it.
    static const QHash<QString, QString> table = {
        {"`let` and `const`", syntax("let a = 1; const b = 2; a + b", "3")},
        {"arrow functions", syntax("(x => x * 2)(2)", "4")},
        {"classes", syntax("new (class { m() { return 1; } })().m()", "1")},
        {"template literals", syntax("`a${1}`", "'a1'")},
        {"destructuring", syntax("var {a, b: [c]} = {a: 1, b: [2]}; a + c", "3")},
        {"spread in calls and arrays", syntax("Math.max(...[1, 3, 2]) + [...[1, 2]].length", "5")},
        {"default parameters", syntax("(function (a = 2) { return a; })()", "2")},
        {"`for ... of`", syntax("var s = 0; for (var x of [1, 2]) s += x; s", "3")},
        {"generators", syntax("(function* () { yield 1; })().next().value", "1")},
        {"`Promise`", "return typeof Promise === 'function' && typeof Promise.resolve(1).then === 'function';"},
        {"`Map`, `Set`, `WeakMap`",
         "return new Map([[1, 2]]).get(1) === 2 && new Set([1, 1]).size === 1 && typeof WeakMap === 'function';"},
        {"`Symbol`", "return typeof Symbol === 'function' && typeof Symbol() === 'symbol';"},
        {"`Object.assign`, `Array.from`, `Array.prototype.find`",
         "return typeof Object.assign === 'function' && typeof Array.from === 'function'"
         " && typeof [].find === 'function';"},
        {"`Array.prototype.includes`", "return typeof [].includes === 'function' && [1, 2].includes(2);"},
        {"exponent operator `**`", syntax("2 ** 3", "8")},
        {"`async` and `await`", syntax("typeof (async function () { await 1; })", "'function'")},
        {"`Object.entries`, `Object.values`",
         "return typeof Object.entries === 'function' && typeof Object.values === 'function';"},
        {"`String.prototype.padStart`", "return typeof ''.padStart === 'function';"},
        {"`Proxy`", "return typeof Proxy === 'function';"},
        {"optional chaining `?.`", syntax("({a: 1})?.a", "1")},
        {"nullish coalescing `??`", syntax("null ?? 1", "1")},
        {"object spread `{...o}`", syntax("({...{a: 1}}).a", "1")},
        {"ES modules (`<script type=\"module\">`)",
         "var s = document.createElement('script'); s.type = 'module'; s.text = 'window.moduleRan = 1;';"
         " document.head.appendChild(s); return window.moduleRan === 1;"},
        {"`nomodule` scripts left out",
         "var s = document.createElement('script'); s.setAttribute('nomodule', '');"
         " s.text = 'window.nomoduleRan = 1;'; document.head.appendChild(s); return window.nomoduleRan !== 1;"},
        {"`fetch`", "return typeof fetch === 'function';"},
        {"`XMLHttpRequest`", "return typeof new XMLHttpRequest().open === 'function';"},
        {"`WebSocket`", "return typeof WebSocket === 'function';"},
        {"`localStorage`, once the page calls `StbDisplay.EnableHtml5LocalStorage(true)`",
         "var before = window.localStorage; StbDisplay.EnableHtml5LocalStorage(true);"
         " try { localStorage.setItem('engineProbe', 'x'); var ok = localStorage.getItem('engineProbe') === 'x';"
         " localStorage.removeItem('engineProbe'); return before === null && ok; }"
         " finally { StbDisplay.EnableHtml5LocalStorage(false); }"},
        {"`requestAnimationFrame`", "return typeof requestAnimationFrame === 'function';"},
        {"`MutationObserver`", "return typeof MutationObserver === 'function';"},
        {"`IntersectionObserver`", "return typeof IntersectionObserver !== 'undefined';"},
        {"custom elements",
         "return typeof customElements !== 'undefined' || typeof document.registerElement === 'function';"},
        {"shadow DOM",
         "return typeof Element.prototype.attachShadow === 'function'"
         " || typeof Element.prototype.createShadowRoot === 'function';"},
        {"`URL`", "return typeof URL === 'function' && new URL('http://a/b?c').pathname === '/b';"},
        {"`URLSearchParams`", "return typeof URLSearchParams !== 'undefined';"},
        {"`TextEncoder`", "return typeof TextEncoder !== 'undefined';"},
        {"`Intl`", "return typeof Intl === 'object' && typeof Intl.NumberFormat === 'function';"},
        {"web workers", "return typeof Worker === 'function';"},
        {"IndexedDB", "return !!window.indexedDB;"},
        {"WebAssembly", "return typeof WebAssembly === 'object';"},
        {"service workers", "return 'serviceWorker' in navigator;"},
        {"flexbox (`display: flex`)", styleAccepts("display", "flex")},
        {"grid (`display: grid`)", styleAccepts("display", "grid")},
        {"custom properties (`--name`)", styleAccepts("--name", "1px")},
        {"transforms and transitions",
         "var d = document.createElement('div'); d.style.transform = 'translateX(1px)';"
         " d.style.transition = 'opacity 1s'; return d.style.transform !== '' && d.style.transition !== '';"},
        {"`CSS.supports`", "return typeof CSS !== 'undefined' && CSS.supports('display', 'flex');"},
        {"canvas 2D", "return !!document.createElement('canvas').getContext('2d');"},
        {"WebGL",
         "var c = document.createElement('canvas');"
         " return !!(c.getContext('webgl') || c.getContext('experimental-webgl'));"},
        {"the `<video>` element",
         "return typeof HTMLMediaElement !== 'undefined'"
         " && typeof document.createElement('video').canPlayType === 'function';"},
        {"Media Source Extensions",
         "return typeof MediaSource !== 'undefined' || typeof WebKitMediaSource !== 'undefined';"},
    };
    return table;
}

// One line of the document's table, with its last cell already settled for the CPU this test is
// built for.
struct Row
{
    QString feature;
    bool runs;
};

QList<Row> documentedRows()
{
    QFile doc(QStringLiteral(KORVEL_DOCS_DIR "/engine.md"));
    // An unreadable document gives no rows; everyProbeIsARow() turns that into a failure.
    if (!doc.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Matches a line of three cells and keeps the last two: "| x | `fetch` | no |" gives the
    // feature `fetch` and the answer no. Headings and separator lines drop out because their last
    // cell is none of the three words. So does a row with any other word there, which then shows
    // up as a probe without a row.
    static const QRegularExpression row(QStringLiteral("^\\| [^|]+ \\| (.+) \\| (yes|no|desktop) \\|$"),
                                        QRegularExpression::MultilineOption);
    // "desktop": the desktop's engine has it, the box's build for its MIPS CPU does not.
#ifdef __mips__
    const bool desktop = false;
#else
    const bool desktop = true;
#endif
    QList<Row> rows;
    auto matches = row.globalMatch(QString::fromUtf8(doc.readAll()));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString runs = match.captured(2);
        // A "desktop" row counts as yes in a desktop build and as no in a MIPS build; "no" is
        // false in both.
        rows.append({match.captured(1), runs == QLatin1String("yes") || (desktop && runs == QLatin1String("desktop"))});
    }
    return rows;
}

} // namespace

class EngineFeaturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { plugin_.reset(); }

    void everyProbeIsARow();
    void rowsHold_data();
    void rowsHold();

private:
    // One instance serves all the rows, so whatever a probe leaves behind in the page can be seen
    // by those after it.
    QScopedPointer<HostedPlugin> plugin_;
};

// A failure here makes Qt Test skip the remaining tests, so they can use plugin_ without checking
// it.
void EngineFeaturesTest::initTestCase()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN));
    QVERIFY(plugin_->start());
}

// Compares in both directions: a new row without a probe fails, and so does a probe whose row was
// removed or reworded. Both lists are sorted because a hash returns its keys in no fixed order.
void EngineFeaturesTest::everyProbeIsARow()
{
    QStringList documented;
    for (const Row& row : documentedRows())
        documented << row.feature;
    // Catches a missing file or a changed table layout first, with the document's path as the
    // message instead of a list difference.
    QVERIFY2(documented.size() > 40, KORVEL_DOCS_DIR "/engine.md");
    QStringList probed = probes().keys();
    probed.sort();
    documented.sort();
    QCOMPARE(documented, probed);
}

// The feature is also the row's tag, so a failure names the line of the document that is wrong.
void EngineFeaturesTest::rowsHold_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<bool>("runs");
    for (const Row& row : documentedRows())
        QTest::newRow(qPrintable(row.feature)) << row.feature << row.runs;
}

void EngineFeaturesTest::rowsHold()
{
    QFETCH(QString, feature);
    QFETCH(bool, runs);
    const QString probe = probes().value(feature);
    // value() gives an empty string for an unknown feature; stopping here keeps that from being
    // run as a script.
    QVERIFY2(!probe.isEmpty(), "no probe for this row");
    // The answer is compared as JSON text. A "no" row needs exactly false, so a probe that yields
    // null, undefined or an object fails whichever way the document has it.
    QCOMPARE(plugin_->jsJson(probe), runs ? QStringLiteral("true") : QStringLiteral("false"));
}

QTEST_MAIN(EngineFeaturesTest)
#include "tst_enginefeatures.moc"

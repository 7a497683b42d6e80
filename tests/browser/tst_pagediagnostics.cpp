// What a page says and asks, seen from outside: console messages, uncaught errors and
// dialog texts as debug lines, and dialogs answered with the remote's keys.

#include "browser/korvelstbbrowser.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>

#include <memory>

// Loads small script pages into a browser view and compares what the page logged, or what its
// dialogs returned, with the row's expectation. init() gives each row a new view and a new
// directory, while the message capture is made once in initTestCase() and just cleared between
// rows. Dialogs block the code that opens them, so answerer_ polls for a modal widget from inside
// the dialog's own event loop and sends it keys_. A test therefore has to call answerDialogs()
// before the step that opens a dialog, and cleanup() stops the timer again.
class PageDiagnosticsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void debugLines_data();
    void debugLines();
    void dialogAnswers_data();
    void dialogAnswers();
    void pairsDuringAHandlersDialog();

private:
    // Presses the keys into every dialog that comes up.
    void answerDialogs(const QList<int>& keys);
    // A real page in the test's directory holding the script on its second line.
    QUrl writePage(const QString& script);

    // Has no parent: init() creates it and cleanup() deletes it, so it is null between rows.
    KorvelStbBrowser* view_ = nullptr;
    QTimer answerer_;
    QList<int> keys_;
    QStringList pageLines() const { return messages_->ofCategory(QStringLiteral("korvel.page")); }

    // Replaced in init(), which removes the previous row's directory together with its page.
    QScopedPointer<QTemporaryDir> dir_;
    std::unique_ptr<MessageCapture> messages_; // shown as well
};

void PageDiagnosticsTest::initTestCase()
{
    messages_ = std::make_unique<MessageCapture>(MessageCapture::Forward::Yes);
    // The timer repeats, so a script that opens three dialogs in a row gets the same keys in each
    // of them.
    answerer_.setInterval(20);
    connect(&answerer_, &QTimer::timeout, this, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // All keys go out in one tick, in list order, so the key that closes the dialog has to
        // come last: C then Return types "c" and accepts it. Key_C is the code of 'C' and gets the
        // text "c"; codes from Key_Escape upwards are no characters and get an empty text.
        for (const int key : keys_) {
            // QtTest has no text for Select or Back; given one, it takes them.
            const QString text = key < Qt::Key_Escape ? QString(QChar(key)).toLower() : QString();
            // Looked up again for each key. Typed text has to reach the input field that holds the
            // focus; the dialog itself is the fallback when nothing has it.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), text, Qt::NoModifier);
        }
    });
}

void PageDiagnosticsTest::init()
{
    view_ = new BrowserView;
    // As the plug-in runs it: the engine gives console messages their place only then.
    view_->settings()->setAttribute(QWebSettings::DeveloperExtrasEnabled, true);
    view_->resize(320, 240);
    view_->show();
    // Done after the view is built and shown, so that nothing logged on the way there counts as a
    // line of the page.
    messages_->clear();
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
}

void PageDiagnosticsTest::cleanup()
{
    // Left running, the timer would press this row's keys into the next row's dialogs.
    answerer_.stop();
    delete view_;
    view_ = nullptr;
}

QUrl PageDiagnosticsTest::writePage(const QString& script)
{
    QFile file(dir_->filePath("index.html"));
    if (file.open(QIODevice::WriteOnly))
        file.write("<html><head><title>portal</title></head><body>\n<script>" + script.toUtf8()
                   + " window.loaded = true;</script></body></html>");
    return QUrl::fromLocalFile(file.fileName());
}

void PageDiagnosticsTest::answerDialogs(const QList<int>& keys)
{
    // Replaces the earlier keys instead of adding to them.
    keys_ = keys;
    answerer_.start();
}

void PageDiagnosticsTest::debugLines_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("events"); // native events delivered to the page after it loaded
    // PAGE stands for the address of the written page, known only once the row runs; debugLines()
    // puts it in.
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("console levels, with source and line")
        << "console.log('to log'); console.info('to info'); console.warn('to warn'); console.error('to error');" << 0
        << QStringList{"js console.log: PAGE:2: to log", "js console.info: PAGE:2: to info",
                       "js console.warn: PAGE:2: to warn", "js console.error: PAGE:2: to error"};
    QTest::newRow("thrown from a timer") << "setTimeout(function () { throw new Error('from a timer'); }, 0);" << 0
                                         << QStringList{"js error: PAGE:2: Error: from a timer"};
    // Two events give two equal lines: the handler stays registered after it has thrown, and
    // repeated errors are not merged.
    QTest::newRow("thrown from an event callback")
        << "StbMedia.SetEventCallback(function (v, t) { null.x = t; });" << 2
        << QStringList{"js error: PAGE:2: TypeError: null is not an object (evaluating 'null.x = t')",
                       "js error: PAGE:2: TypeError: null is not an object (evaluating 'null.x = t')"};
    QTest::newRow("an Error from an event callback")
        << "StbMedia.SetEventCallback(function () { throw new Error('portal bug'); });" << 1
        << QStringList{"js error: PAGE:2: Error: portal bug"};
    // The thrown value is the event's second argument, 144, and it is reported without the
    // "Error:" that an Error object brings.
    QTest::newRow("a value thrown from an event callback")
        << "StbMedia.SetEventCallback(function (v, t) { throw t; });" << 1 << QStringList{"js error: PAGE:2: 144"};
    // Dialog lines carry no address or line number, and the prompt's default text is not part of
    // its line.
    QTest::newRow("dialog texts") << "alert('an alert'); confirm('a confirm'); prompt('a prompt', 'default');" << 0
                                  << QStringList{"js alert: an alert", "js confirm: a confirm", "js prompt: a prompt"};
    QTest::newRow("multi-line text stays one message")
        << "console.log('one\\ntwo');" << 0 << QStringList{"js console.log: PAGE:2: one\ntwo"};
}

void PageDiagnosticsTest::debugLines()
{
    QFETCH(QString, script);
    QFETCH(int, events);
    QFETCH(QStringList, lines);

    // Started before the load, because the script may open its dialogs while the page is still
    // loading.
    answerDialogs({Qt::Key_Return});
    const QUrl page = writePage(script);
    view_->load(page);
    QTRY_VERIFY(view_->page()->mainFrame()->evaluateJavaScript("window.loaded === true").toBool());
    // Called directly and after window.loaded, so the script's handler is already registered when
    // the first event comes.
    for (int i = 0; i < events; ++i)
        view_->evaluateEvent(-128, 144);
    lines.replaceInStrings("PAGE", page.toString());
    // Compares the whole list, so a surplus line or another order does not match. The wait is for
    // errors that come later, such as the one thrown from a timer.
    QTRY_COMPARE(pageLines(), lines);
}

void PageDiagnosticsTest::dialogAnswers_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("keys");
    // dialogAnswers() wraps the expression in String(), which turns a cancelled prompt into "null"
    // and an accepted empty one into "", so the two stay apart.
    QTest::addColumn<QString>("answer"); // what the page gets, as a text

    // The comma operator yields its second part once alert() has returned, so "went on" shows that
    // the script resumed.
    QTest::newRow("alert, OK") << "(alert('x'), 'went on')" << QList<int>{Qt::Key_Return} << "went on";
    QTest::newRow("alert, Back") << "(alert('x'), 'went on')" << QList<int>{Qt::Key_Back} << "went on";
    QTest::newRow("confirm, OK") << "confirm('x')" << QList<int>{Qt::Key_Return} << "true";
    QTest::newRow("confirm, Enter") << "confirm('x')" << QList<int>{Qt::Key_Enter} << "true";
    QTest::newRow("confirm, Select") << "confirm('x')" << QList<int>{Qt::Key_Select} << "true";
    QTest::newRow("confirm, Back") << "confirm('x')" << QList<int>{Qt::Key_Back} << "false";
    QTest::newRow("confirm, Escape") << "confirm('x')" << QList<int>{Qt::Key_Escape} << "false";
    QTest::newRow("confirm, the remote's Back as Backspace")
        << "confirm('x')" << QList<int>{Qt::Key_Backspace} << "false";
    QTest::newRow("prompt, OK keeps the default") << "prompt('x', 'given')" << QList<int>{Qt::Key_Return} << "given";
    QTest::newRow("prompt, typed, then OK") << "prompt('x')" << QList<int>{Qt::Key_C, Qt::Key_Return} << "c";
    QTest::newRow("prompt without default, OK") << "prompt('x')" << QList<int>{Qt::Key_Return} << "";
    QTest::newRow("prompt, Back") << "prompt('x', 'given')" << QList<int>{Qt::Key_Back} << "null";
    QTest::newRow("prompt, Backspace edits, Escape cancels")
        << "prompt('x', 'ab')" << QList<int>{Qt::Key_Backspace, Qt::Key_Escape} << "null";
}

void PageDiagnosticsTest::dialogAnswers()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, keys);
    QFETCH(QString, answer);

    view_->load(writePage(QString()));
    QTRY_VERIFY(view_->page()->mainFrame()->evaluateJavaScript("window.loaded === true").toBool());
    // Has to come after the load and before the evaluation, which does not return until the dialog
    // is closed.
    answerDialogs(keys);
    // The dialog's loop runs inside this call; the keys come from within it.
    QCOMPARE(view_->page()->mainFrame()->evaluateJavaScript("String(" + expression + ")").toString(), answer);
    QVERIFY(!QApplication::activeModalWidget());
}

// The dialog's loop brings the pairs queued behind the one whose handler opened it: each
// reaches the handler, inside the first one's call.
void PageDiagnosticsTest::pairsDuringAHandlersDialog()
{
    // The handler notes 0 and then blocks in alert(). While the dialog is up, 1, 2 and 3 arrive
    // and are noted, and 'answered' follows after OK, which gives "0,1,2,3,answered".
    view_->load(writePage("var got = []; StbMedia.SetEventCallback(function (v) {"
                          " got.push(v); if (v === 0) { alert('x'); got.push('answered'); } });"));
    QTRY_VERIFY(view_->page()->mainFrame()->evaluateJavaScript("window.loaded === true").toBool());
    // Queued, so all four calls wait in the event queue before the first handler runs. Called
    // directly, the first would have to finish before the second was even made.
    for (int i = 0; i < 4; ++i)
        QMetaObject::invokeMethod(view_, "evaluateEvent", Qt::QueuedConnection, Q_ARG(int, i), Q_ARG(int, 144));
    answerDialogs({Qt::Key_Return});
    QTRY_COMPARE(view_->page()->mainFrame()->evaluateJavaScript("got.join()").toString(),
                 QStringLiteral("0,1,2,3,answered"));
}

QTEST_MAIN(PageDiagnosticsTest)
#include "tst_pagediagnostics.moc"

// The view's key-repeat filter, seen from a page's own key handler.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "tests/support/browserview.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

struct Press
{
    int waitMs; // since the previous press
    Qt::Key key;
};
// Lets the vector of presses travel through QtTest's data table, where columns are held as meta
// types.
Q_DECLARE_METATYPE(QVector<Press>)

class KeyFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repeatedPresses_data();
    void repeatedPresses();
    void periodSetByThePage_data();
    void periodSetByThePage();

private:
    QVariant js(const QString& script) { return view_->page()->mainFrame()->evaluateJavaScript(script); }
    void press(const QVector<Press>& presses)
    {
        for (const Press& press : presses) {
            // A wait of 0 sends the click straight after the previous one, with no event
            // processing in between.
            if (press.waitMs)
                QTest::qWait(press.waitMs);
            QTest::keyClick(view_, press.key);
        }
    }

    QScopedPointer<QTemporaryDir> root_;
    KorvelStbBrowser* view_ = nullptr;
};

void KeyFilterTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    view_ = new BrowserView;
    view_->resize(320, 240);
    view_->show();
    view_->setHtml("<html><body><script>var keys = [];"
                   "document.onkeydown = function(e) { keys.push(e.keyCode); };</script></body></html>");
    view_->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(view_));
}

void KeyFilterTest::cleanup()
{
    // The view goes before the root is cleared, so it never outlives the root it was built with.
    delete view_;
    view_ = nullptr;
    Common::BoxSystem::setRoot(QString());
}

void KeyFilterTest::repeatedPresses_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QVector<Press>>("presses");
    QTest::addColumn<QString>("delivered"); // key codes the page saw

    // Margins are wide so a loaded machine cannot turn a repeat into a new press.
    QTest::newRow("repeat within the delay is dropped")
        << 1000 << QVector<Press>{{0, Qt::Key_Down}, {100, Qt::Key_Down}} << "40";
    QTest::newRow("different keys are both delivered")
        << 1000 << QVector<Press>{{0, Qt::Key_Down}, {100, Qt::Key_Up}} << "40,38";
    QTest::newRow("a different key restarts the interval")
        << 1000 << QVector<Press>{{0, Qt::Key_Down}, {100, Qt::Key_Up}, {100, Qt::Key_Down}} << "40,38,40";
    QTest::newRow("press after the delay is delivered")
        << 300 << QVector<Press>{{0, Qt::Key_Down}, {400, Qt::Key_Down}} << "40,40";
    QTest::newRow("interval counts from the last delivered press")
        << 600 << QVector<Press>{{0, Qt::Key_Down}, {350, Qt::Key_Down}, {350, Qt::Key_Down}} << "40,40";
    QTest::newRow("delay 0 switches the filter off")
        << 0 << QVector<Press>{{0, Qt::Key_Down}, {0, Qt::Key_Down}, {0, Qt::Key_Down}} << "40,40,40";
    QTest::newRow("negative delay switches the filter off")
        << -5 << QVector<Press>{{0, Qt::Key_Down}, {0, Qt::Key_Down}} << "40,40";
}

void KeyFilterTest::repeatedPresses()
{
    QFETCH(int, delay);
    QFETCH(QVector<Press>, presses);
    QFETCH(QString, delivered);

    view_->changeKeyDelay(delay);
    press(presses);
    QCOMPARE(js("keys.join(',')").toString(), delivered);
}

void KeyFilterTest::periodSetByThePage_data()
{
    QTest::addColumn<QString>("periods"); // what the page passes, in turn
    QTest::addColumn<QString>("delivered");
    QTest::newRow("a period swallows the repeat") << "1000"
                                                  << "40";
    QTest::newRow("a later period replaces it") << "1000,0"
                                                << "40,40";
    QTest::newRow("a period below 1 switches the filter off") << "1000,-1"
                                                              << "40,40";
    QTest::newRow("a longer period reaches further") << "100,1000"
                                                     << "40";
}

void KeyFilterTest::periodSetByThePage()
{
    QFETCH(QString, periods);
    QFETCH(QString, delivered);

    // The periods are set in order through the page's script object, and each call must return 0,
    // whether it sets a period or switches the filter off.
    for (const QString& period : periods.split(','))
        QCOMPARE(js("StbDisplay.SetKeyEventPeriod(" + period + ")").toInt(), 0);
    press({{0, Qt::Key_Down}, {300, Qt::Key_Down}});
    QCOMPARE(js("keys.join(',')").toString(), delivered);
}

QTEST_MAIN(KeyFilterTest)
#include "tst_keyfilter.moc"

// The view's service keys pressed on the keyboard: the URL dialog and the mouse cursor.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "stdoutcapture.h"
#include "tests/support/browserview.h"
#include "urldialog.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

// Presses the service keys on a shown, active view and checks their effect from outside: the URL
// dialog by the page it leads to and the address it prints, the cursor key by the application's
// stack of override cursors. Server, view and box root are set up anew for each row. The cursor
// stack belongs to the application and not to the view, so cleanup() has to empty it separately.
class ServiceKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlLOpensTheUrlDialog();
    void cursorKeys_data();
    void cursorKeys();

private:
    QString title() const { return view_->page()->mainFrame()->title(); }
    static QByteArray page(const QByteArray& title)
    {
        return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    }

    QTemporaryDir root_;
    HttpTestServer* server_ = nullptr;
    KorvelStbBrowser* view_ = nullptr;
};

void ServiceKeysTest::init()
{
    QVERIFY(root_.isValid());
    Common::BoxSystem::setRoot(root_.path());
    server_ = new HttpTestServer(this);
    QVERIFY(server_->listen());
    view_ = new BrowserView;
    view_->resize(640, 480);
    view_->show();
    // Activation is asynchronous on most platforms, so the test waits for it before pressing keys.
    QApplication::setActiveWindow(view_);
    QVERIFY(QTest::qWaitForWindowActive(view_));
}

void ServiceKeysTest::cleanup()
{
    delete view_;
    view_ = nullptr;
    delete server_;
    server_ = nullptr;
    // Restoring takes off one cursor at a time, so this repeats until a row that ended early has
    // left none behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    Common::BoxSystem::setRoot(QString());
}

void ServiceKeysTest::ctrlLOpensTheUrlDialog()
{
    server_->setPage("/home", page("home"));
    server_->setPage("/typed", page("typed"));
    view_->loadPage(server_->url("/home"));
    QTRY_COMPARE(title(), QStringLiteral("home"));

    QString shown;
    // Arranged before the key press, because the dialog blocks until it is answered. shown
    // receives the address the dialog came up with, which has to be that of the current page.
    answerUrlDialog(view_, server_->url("/typed").toString(), &shown);
    StdoutCapture out(root_.filePath("stdout"));
    QTest::keyClick(view_, Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(title(), QStringLiteral("typed"));
    QCOMPARE(shown, server_->url("/home").toString());
    // The test's own log shares standard output.
    QVERIFY(out.take().split('\n').contains(server_->url("/typed").toEncoded()));
}

void ServiceKeysTest::cursorKeys_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("cursors"); // override cursors pushed
    QTest::newRow("Ctrl+Shift+C") << (Qt::ControlModifier | Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("each press pushes one more") << (Qt::ControlModifier | Qt::ShiftModifier) << 2 << 2;
    // Written out as KeyboardModifiers because a single modifier is a plain enum value, while the
    // column holds the flags type. Two modifiers joined with | already have it.
    QTest::newRow("Ctrl+C is not it") << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 0;
    QTest::newRow("Shift+C is not it") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 0;
}

void ServiceKeysTest::cursorKeys()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);
    QFETCH(int, cursors);
    view_->setHtml("<html><body>portal</body></html>");
    // The count below relies on an empty stack at the start.
    QVERIFY(!QApplication::overrideCursor());
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(view_, Qt::Key_C, modifiers);

    int pushed = 0;
    // Counts the cursors by taking them off. The bound ends the loop one past the number of
    // presses, so a surplus shows up as a wrong count: one press allows at most two rounds. Where
    // no cursor is expected the loop is not entered.
    for (; QApplication::overrideCursor() && pushed <= presses; ++pushed) {
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        QApplication::restoreOverrideCursor();
    }
    QCOMPARE(pushed, cursors);
}

QTEST_MAIN(ServiceKeysTest)
#include "tst_servicekeys.moc"

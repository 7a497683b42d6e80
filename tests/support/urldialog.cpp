/*
 * Polls the top-level windows every 10 ms, because a modal dialog blocks its caller while timers
 * still fire in its event loop.
 */
#include "urldialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void answerUrlDialog(QWidget* view, const QString& url, QString* shown)
{
    // Owned by the view, so the polling ends with it; shown must stay valid until the dialog is
    // answered.
    auto* poll = new QTimer(view);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, view, [poll, url, shown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog)
                continue;
            auto* edit = dialog->findChild<QLineEdit*>();
            auto* go = dialog->findChild<QPushButton*>();
            if (!dialog->isVisible() || !edit || !go)
                continue;
            // Stopped before the input is sent, so that events handled during it cannot start a
            // second answer.
            poll->stop();
            poll->deleteLater();
            if (shown)
                *shown = edit->text();
            edit->selectAll();
            QTest::keyClicks(edit, url);
            QTest::mouseClick(go, Qt::LeftButton);
            return;
        }
    });
    poll->start();
}

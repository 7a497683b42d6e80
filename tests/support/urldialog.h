#ifndef URLDIALOG_H
#define URLDIALOG_H

#include <QString>

class QWidget;

// Answers the next URL dialog that shows over the view, whether it runs modally or not:
// types the URL over what its line edit holds and presses Go. What the line edit held
// when the dialog showed goes into *shown.
void answerUrlDialog(QWidget* view, const QString& url, QString* shown = nullptr);

#endif

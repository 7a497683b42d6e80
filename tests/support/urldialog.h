#ifndef URLDIALOG_H
#define URLDIALOG_H

#include <QString>

class QWidget;

// Answers the next URL dialog that shows, whether it runs modally or not and whoever its
// parent is: types the URL over what its line edit holds and presses Go. What the line
// edit held when the dialog showed goes into *shown. Gives up with the view.
void answerUrlDialog(QWidget* view, const QString& url, QString* shown = nullptr);

#endif

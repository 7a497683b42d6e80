#ifndef SCRIPTCOMMAND_H
#define SCRIPTCOMMAND_H

#include <QList>
#include <QString>
#include <QUrl>

// One line of a portal test (a --script file or standard input), checked in full
// before anything runs, so a typo shows before the portal has done anything.
struct ScriptCommand
{
    enum Kind { Empty, Box, Key, Eval, Wait, Screenshot, Reload, Load, Sleep, Quit, HelpKeys };

    Kind kind = Empty;
    QString where; // "FILE:LINE: " for a script line, empty for standard input
    QString text; // the line as written (Box), the JavaScript (Eval, Wait), the file (Screenshot)
    QList<int> keys; // Key
    QUrl url; // Load
    int number = 0; // the timeout (Wait), milliseconds (Sleep), the status (Quit)

    // False with *error naming the problem (and the value at fault) for a line that
    // does not parse. "#" starts a comment line.
    static bool parse(const QString& line, ScriptCommand* command, QString* error);
};

#endif

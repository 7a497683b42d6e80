#ifndef JOURNALLINES_H
#define JOURNALLINES_H

// Reading the emulated box's call journal, lines "NAME(ARGS) = RESULT".

#include <QString>
#include <QStringList>

namespace JournalLines {

// What the plug-in's teardown calls to give the graphics plane back, the last calls the
// library sees from it.
inline const QStringList teardown = {
    "KVL_SetGraphicsVisible(0) = 0",
    "KVL_SetResolution({\"width\":1920,\"height\":1080}) = 0",
    "KVL_SetGraphicsAlphaLevel(255) = 0",
    "KVL_SetGraphicsViewport({\"x\":0,\"y\":0,\"width\":1920,\"height\":1080}) = 0",
    "KVL_SetGraphicsVisible(1) = 0",
    "KVL_SetChromaKeyEnable(0) = 0",
};

// The native function of a line, without its arguments and result.
inline QString function(const QString& line)
{
    return line.left(line.indexOf(QLatin1Char('(')));
}

// True when the line is a call of function.
inline bool isCallOf(const QString& line, const QString& function)
{
    return line.startsWith(function + QLatin1Char('('));
}

// True when one of the lines is a call of function.
inline bool calls(const QStringList& lines, const QString& function)
{
    for (const QString& line : lines) {
        if (isCallOf(line, function))
            return true;
    }
    return false;
}

} // namespace JournalLines

#endif

#ifndef FILEREAD_H
#define FILEREAD_H

#include <QString>

namespace Common {

// How a box file was read, for diagnostics; the path is the box's own.
struct FileRead
{
    enum class Outcome { Read, Absent, Unreadable, Malformed };
    QString path;
    Outcome outcome = Outcome::Absent;
    QString error; // the reason, when not read
    int line = 0; // of a parser error, 0 when none
    int column = 0;
};

} // namespace Common

#endif

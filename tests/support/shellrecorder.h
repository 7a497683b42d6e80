#ifndef SHELLRECORDER_H
#define SHELLRECORDER_H

// A shell for Common::BoxSystem that runs nothing: it keeps the commands it is handed and
// answers with the exit status a test chose.

#include <QByteArrayList>

namespace ShellRecorder {

inline QByteArrayList& commands()
{
    static QByteArrayList list;
    return list;
}

inline int& result()
{
    static int status = 0;
    return status;
}

// The handler to install.
inline int record(const char* command)
{
    commands() << command;
    return result();
}

// No commands yet, and 0 for the next ones.
inline void reset()
{
    commands().clear();
    result() = 0;
}

} // namespace ShellRecorder

#endif

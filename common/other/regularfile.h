#ifndef REGULARFILE_H
#define REGULARFILE_H

#include <QByteArray>
#include <QString>

class QFile;

namespace Common {

// Opens a host path for reading (through BoxFile) only if what it names, after links, is
// a regular file. A FIFO, a device or a directory is refused without blocking on it; error then holds
// the reason in the words QFile uses, and absent, when given, whether nothing stands
// at the path (no such entry, or a part of the path is no directory).
bool openRegularFile(const QString& path, QFile* file, QString* error, bool* absent = nullptr);

} // namespace Common

#endif

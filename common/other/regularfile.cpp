#include "regularfile.h"

#include "boxfile.h"

#include <QFile>

namespace Common {

bool openRegularFile(const QString& path, QFile* file, QString* error, bool* absent)
{
    BoxFile::Descriptor fd;
    const BoxFile::Result result = BoxFile::openForReading(path, BoxFile::Links::Follow, &fd);
    if (absent)
        *absent = result.absent();
    if (!result.ok()) {
        *error = result.error;
        return false;
    }
    if (!fd.handTo(file, QIODevice::ReadOnly)) {
        *error = file->errorString();
        return false;
    }
    return true;
}

} // namespace Common

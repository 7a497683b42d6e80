/*
 * Points the standard output descriptor at a file with dup2() and keeps a duplicate to switch
 * back.
 */
#include "stdoutcapture.h"

#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

StdoutCapture::StdoutCapture(const QString& path)
    : path_(path)
{
    // Text buffered earlier would otherwise land in the file.
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
}

QByteArray StdoutCapture::take()
{
    restore();
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StdoutCapture::restore()
{
    // -1 means already restored, so the destructor does nothing after take().
    if (saved_ < 0)
        return;
    // Pushes buffered output into the file before the descriptor changes back.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
}

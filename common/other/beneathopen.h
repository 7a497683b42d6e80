#ifndef BENEATHOPEN_H
#define BENEATHOPEN_H

#include <QByteArray>

namespace Common {

// Opens path, taken relative to the directory open at dirFd, without ever leaving that
// directory: a link is followed only while it stays beneath it (an absolute link never,
// nor a ".." above it), even while the entries on the way are renamed or swapped.
// flags are those of open(2), for the last component. Returns the descriptor, or -1 with
// errno: EXDEV for a way out of the directory, ELOOP for too many links, else the error
// of the step that failed (ENOENT when an entry is missing).
int openBeneath(int dirFd, const QByteArray& path, int flags);

// The same by single steps (openat with O_NOFOLLOW, each link read and followed by hand),
// as on kernels before 5.6, which lack openat2.
int openBeneathByWalk(int dirFd, const QByteArray& path, int flags);

} // namespace Common

#endif

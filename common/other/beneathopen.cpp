#include "beneathopen.h"

#include <QByteArrayList>

#include <cerrno>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(SYS_openat2) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define KORVEL_HAVE_OPENAT2 1
#endif

namespace Common {

namespace {

// As the kernel allows (MAXSYMLINKS).
constexpr int kLinkLimit = 40;

class Descriptors
{
public:
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors()
    {
        for (int fd : fds_)
            ::close(fd);
    }
    bool empty() const { return fds_.empty(); }
    int top(int base) const { return fds_.empty() ? base : fds_.back(); }
    void push(int fd) { fds_.push_back(fd); }
    void pop()
    {
        ::close(fds_.back());
        fds_.pop_back();
    }

private:
    std::vector<int> fds_;
};

void prepend(std::deque<QByteArray>* pending, const QByteArray& path)
{
    const QByteArrayList parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (!it->isEmpty() && *it != ".")
            pending->push_front(*it);
    }
}

} // namespace

int openBeneathByWalk(int dirFd, const QByteArray& path, int flags)
{
    if (path.startsWith('/')) {
        errno = EXDEV;
        return -1;
    }
    std::deque<QByteArray> pending;
    prepend(&pending, path);
    // The directories walked through; ".." goes back to the one before, never up by name,
    // so a directory renamed away meanwhile cannot lead out.
    Descriptors walked;
    int links = 0;
    while (!pending.empty()) {
        const QByteArray name = pending.front();
        pending.pop_front();
        if (name == "..") {
            if (walked.empty()) {
                errno = EXDEV;
                return -1;
            }
            walked.pop();
            continue;
        }
        const int here = walked.top(dirFd);
        const bool last = pending.empty();
        const int fd =
            ::openat(here, name.constData(), last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (last)
                return fd;
            walked.push(fd);
            continue;
        }
        const int cause = errno;
        // A link answers O_NOFOLLOW with ELOOP, or ENOTDIR where a directory is asked for.
        if (cause != ELOOP && cause != ENOTDIR) {
            errno = cause;
            return -1;
        }
        char target[4096];
        const ssize_t length = ::readlinkat(here, name.constData(), target, sizeof target);
        if (length < 0) {
            errno = cause; // not a link (or gone): the open's own answer
            return -1;
        }
        if (length == 0 || size_t(length) == sizeof target) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return -1;
        }
        if (target[0] == '/') {
            errno = EXDEV;
            return -1;
        }
        if (++links > kLinkLimit) {
            errno = ELOOP;
            return -1;
        }
        prepend(&pending, QByteArray(target, int(length)));
        if (pending.empty()) {
            // A link to "." names the directory it is in.
            pending.push_front(QByteArrayLiteral("."));
        }
    }
    // Nothing but "." and "..": the directory reached itself.
    return ::openat(walked.top(dirFd), ".", flags);
}

int openBeneath(int dirFd, const QByteArray& path, int flags)
{
#ifdef KORVEL_HAVE_OPENAT2
    open_how how = {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename while ".." was resolved; the walk copes with a rename that goes on.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long fd = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        if (errno != EAGAIN)
            break;
    }
    if (errno != ENOSYS && errno != EAGAIN)
        return -1;
#endif
    return openBeneathByWalk(dirFd, path, flags);
}

} // namespace Common

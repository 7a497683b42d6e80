/*
 * Lowers the process's soft file size limit while SIGXFSZ is ignored.
 */
#include "fullfilesystem.h"

FullFileSystem::FullFileSystem(rlim_t bytes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0 || ::sigaction(SIGXFSZ, &ignore, &savedAction_) != 0)
        return;
    struct rlimit limit = saved_;
    // The hard limit stays, so the destructor can raise the soft one again without privileges.
    limit.rlim_cur = bytes;
    valid_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FullFileSystem::~FullFileSystem()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

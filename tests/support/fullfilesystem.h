#ifndef FULLFILESYSTEM_H
#define FULLFILESYSTEM_H

#include <sys/resource.h>

#include <csignal>

// While the object lives, every write of the process past the first bytes of a file
// fails as on a full disk (the write returns an error instead of raising SIGXFSZ).
class FullFileSystem
{
public:
    explicit FullFileSystem(rlim_t bytes = 16);
    ~FullFileSystem();

    bool isValid() const { return valid_; }

private:
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    struct rlimit saved_ = {};
    struct sigaction savedAction_ = {};
    bool valid_ = false;
};

#endif

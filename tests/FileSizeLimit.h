#pragma once

// A disk that fills up, without root rights: while a ScopedFileSizeLimit lives, this process
// cannot make any file longer than `bytes`. A write that would cross the limit writes what fits
// and the next one fails (EFBIG), the way a write on a full disk fails; the signal the kernel
// sends with it is ignored meanwhile.

#include <csignal>

#include <sys/resource.h>

namespace brindlex::test
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // False when the limit could not be set (the test then proves nothing and should say so).
    bool isActive() const noexcept { return active; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
    bool active = false;
};
} // namespace brindlex::test

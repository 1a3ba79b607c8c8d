#pragma once

// Counts the files of one folder that are opened, by anyone in the system, as the kernel reports
// them (inotify): what a reader of the folder really opens, without a hook in the code under test.

#include <juce_core/juce_core.h>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace brindlex::test
{
class FolderFileOpens
{
public:
    explicit FolderFileOpens (const juce::File& folder)
    {
        fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        // Closes are watched too so that two opens of one file in a row stay two events (the
        // kernel merges an event equal to the one queued last).
        if (fd >= 0)
            watch = ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
    }
    ~FolderFileOpens()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isActive() const noexcept { return fd >= 0 && watch >= 0; }

    // The files of the folder opened since the last call (the folder's own listing is not a file
    // opened); -1 when the count is lost (not active, or the kernel's queue overflowed). An open
    // is queued before the call that made it returns, so nothing is waited for.
    int take()
    {
        if (! isActive())
            return -1;
        int opened = 0;
        bool lost = false;
        alignas (inotify_event) char buffer[64 * (sizeof (inotify_event) + NAME_MAX + 1)];
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (auto* p = buffer; p < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if ((event->mask & IN_Q_OVERFLOW) != 0)
                    lost = true;
                else if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 && event->len > 0)
                    ++opened;
                p += sizeof (inotify_event) + event->len;
            }
        }
        return lost ? -1 : opened;
    }

    FolderFileOpens (const FolderFileOpens&) = delete;
    FolderFileOpens& operator= (const FolderFileOpens&) = delete;

private:
    int fd = -1;
    int watch = -1;
};
} // namespace brindlex::test

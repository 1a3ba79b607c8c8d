#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace grovik
{
// Work that may run while the calling thread does something else (the engine start's copies and
// page mapping beside the warm-up): on a thread of its own where another core can run it, else
// here and now, before the caller goes on. The thread is joined however the scope is left, so it
// never outlives what it reads.
class WorkAlongside
{
public:
    explicit WorkAlongside (std::function<void()> work)
    {
        if (! work)
            return;
        if (coresToRunOn() > 1)
        {
            try
            {
                thread = std::thread (work);
                return;
            }
            catch (const std::system_error&)
            {
            }
        }
        work();
    }

    ~WorkAlongside() { join(); }

    WorkAlongside (const WorkAlongside&) = delete;
    WorkAlongside& operator= (const WorkAlongside&) = delete;

    // Waits until the work is done.
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    // The cores this thread may run on (what the host or the user allowed the process), at least one.
    static int coresToRunOn()
    {
#if defined(__linux__)
        cpu_set_t cores;
        CPU_ZERO (&cores);
        if (::sched_getaffinity (0, sizeof (cores), &cores) == 0)
            return std::max (1, CPU_COUNT (&cores));
#endif
        return std::max (1, juce::SystemStats::getNumCpus());
    }

private:
    std::thread thread;
};
} // namespace grovik

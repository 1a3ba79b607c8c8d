#pragma once

// Tests of code that must never wait on a FIFO: a reader that opens one blocks until a writer
// comes, which in a plug-in is never. runWithoutWaitingOnFifos runs the code on a thread of its
// own; when it has not returned by the deadline, the test fails and a writer opens each FIFO, so
// the stuck reader comes free (and the test process can end) instead of hanging the suite. The
// deadline is as long as any condition of the tests: code that does not wait may still take
// long on a busy machine, and only one that waits for a writer never returns.

#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::test
{
inline juce::File makeFifo (const juce::File& file)
{
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
    return file;
}

inline bool runWithoutWaitingOnFifos (std::function<void()> work, const juce::Array<juce::File>& fifos, const char* what,
                                      int deadlineMs = defaultWaitMs)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread worker ([work = std::move (work), done] {
        work();
        done->store (true);
    });
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    while (! done->load() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (2);
    const bool returned = done->load();
    if (! returned)
    {
        ADD_FAILURE() << what << " waited on a FIFO";
        // A writer opens and closes every FIFO until the reader is through: each blocked open then
        // returns and sees the data end at once.
        while (! done->load())
        {
            for (const auto& fifo : fifos)
                if (const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close (fd);
            juce::Thread::sleep (2);
        }
    }
    worker.join();
    return returned;
}
} // namespace brindlex::test

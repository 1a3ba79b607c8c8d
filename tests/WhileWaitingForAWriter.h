#pragma once

// A test's writer, run whenever the sample check looks at a file it waits for (one that may be
// being written): it acts at that moment, on the check's own thread, so what the check meets next
// does not depend on how the threads are scheduled. And the clock the check waits by, set by a
// test, so that how old a change is when the check looks does not depend on how long the machine
// took to get there.

#include "model/SampleFileCheck.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

namespace brindlex::test
{
struct WhileWaitingForAWriter
{
    explicit WhileWaitingForAWriter (std::function<void (const juce::File&)> observer)
    {
        grovik::samples::setWhileWaitingForAWriter (std::move (observer));
    }
    ~WhileWaitingForAWriter() { grovik::samples::setWhileWaitingForAWriter ({}); }

    WhileWaitingForAWriter (const WhileWaitingForAWriter&) = delete;
    WhileWaitingForAWriter& operator= (const WhileWaitingForAWriter&) = delete;
};

// The sample check's clock while it lives: it starts an hour from the system's wall clock and
// moves only as the check waits, each wait passing at once. Every change the test makes to a
// file is then met by the check as it happens (its change time ahead of the clock, which the
// check counts as now), or as one long past (as a file just emptied by a writer looks while its
// change time has not moved yet), however long the machine takes between the change and the look.
struct TestWriterClock
{
    enum Changes
    {
        changesMetAsTheyHappen,
        changesLongPast
    };

    explicit TestWriterClock (Changes changes)
    {
        const auto hour = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::hours (1)).count();
        const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
        now = wall + (changes == changesLongPast ? hour : -hour);
        grovik::samples::setWriterClock ({ [this] { return now.load(); }, [this] (juce::int64 nanoseconds) { now += nanoseconds; } });
    }
    ~TestWriterClock() { grovik::samples::setWriterClock ({}); }

    TestWriterClock (const TestWriterClock&) = delete;
    TestWriterClock& operator= (const TestWriterClock&) = delete;

    std::atomic<juce::int64> now;
};
} // namespace brindlex::test

#pragma once

// A test's writer, run whenever the sample check looks at a file it waits for (one that may be
// being written): it acts at that moment, on the check's own thread, so what the check meets next
// does not depend on how the threads are scheduled.

#include "model/SampleFileCheck.h"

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
} // namespace brindlex::test

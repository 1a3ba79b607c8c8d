#pragma once

// Running the JUCE message loop from a test. A test waits for what it expects to happen, never
// for a length of time: on a busy machine a timer, a posted click or a worker's answer can come
// much later than on a quiet one, and only a condition with a generous deadline tells "late"
// from "never".

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace brindlex::test
{
// Long enough for eight test processes sharing one loaded core; a test that passes waits only
// as long as its condition takes.
constexpr int defaultWaitMs = 20000;

// Runs the message loop until `condition` holds or `timeoutMs` passed. Returns whether it holds;
// when it never did, the test fails with a message naming `what`.
inline bool pumpUntil (const std::function<bool()>& condition, const std::string& what, int timeoutMs = defaultWaitMs)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            const bool heldAtLast = condition();
            if (! heldAtLast)
                ADD_FAILURE() << "gave up after " << timeoutMs << " ms waiting for " << what;
            return heldAtLast;
        }
        messageManager->runDispatchLoopUntil (2);
    }
    return true;
}

// Runs every message posted before this call (a posted click, an async update, a callAsync):
// posts a marker behind them and runs the loop until the marker's turn came. Timers are not
// messages that are already queued: wait for what a timer does with pumpUntil.
inline bool drainMessages (const std::string& what = "the messages posted so far")
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([reached] { return reached->load(); }, what);
}

// Runs the message loop for a fixed time. Only where nothing is awaited: to let a real window
// settle before a check that itself waits, or to give something a chance to happen that must not.
inline void pump (int ms = 10)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace brindlex::test

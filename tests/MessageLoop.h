#pragma once

// Running the JUCE message loop from a test. A test waits for what it expects to happen, never
// for a length of time: on a busy machine a timer, a posted click or a worker's answer can come
// much later than on a quiet one, and only a condition with a generous deadline tells "late"
// from "never".

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace brindlex::test
{
// Long enough for a test command that gets a small share of a machine busy with other work
// (each terminal's programs share the processors equally, however many the test command runs);
// a test that passes waits only as long as its condition takes.
constexpr int defaultWaitMs = 120000;

namespace detail
{
// Checks `condition` and takes `step` between checks until it holds or `timeoutMs` passed;
// a condition that never held fails the test at the caller's line, naming `what`.
template <typename Step>
bool pollUntil (const std::function<bool()>& condition, const std::string& what, int timeoutMs, Step&& step,
                const char* file, int line)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            const bool heldAtLast = condition();
            if (! heldAtLast)
                ADD_FAILURE_AT (file, line) << "gave up after " << timeoutMs << " ms waiting for " << what;
            return heldAtLast;
        }
        step();
    }
    return true;
}
} // namespace detail

// Runs the message loop until `condition` holds or `timeoutMs` passed. Returns whether it holds;
// when it never did, the test fails with a message naming `what`, at the line that waited.
inline bool pumpUntil (const std::function<bool()>& condition, const std::string& what, int timeoutMs = defaultWaitMs,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    auto* messageManager = juce::MessageManager::getInstance();
    return detail::pollUntil (
        condition, what, timeoutMs, [messageManager] { messageManager->runDispatchLoopUntil (2); }, file, line);
}

// The same without running the message loop: for what another thread makes true while the
// test holds something that the message thread's work would take (a lock, a full queue), or
// on a thread that is not the message thread. `condition` must be safe to call from here.
inline bool waitUntil (const std::function<bool()>& condition, const std::string& what, int timeoutMs = defaultWaitMs,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return detail::pollUntil (
        condition, what, timeoutMs, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }, file, line);
}

// Runs every message posted before this call (a posted click, an async update, a callAsync):
// posts a marker behind them and runs the loop until the marker's turn came. Timers are not
// messages that are already queued: wait for what a timer does with pumpUntil, or for its
// rounds with pumpTimerTicks.
inline bool drainMessages (const std::string& what = "the messages posted so far", const char* file = __builtin_FILE(),
                           int line = __builtin_LINE())
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([reached] { return reached->load(); }, what, defaultWaitMs, file, line);
}

// Runs the message loop until a timer started here with `intervalMs` has fired `ticks` times.
// JUCE fires timers in the order they fall due, and one started now falls due no earlier than
// any timer already running with the same or a shorter interval, so by then each of those has
// fired (about) `ticks` times too: take two ticks to be sure of one. For a check that a timer
// did NOT do something (a retry that must not send again, a poll that must keep what it holds),
// and for one round of a timer's work that leaves nothing to wait on.
inline bool pumpTimerTicks (int intervalMs, int ticks, const std::string& what, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE())
{
    struct CountingTimer final : juce::Timer
    {
        std::atomic<int> fired { 0 };
        void timerCallback() override { fired.fetch_add (1); }
    } marker;
    marker.startTimer (intervalMs);
    const auto awaited =
        std::to_string (ticks) + " ticks of a " + std::to_string (intervalMs) + " ms timer after " + what;
    return pumpUntil ([&marker, ticks] { return marker.fired.load() >= ticks; }, awaited, defaultWaitMs, file, line);
}

// Runs the message loop for a fixed time. Only where nothing a test can name is awaited: the
// display server's answers to a real window come through the X connection, not the message
// queue, so drainMessages cannot tell when they are in. Never before a check.
inline void pump (int ms = 10)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace brindlex::test

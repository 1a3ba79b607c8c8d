#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace grovik
{
class CsoundEngine;

// One offline engine object is shared by every service that renders with it (the export render
// and the sample processing of one plug-in instance, or two export services of one processor):
// whoever renders holds the engine's lock for the whole compile-perform-reset sequence.
class OfflineEngineLock
{
public:
    // Waits for the engine, giving up (owns() false) as soon as the calling thread is asked to
    // exit, so a stop request is never held up by another instance's render.
    explicit OfflineEngineLock (CsoundEngine& engine);
    bool owns() const noexcept { return lock.owns_lock(); }

private:
    std::unique_lock<std::mutex> lock;
};
} // namespace grovik

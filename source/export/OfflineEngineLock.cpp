#include "export/OfflineEngineLock.h"

#include <map>

namespace grovik
{
namespace
{
std::mutex& mutexFor (const CsoundEngine& engine)
{
    // One mutex per engine object, never freed: an engine made later at the same address simply
    // reuses it.
    static std::mutex registryLock;
    static std::map<const CsoundEngine*, std::mutex> mutexes;
    const std::lock_guard<std::mutex> guard (registryLock);
    return mutexes[&engine];
}
} // namespace

OfflineEngineLock::OfflineEngineLock (CsoundEngine& engine) : lock (mutexFor (engine), std::defer_lock)
{
    auto* thread = juce::Thread::getCurrentThread();
    while (! lock.try_lock())
    {
        if (thread != nullptr && thread->threadShouldExit())
            return;
        juce::Thread::sleep (2);
    }
}
} // namespace grovik

#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace grovik
{
// Plain listener pointers in registration order behind one lock. Callbacks run while the lock is
// held, over a copy of the list, so a callback may add or remove listeners.
template <typename Listener>
class LockedListenerList
{
public:
    void add (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back (listener);
    }

    void remove (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }

    template <typename Callback>
    void call (Callback&& callback)
    {
        const juce::ScopedLock sl (lock);
        for (auto* listener : std::vector<Listener*> (listeners))
            callback (*listener);
    }

private:
    juce::CriticalSection lock;
    std::vector<Listener*> listeners;
};
} // namespace grovik

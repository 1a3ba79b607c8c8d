#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace grovik
{
// A list of listeners held by JUCE weak references, in registration order. A listener that is
// destroyed without removing itself becomes a dead entry that the next call skips and drops.
//
// A call walks a copy of the list, so a callback may add or remove listeners (including itself):
// listeners added during a call are first called by the next one, and a listener removed during a
// call is not called again by it. The lock is recursive and held while callbacks run, so a
// callback that causes another call runs it nested, on the same thread.
template <typename ListenerType>
class WeakListenerList
{
public:
    // Appends a weak reference; a null pointer is stored as a dead entry. A listener added twice is
    // called twice.
    void add (ListenerType* listener)
    {
        const juce::ScopedLock sl (lock);
        entries.emplace_back (listener);
    }

    // Removes every entry that refers to listener and, in the same pass, every dead entry.
    void remove (ListenerType* listener)
    {
        const juce::ScopedLock sl (lock);
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [listener] (const Ref& r)
                                       {
                                           auto* l = r.get();
                                           return l == nullptr || l == listener;
                                       }),
                       entries.end());
    }

    // Calls fn (ListenerType&) on every live listener in registration order.
    template <typename Callback>
    void call (Callback&& fn)
    {
        const juce::ScopedLock sl (lock);
        const auto snapshot = entries;
        bool metDeadEntry = false;

        for (const auto& ref : snapshot)
        {
            auto* l = ref.get();
            if (l == nullptr)
            {
                metDeadEntry = true;
                continue;
            }
            if (! isStillListed (l))
                continue;
            fn (*l);
        }

        if (metDeadEntry)
            entries.erase (std::remove_if (entries.begin(), entries.end(),
                                           [] (const Ref& r) { return r.get() == nullptr; }),
                           entries.end());
    }

    // Entries held now, live or dead.
    int size() const
    {
        const juce::ScopedLock sl (lock);
        return (int) entries.size();
    }

    bool contains (ListenerType* listener) const
    {
        const juce::ScopedLock sl (lock);
        return isStillListed (listener);
    }

private:
    using Ref = juce::WeakReference<ListenerType>;

    bool isStillListed (ListenerType* l) const
    {
        for (const auto& r : entries)
            if (r.get() == l)
                return true;
        return false;
    }

    std::vector<Ref> entries;
    juce::CriticalSection lock; // recursive
};
} // namespace grovik

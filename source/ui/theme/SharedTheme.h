#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace grovik::theme
{
class AppLookAndFeel;

// Tells open editors that the palette changed. It carries nothing: listeners read the palette.
class ModeChanges : public juce::ChangeBroadcaster
{
};

// Hands out one shared instance of T for as long as somebody holds it; the next caller after
// the last holder let go gets a fresh one.
template <typename T>
class SharedObjectHolder
{
public:
    template <typename Make>
    std::shared_ptr<T> get (Make&& make)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (auto existing = instance.lock())
            return existing;
        std::shared_ptr<T> created (make());
        instance = created;
        return created;
    }

private:
    juce::SpinLock lock;
    std::weak_ptr<T> instance;
};

std::shared_ptr<ModeChanges> getSharedModeChanges();
// The shared application look, coloured with the current palette when it is created.
std::shared_ptr<AppLookAndFeel> getSharedAppLookAndFeel();
} // namespace grovik::theme

#include "ui/theme/HeldDragWatch.h"

#include "ui/theme/ShownOnScreen.h"

#include <utility>

namespace grovik
{
HeldDragWatch::HeldDragWatch (std::function<void()> callback) : onHidden (std::move (callback)) {}

HeldDragWatch::~HeldDragWatch()
{
    stop();
}

void HeldDragWatch::watch (juce::Component& c)
{
    stop();
    control = &c;
    wasShown = isShownOnScreen (c);
    listenToControlAndParents();
    startTimer (pollIntervalMs);
}

void HeldDragWatch::stop()
{
    stopTimer();
    stopListening();
    control = nullptr;
}

void HeldDragWatch::check()
{
    if (control == nullptr)
        return;
    const bool shown = isShownOnScreen (*control);
    if (! std::exchange (wasShown, shown) || shown)
        return;
    // Stopped before the call: the owner's end of the drag may stop this watch again, or start
    // it anew, and nothing here is touched after the call.
    stop();
    // Said in the log: the host's gesture ends here rather than at a release.
    juce::Logger::writeToLog ("A held drag ended: its control is no longer on screen");
    if (onHidden)
        onHidden();
}

void HeldDragWatch::listenToControlAndParents()
{
    juce::Array<juce::Component::SafePointer<juce::Component>> chain;
    for (auto* c = control.getComponent(); c != nullptr; c = c->getParentComponent())
        chain.add (c);
    // Only the components that left the chain are let go: one of these may be calling this
    // watch now, and a listener taken off and put back on its list would be called again.
    for (auto& c : listenedTo)
        if (c != nullptr && ! chain.contains (c))
            c->removeComponentListener (this);
    for (auto& c : chain)
        c->addComponentListener (this);
    listenedTo = chain;
}

void HeldDragWatch::stopListening()
{
    for (auto& c : listenedTo)
        if (c != nullptr)
            c->removeComponentListener (this);
    listenedTo.clear();
}

void HeldDragWatch::componentParentHierarchyChanged (juce::Component&)
{
    // Moved to other parents, or taken out of them: those are the ones to listen to now.
    listenToControlAndParents();
    check();
}

void HeldDragWatch::componentBeingDeleted (juce::Component& c)
{
    if (&c == control.getComponent())
    {
        stop();
        return;
    }
    c.removeComponentListener (this);
    listenedTo.removeFirstMatchingValue (&c);
}
} // namespace grovik

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// Watches a control while a drag on it holds host gestures open, and calls its owner back once
// if the control stops being shown on screen (isShownOnScreen) before the drag ends: the control
// or a parent made invisible or taken away, its window hidden, minimised or taken off the
// desktop, or the window of the host that holds it hidden. The release then never reaches the
// control (it goes to whatever is under the pointer), so the owner ends the drag at the callback:
// its gestures end, and what the pointer still does writes nothing until the next press.
//
// A change of the components' visibility or parents calls back at once. What JUCE sends no event
// for (a window minimised, taken off the desktop, or hidden with its host's window) is looked at
// a few dozen times a second, only while a drag is held. A control that was not shown when its
// drag began (one drawn off screen) is cut only after it was seen shown.
class HeldDragWatch final : private juce::ComponentListener, private juce::Timer
{
public:
    explicit HeldDragWatch (std::function<void()> onHidden);
    ~HeldDragWatch() override;

    // At a drag's start: watches `control` until stop(), or until it calls back.
    void watch (juce::Component& control);
    // At the drag's end.
    void stop();
    bool isWatching() const noexcept { return control != nullptr; }

    static constexpr int pollIntervalMs = 25;

private:
    void check();
    void listenToControlAndParents();
    void stopListening();

    void componentVisibilityChanged (juce::Component&) override { check(); }
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override { check(); }

    std::function<void()> onHidden;
    juce::Component::SafePointer<juce::Component> control;
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;
    bool wasShown = false;

    JUCE_DECLARE_NON_COPYABLE (HeldDragWatch)
};
} // namespace grovik

#pragma once

// Checks of a laid-out view for what a broken layout shows on screen: a control that reaches
// outside its parent (cut off, or drawn over the neighbouring view), two controls on top of each
// other, and a control squeezed to nothing where the design gives it room. JUCE keeps every
// width and height at 0 or more whatever a layout asks for, so a check of sizes alone can never
// fail: these look at where the boxes lie.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <utility>
#include <vector>

namespace brindlex::test
{
// One box of a layout: a child component's bounds, or an area a view paints itself (a tile).
struct LaidOutBox
{
    juce::String name;
    juce::Rectangle<int> bounds;
    const juce::Component* component = nullptr;
};

// Two components the design lays over one another on purpose (a row of controls over a page).
using StackedPairs = std::vector<std::pair<const juce::Component*, const juce::Component*>>;

// A child as a failure message names it: its index, its name or text, and its bounds.
inline juce::String describeChild (const juce::Component& child, int index)
{
    auto text = child.getName();
    if (auto* button = dynamic_cast<const juce::Button*> (&child); text.isEmpty() && button != nullptr)
        text = button->getButtonText();
    if (auto* label = dynamic_cast<const juce::Label*> (&child); text.isEmpty() && label != nullptr)
        text = label->getText();
    return "child " + juce::String (index) + (text.isNotEmpty() ? " \"" + text + "\"" : juce::String());
}

// The parent's visible children, in child order: what the user can see of its layout.
inline std::vector<LaidOutBox> visibleChildBoxes (const juce::Component& parent)
{
    std::vector<LaidOutBox> boxes;
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
    {
        const auto* child = parent.getChildComponent (i);
        if (child->isVisible())
            boxes.push_back ({ describeChild (*child, i), child->getBounds(), child });
    }
    return boxes;
}

namespace detail
{
inline bool stackedOnPurpose (const LaidOutBox& a, const LaidOutBox& b, const StackedPairs& stacked)
{
    for (const auto& [first, second] : stacked)
        if ((a.component == first && b.component == second) || (a.component == second && b.component == first))
            return true;
    return false;
}
} // namespace detail

// Fails, at the caller's line, for every box that shows something (its area is not empty) and
// reaches outside `area`, and for every two such boxes that overlap, unless the pair is one the
// design stacks. An empty box shows nothing, wherever it lies.
inline void expectInsideAndApart (juce::Rectangle<int> area, const std::vector<LaidOutBox>& boxes, const std::string& where,
                                  const StackedPairs& stacked = {}, const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE())
{
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto& box = boxes[i];
        if (box.bounds.isEmpty())
            continue;
        if (! area.contains (box.bounds))
            ADD_FAILURE_AT (file, line) << where << ": " << box.name << " " << box.bounds.toString() << " reaches outside "
                                        << area.toString();
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (box.bounds.intersects (boxes[j].bounds) && ! detail::stackedOnPurpose (box, boxes[j], stacked))
                ADD_FAILURE_AT (file, line) << where << ": " << box.name << " " << box.bounds.toString() << " overlaps "
                                            << boxes[j].name << " " << boxes[j].bounds.toString();
    }
}

// The same for a component's visible children inside its own bounds.
inline void expectChildrenInsideAndApart (const juce::Component& parent, const std::string& where,
                                          const StackedPairs& stacked = {}, const char* file = __builtin_FILE(),
                                          int line = __builtin_LINE())
{
    expectInsideAndApart (parent.getLocalBounds(), visibleChildBoxes (parent), where, stacked, file, line);
}

// Fails for every box narrower or lower than the given size: at a size where the design gives
// each control room, nothing may be squeezed to nothing (or below what the design gives it).
inline void expectAtLeast (const std::vector<LaidOutBox>& boxes, int minWidth, int minHeight, const std::string& where,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    for (const auto& box : boxes)
        if (box.bounds.getWidth() < minWidth || box.bounds.getHeight() < minHeight)
            ADD_FAILURE_AT (file, line) << where << ": " << box.name << " " << box.bounds.toString() << " is smaller than "
                                        << minWidth << " x " << minHeight;
}

inline void expectAtLeast (const juce::Component& component, int minWidth, int minHeight, const std::string& where,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    expectAtLeast ({ { component.getName(), component.getBounds(), &component } }, minWidth, minHeight, where, file, line);
}
} // namespace brindlex::test

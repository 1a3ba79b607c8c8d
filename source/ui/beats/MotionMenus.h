#pragma once

#include "model/MotionTemplates.h"
#include "model/StepOperations.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The motions the editor offers: the built-in ones in their fixed order, then the user's saved
// motions (group "USER") in file order. files[i] is the user motion's file, empty for a built-in.
struct MotionList
{
    std::vector<motion::Template> templates;
    std::vector<juce::File> files;
};

// A fresh list: the built-ins, then the user's saved motions of the folder as the motion library
// reads them (motion::loadUserMotions). No folder (the user data folder is unknown): built-ins only.
std::shared_ptr<MotionList> loadMotionList (const juce::File& folder);
std::shared_ptr<MotionList> loadMotionList();

// "Drift  (1 bar)", "Rise  (4 bars)".
juce::String motionLabel (const motion::Template&);

// One submenu per motion group, the motions of barsWanted bars first. Entry ids are firstItemId
// + the motion's index; an entry is enabled when `enabled` is set and laneMask is 0 or the motion
// has a curve on a masked parameter. With onHighlight, each entry reports its highlight.
void buildMotionsSubmenu (juce::PopupMenu& menu, const std::vector<motion::Template>& templates, int barsWanted,
                          int firstItemId, bool enabled, std::function<void (int index, bool highlighted)> onHighlight,
                          std::uint32_t laneMask);

// A menu entry that tells when the pointer highlights it; the report is posted, never made
// from inside the menu's paint.
class MotionMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    MotionMenuItem (juce::String labelText, std::function<void (bool)> onHighlightChange);
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    juce::String label;
    std::function<void (bool)> onHighlight;
    bool lastHighlighted = false;
};

// The lock-lane operation that writes the motion, its phase counted from startStep, relative
// curves on the tracks' current sound values read now from the processor.
LockLaneOp makeMotionLockOp (const motion::Template&, int startStep, GrovikAudioProcessor&);
} // namespace grovik

#pragma once

#include "library/MotionList.h"
#include "model/MotionTemplates.h"
#include "model/RegularFiles.h"
#include "model/StepOperations.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// The motion list of the folder (motion::sharedMotionList): the folder is read once per change of
// its listing, and the lanes, the selection menu and the lock menu share the one list read.
// With `reportTo`, files the bound leaves out are named on its status line ("MessageLabel") the
// first time a list given to that project leaves out that set of files, never again for the same
// set; when the set changes to none, a line that still names the earlier set is cleared
// (ProjectStateService::reportLeftOutFiles). Each project keeps its own, so every instance's
// line follows the folder.
// Message thread only.
std::shared_ptr<const MotionList> loadMotionList (const juce::File& folder, ProjectStateService* reportTo = nullptr);
std::shared_ptr<const MotionList> loadMotionList (ProjectStateService* reportTo = nullptr);

// "3 motion files left out: the Motions folder lists up to 500 files and 4 MB."
juce::String leftOutMotionsMessage (const std::vector<LeftOutFile>& leftOut);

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

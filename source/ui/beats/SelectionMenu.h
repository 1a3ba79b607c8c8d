#pragma once

#include "model/PatternOperations.h"
#include "model/ProjectStateService.h"
#include "ui/beats/MenuContext.h"
#include "ui/beats/MenuOperationLists.h"
#include "ui/beats/MotionMenus.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The STEP tab's menu over the selected tracks and step range of the selected pad: the step
// clipboard, Vary, and the Steps, Velocity, Timing, Ratchet and Locks operations. Everything it
// acts on is captured when it opens, so a choice applies to that selection even if the selection
// moved meanwhile. Each entry is one undo step of the project service.
class SelectionMenu
{
public:
    using Item = MenuOperation;
    struct LockItem
    {
        juce::String text;
        LockLaneOp operation;
        bool clears = false; // a clear, which a locked pad refuses
    };

    static constexpr int lockIdBase = 1000;
    static constexpr int motionIdBase = 2000;
    static constexpr int copyId = 3000, pasteId = 3001, clearId = 3002, subtleId = 3003, mediumId = 3004, strongId = 3005,
                         pasteToAllPadsId = 3006;

    // range: the overview's selected steps (end exclusive); hasRegion false means the whole pattern.
    SelectionMenu (GrovikAudioProcessor&, ProjectStateService&, bool hasRegion, std::pair<int, int> range, std::uint32_t seed);

    // The menu and its handler. The handler keeps this context alive and does nothing once owner
    // is gone or for a dismissed menu.
    static MenuModel build (std::shared_ptr<SelectionMenu> context, juce::Component& owner);
    void applySelectionMenuItem (int id);

    // The captured context.
    std::vector<int> tracks; // ascending, no repeats
    MenuRange range;
    TrackStepSelection stepLists;
    int pad = 0;
    bool editable = true;
    std::uint32_t seed = 0;
    int loopStartStep = 0;
    int heldCount = 0;
    std::vector<Item> items;
    std::vector<LockItem> lockItems;
    std::shared_ptr<const MotionList> motions; // the folder's list at this opening

    juce::String headerCaption() const;
    juce::String pasteCaption() const;

private:
    juce::PopupMenu _buildMenu();
    void _addItems (juce::PopupMenu& menu, const std::vector<Item>& entries);
    juce::PopupMenu _buildLocksMenu();

    GrovikAudioProcessor& processor;
    ProjectStateService& service;
};
} // namespace grovik

#pragma once

#include "model/ProjectStateService.h"
#include "ui/beats/MenuContext.h"
#include "ui/beats/MenuOperationLists.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grovik
{
// The PARAM tab's menu: velocity, timing and ratchet operations on the notes of the track its
// lanes show, for the selected lanes, over the selected range (or the whole pattern). Each entry
// is one undo step named after it.
class ParamTabMenu
{
public:
    struct Item
    {
        juce::String text;   // the label and the undo step's name
        StepEditOp operation;
        bool allNoteSteps = false; // every note of the track instead of the range
    };

    // lanes: 0 velocity, 1 timing, 2 ratchet.
    ParamTabMenu (ProjectStateService&, int track, std::vector<int> selectedLanes, bool hasRegion, std::pair<int, int> range,
                  std::uint32_t seed);

    static MenuModel build (std::shared_ptr<ParamTabMenu> context, juce::Component& owner);
    void apply (int id);

    static juce::String laneName (int lane);
    juce::String headerCaption() const;

    int track = 0;
    std::vector<int> lanes; // ascending
    MenuRange range;
    int pad = 0;
    bool editable = true;
    TrackStepSelection stepLists;
    std::uint32_t seed = 0;
    std::vector<Item> items;

private:
    juce::PopupMenu _buildMenu();
    StepEditOp _setAllOperation() const;
    std::vector<MenuOperation> _laneOperations (int lane) const;

    ProjectStateService& service;
};
} // namespace grovik

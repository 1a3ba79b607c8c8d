#pragma once

#include "model/MotionTemplates.h"
#include "model/PatternOperations.h"
#include "model/ProjectStateService.h"
#include "ui/beats/MenuContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The LOCK tab's menu over the locks of the track its lanes show, for the parameters of the
// selected lanes, over the selected range (or the whole pattern): copy, paste, clear, set one
// value on every note, randomize, humanize, apply a motion. Only parameters the project lets the user edit
// (not held, shown, not on a rendered pad) are written.
class LockTabMenu
{
public:
    static constexpr int copyId = 1, pasteId = 2, clearId = 3, randomizeId = 4, humanizeId = 5, setAllId = 6;
    static constexpr int motionIdBase = 100;

    // params: the lock parameters of the selected lanes, in lane order.
    LockTabMenu (GrovikAudioProcessor&, ProjectStateService&, int track, std::vector<int> params, bool hasRegion,
                 std::pair<int, int> range, std::uint32_t seed);

    static MenuModel build (std::shared_ptr<LockTabMenu> context, juce::Component& owner);
    void apply (int id);

    juce::String headerCaption() const;
    juce::String pasteCaption() const;
    bool offersSetAll() const;

    int track = 0;
    std::vector<int> params;
    std::vector<int> editableParams;
    MenuRange range;
    int pad = 0;
    bool rendered = false;
    juce::String noun; // "pan", or "locks" for several parameters
    TrackStepSelection stepLists;
    std::uint32_t seed = 0;
    int loopStartStep = 0;
    std::uint8_t setAllValue = 0;
    // The motions read at this opening, each cut down to its curves on editable parameters;
    // motions left without a curve are not offered.
    std::vector<motion::Template> motions;

private:
    juce::PopupMenu _buildMenu();

    GrovikAudioProcessor& processor;
    ProjectStateService& service;
};
} // namespace grovik

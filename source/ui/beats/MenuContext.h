#pragma once

// What the step editor's menus share: the step range they act on, captured when they open, the
// notice of a rendered pad and the step lists of a track's notes.

#include "model/ProjectStateService.h"
#include "ui/common/MenuModel.h"

#include <functional>
#include <utility>

namespace grovik
{
constexpr const char* renderedPadNotice = "Rendered pad: edit it in the waveform panel";
constexpr int renderedPadNoticeId = -1;

// The overview's selected step range, or the whole pattern when none is selected.
struct MenuRange
{
    bool hasRegion = false;
    int start = 0;
    int end = numSteps;      // exclusive
    int pastePosition = -1;  // -1: where the copy came from

    static MenuRange capture (bool hasRegion, std::pair<int, int> range);
    // "Bars 1.1 - 1.4, " with a range, empty without one: the start of every menu's header.
    juce::String headerPrefix() const;
};

// Twelve step lists in which only the track's is filled, with the distinct steps of its notes
// in the pad, ascending.
TrackStepSelection buildNoteStepLists (const ProjectStateService&, int pad, int track);
} // namespace grovik

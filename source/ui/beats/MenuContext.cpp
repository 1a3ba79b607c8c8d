/*
 * Normalises a menu's step range and collects the steps on which a track has notes. Both results
 * are plain values, so a menu can keep them after the selection or pattern changes.
 */
#include "ui/beats/MenuContext.h"

#include "ui/beats/MenuCaptions.h"

namespace grovik
{
// Without a region, or with a negative start, the MenuRange defaults stay. Clamping the end from
// r.start upwards means a reversed range such as 10..5 becomes the empty 10..10.
MenuRange MenuRange::capture (bool hasRegion, std::pair<int, int> range)
{
    MenuRange r;
    r.hasRegion = hasRegion && range.first >= 0;
    if (r.hasRegion)
    {
        r.start = juce::jlimit (0, numSteps, range.first);
        r.end = juce::jlimit (r.start, numSteps, range.second);
        r.pastePosition = r.start;
    }
    return r;
}

juce::String MenuRange::headerPrefix() const
{
    return hasRegion ? formatBarRange (start, end) + ", " : juce::String();
}

TrackStepSelection buildNoteStepLists (const ProjectStateService& service, int pad, int track)
{
    TrackStepSelection lists;
    const auto* beat = service.getBeatSlot (pad);
    if (beat == nullptr || ! isValidTrack (track))
        return lists;
    // Notes sharing a step give one entry, and the list ends up ascending.
    auto& steps = lists[(size_t) track];
    for (const auto& note : beat->events[(size_t) track])
        steps.addIfNotAlreadyThere (note.step);
    steps.sort();
    return lists;
}
} // namespace grovik

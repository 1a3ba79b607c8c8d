#include "ui/beats/MenuContext.h"

#include "ui/beats/MenuCaptions.h"

namespace grovik
{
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

BeatEditorMenu makeMenuModel (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> apply)
{
    BeatEditorMenu model;
    model.menu = std::move (menu);
    model.onResult = [safe = juce::Component::SafePointer<juce::Component> (&owner), apply = std::move (apply)] (int id) {
        if (safe != nullptr && id > 0)
            apply (id);
    };
    return model;
}

TrackStepSelection buildNoteStepLists (const ProjectStateService& service, int pad, int track)
{
    TrackStepSelection lists;
    const auto* beat = service.getBeatSlot (pad);
    if (beat == nullptr || ! isValidTrack (track))
        return lists;
    auto& steps = lists[(size_t) track];
    for (const auto& note : beat->events[(size_t) track])
        steps.addIfNotAlreadyThere (note.step);
    steps.sort();
    return lists;
}
} // namespace grovik

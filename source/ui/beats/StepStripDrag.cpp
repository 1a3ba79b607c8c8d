/*
 * Collects a mouse gesture over step columns as a map of absolute steps to on or off, previews it
 * on a copy of the track's notes, and writes to the project only at the release. A drag fills the
 * map move by move, while a click fills it in finish(). begin() must have found a valid pad and
 * track, otherwise the later calls do nothing.
 */
#include "ui/beats/StepStripDrag.h"

#include "model/ProjectStateService.h"

#include <algorithm>
#include <utility>

namespace grovik
{
void StepToggleStroke::start (const ProjectStateService& service, int strokePad, int strokeTrack, bool withEveryBar)
{
    targets.clear();
    before.clear();
    pad = -1;
    const auto* beat = service.getBeatSlot (strokePad);
    if (beat == nullptr || ! isValidTrack (strokeTrack))
        return;
    pad = strokePad;
    track = strokeTrack;
    everyBar = withEveryBar;
    before = beat->events[(size_t) track];
    working = before;
}

void StepToggleStroke::set (const ProjectStateService& service, int from, int to, bool on)
{
    if (! isActive())
        return;
    for (int s = std::max (0, std::min (from, to)); s <= std::min (numSteps - 1, std::max (from, to)); ++s)
        for (const int same : service.getStepsToEdit (pad, s, everyBar))
            targets[same] = on;
    // Replays the whole map on the starting notes, so a step passed twice takes its latest state
    // and a note erased and redrawn within the stroke is the original one.
    working = before;
    stepops::switchSteps (working, targets);
}

bool StepToggleStroke::commit (ProjectStateService& service, const juce::String& undoName)
{
    if (! isActive())
        return false;
    const int strokePad = pad;
    // Taken out before cancel(), which clears both; the stroke is already inactive when the
    // project changes.
    const auto strokeTargets = std::exchange (targets, {});
    cancel();
    return service.setStepsActive (strokePad, track, strokeTargets, undoName);
}

void StepToggleStroke::cancel() noexcept
{
    pad = -1;
    targets.clear();
}

//==============================================================================
void StepStripDrag::begin (int track, int step, bool everyBar)
{
    stroke.start (service, service.getSelectedBeatSlot(), track, everyBar);
    anchor = last = stroke.isActive() ? step : -1;
    dragged = false;
}

void StepStripDrag::dragTo (int step)
{
    if (anchor < 0 || step == last)
        return;
    dragged = true;
    // The range includes the step being left: from 4 to 6 switches 4, 5 and 6 on, then back to 5
    // switches 6 and 5 off.
    stroke.set (service, last, step, last < step);
    last = step;
}

void StepStripDrag::finish()
{
    if (anchor < 0)
        return;
    const int pressed = std::exchange (anchor, -1);
    if (dragged)
    {
        stroke.commit (service, "Draw steps");
    }
    else
    {
        // A click toggles what the project holds at the release.
        bool hasNote = false;
        if (const auto* beat = service.getBeatSlot (stroke.getPad()))
        {
            const auto& notes = beat->events[(size_t) stroke.getTrack()];
            hasNote = std::any_of (notes.begin(), notes.end(),
                                   [pressed] (const BeatEventV3& e) { return e.step == pressed; });
        }
        stroke.set (service, pressed, pressed, ! hasNote);
        stroke.commit (service, "Toggle step");
    }
}

void StepStripDrag::cancel() noexcept
{
    stroke.cancel();
    anchor = -1;
}
} // namespace grovik

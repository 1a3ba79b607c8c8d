#include "ui/beats/StepStripDrag.h"

#include "model/ProjectStateService.h"

#include <algorithm>

namespace grovik
{
void StepStripDrag::begin (int newTrack, int step, bool withEveryBar)
{
    track = newTrack;
    anchor = last = step;
    dragged = false;
    everyBar = withEveryBar;
}

void StepStripDrag::dragTo (int step)
{
    if (anchor < 0 || step == last)
        return;
    if (! dragged)
    {
        dragged = true;
        service.undoManager->beginNewTransaction ("Draw steps");
    }
    applyRange (std::min (last, step), std::max (last, step), last < step);
    last = step;
}

void StepStripDrag::finish()
{
    if (anchor < 0)
        return;
    if (! dragged)
    {
        bool hasNote = false;
        if (const auto* beat = service.getBeatSlot (service.getSelectedBeatSlot()); beat != nullptr && isValidTrack (track))
        {
            const auto& notes = beat->events[(size_t) track];
            hasNote = std::any_of (notes.begin(), notes.end(), [this] (const BeatEventV3& e) { return e.step == anchor; });
        }
        service.undoManager->beginNewTransaction ("Toggle step");
        applyRange (anchor, anchor, ! hasNote);
    }
    anchor = -1;
}

void StepStripDrag::applyRange (int from, int to, bool on)
{
    if (! isValidTrack (track))
        return;

    const int pad = service.getSelectedBeatSlot();
    const auto [startBar, endBar] = service.getLoopBars (pad);
    const int loopStart = startBar * stepsPerBar;
    const int loopEnd = (endBar + 1) * stepsPerBar;

    std::vector<int> steps;
    for (int s = std::max (0, from); s <= std::min (numSteps - 1, to); ++s)
    {
        steps.push_back (s);
        if (everyBar && s >= loopStart && s < loopEnd)
            for (int same = loopStart + (s - loopStart) % stepsPerBar; same < loopEnd; same += stepsPerBar)
                steps.push_back (same);
    }
    std::sort (steps.begin(), steps.end());
    steps.erase (std::unique (steps.begin(), steps.end()), steps.end());

    TrackStepSelection lists;
    for (const int s : steps)
        lists[(size_t) track].add (s);

    if (on)
        service.applyStepOperation ({}, lists, stepops::makeFillEveryNth (1), false, pad);
    else
        service.applyStepOperation ({}, lists, stepops::clearStepsOp, false, pad);
}
} // namespace grovik

#pragma once

#include <juce_core/juce_core.h>

namespace grovik
{
class ProjectStateService;

// Clicks and drags on a lane's note strip, turned into note edits of one track of the selected
// pad. A click toggles the note under the pointer ("Toggle step"); a drag switches steps on while
// moving right and off while moving left ("Draw steps"). With Ctrl held at the press the same
// positions change in every bar of the pad's loop. Each gesture is one undo step. The owning view
// decides where its strip lies and converts the pointer to absolute steps (0..127).
class StepStripDrag
{
public:
    explicit StepStripDrag (ProjectStateService& projectService) : service (projectService) {}

    // On a press in the strip (never for a right button, in region mode or on a rendered pad).
    void begin (int track, int step, bool everyBar);
    // On every drag event, with the absolute step under the pointer.
    void dragTo (int step);
    // On release: a press that never reached another step toggles the note it landed on.
    void finish();

    bool isActive() const noexcept { return anchor >= 0; }
    int getTrack() const noexcept { return track; }

private:
    void applyRange (int from, int to, bool on);

    ProjectStateService& service;
    int track = 0;
    int anchor = -1;
    int last = -1;
    bool dragged = false;
    bool everyBar = false;
};
} // namespace grovik

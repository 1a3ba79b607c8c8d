#pragma once

#include "model/BeatRecords.h"
#include "ui/beats/LaneColumns.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace grovik
{
class ProjectStateService;

// One stroke of step toggles on one track of one pad: the steps it switches on (a default note
// where none is) and off, kept apart from the project while the button is held and stored as
// one named undo step when the stroke is committed. Another edit made meanwhile (a learned pad
// note, a Generate result) keeps its own undo step, and the stroke lands on top of it, touching
// only the steps it passed.
class StepToggleStroke
{
public:
    // Starts a stroke over the track's notes as the project holds them now.
    void start (const ProjectStateService&, int pad, int track, bool everyBar);
    // Switches the absolute steps from..to (inclusive, any order) on or off; with everyBar each
    // step inside the pad's loop also changes at the same position of every loop bar.
    void set (const ProjectStateService&, int from, int to, bool on);
    // Stores the stroke as one undo step named undoName (nothing when it changes nothing) and
    // ends it; false when nothing changed.
    bool commit (ProjectStateService&, const juce::String& undoName);
    void cancel() noexcept;

    bool isActive() const noexcept { return pad >= 0; }
    int getPad() const noexcept { return pad; }
    int getTrack() const noexcept { return track; }
    // The track's notes as the stroke leaves them: what the view shows while it runs.
    const std::vector<BeatEventV3>& workingNotes() const noexcept { return working; }

private:
    int pad = -1;
    int track = 0;
    bool everyBar = false;
    std::map<int, bool> targets; // absolute step -> on
    std::vector<BeatEventV3> before, working;
};

// Clicks and drags on a lane's note strip, turned into note edits of one track of the selected
// pad. A click toggles the note under the pointer ("Toggle step"); a drag switches steps on while
// moving right and off while moving left ("Draw steps"). With Ctrl held at the press the same
// positions change in every bar of the pad's loop. Each gesture is one undo step, stored at the
// release. The owning view decides where its strip lies, converts the pointer to absolute steps
// (0..127) and shows shownNotes() while the gesture runs.
class StepStripDrag
{
public:
    explicit StepStripDrag (ProjectStateService& projectService) : service (projectService) {}

    // On a press in the strip (never for a right button, in region mode or on a rendered pad).
    void begin (int track, int step, bool everyBar);
    // On every drag event, with the absolute step under the pointer.
    void dragTo (int step);
    // On release: a press that never reached another step toggles the note it landed on; a drag
    // stores its steps.
    void finish();
    // Drops the gesture without storing anything (region mode turned on under it).
    void cancel() noexcept;

    bool isActive() const noexcept { return anchor >= 0; }
    int getTrack() const noexcept { return stroke.getTrack(); }
    // The bar's notes of the dragged track as the gesture leaves them.
    BarNotes shownNotes (int bar) const { return readBarNotes (stroke.workingNotes(), bar); }

private:
    ProjectStateService& service;
    StepToggleStroke stroke;
    int anchor = -1;
    int last = -1;
    bool dragged = false;
};
} // namespace grovik

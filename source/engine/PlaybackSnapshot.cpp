/*
 * Builds the records the sequencer plays for a pad. buildPadSnapshot gets one list per track from
 * buildTrackEvents, which calls buildTrackPlaybackNotes to expand the notes into hits and convert
 * their times to engine ticks. It then adds the loop length and the FX window and hands the
 * finished snapshot to the caller. Bar ranges pass through clampBars, so notes, length and window
 * cover the same bars.
 */
#include "engine/PlaybackSnapshot.h"

#include "model/MidiExportDefaults.h"
#include "model/TrackHits.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
constexpr int ticksPerNudge = MidiExportDefaults::engineTicksPerNudge; // hit time unit -> engine ticks
constexpr std::int64_t noteOffLead = 250;

std::int64_t toEngineTicks (double hitTime) noexcept
{
    return (std::int64_t) std::llround (hitTime * ticksPerNudge);
}

void clampBars (int& startBar, int& endBar) noexcept
{
    // The start is clamped first because it is the lower bound for the end. An end before the
    // start therefore gives a loop of one bar: 3 to 1 becomes 3 to 3.
    startBar = std::clamp (startBar, 0, numBars - 1);
    endBar = std::clamp (endBar, startBar, numBars - 1);
}
} // namespace

PlaybackSnapshot::PlaybackSnapshot()
    : tracks (std::make_unique<std::vector<TrackPlaybackState>> (numTracks))
{
}

void PlaybackSnapshot::setLength (int beats) noexcept
{
    lengthBeats = beats;
    if (tracks != nullptr)
        for (auto& track : *tracks)
            track.lengthBeats = beats;
}

PlaybackSnapshotSet::PlaybackSnapshotSet()
    : snapshots (std::make_unique<std::vector<PlaybackSnapshot>> (initialSnapshotCount))
{
}

int loopLengthBeats (int startBar, int endBar) noexcept
{
    clampBars (startBar, endBar);
    return (endBar - startBar + 1) * 4;
}

PlaybackNoteList buildTrackPlaybackNotes (const TrackNotes& notes, int track, int startBar, int endBar,
                                          double swingAmount, bool trackSwingOn, const locks::Lane& loopLocks)
{
    clampBars (startBar, endBar);
    const int firstStep = stepsPerBar * startBar;
    const int lastStep = stepsPerBar * (endBar + 1) - 1;

    SwingSetting swing;
    swing.enabled = swingAmount > 0.0 && trackSwingOn;
    // The project's 0 to 1 becomes 0 to 0.5 for the hit expansion; 0.6 is passed on as 0.3.
    swing.amount = std::clamp (swingAmount, 0.0, 1.0) * 0.5;

    const auto hits = expandTrackHits (notes, firstStep, lastStep, swing);

    PlaybackNoteList list;
    list.reserve (hits.size());
    for (const auto& hit : hits)
    {
        PlaybackNote note;
        note.startTick = toEngineTicks (hit.time);
        // Hits closer together than the lead would end before they start, so a note lasts at least
        // one tick: with a start of 1000 and the next hit at 1200, 950 is raised to 1001.
        note.noteOffTick = std::max (note.startTick + 1, toEngineTicks (hit.nextTime) - noteOffLead);
        // The first hit of a step counts as sounding for a whole step whatever its duration; later
        // ratchet hits use their own.
        note.activeUntilTick = hit.ratchetIndex == 0
                                   ? note.startTick + MidiExportDefaults::engineTicksPerStep
                                   : note.startTick + toEngineTicks (hit.duration);
        note.velocity = hit.velocity;
        readStepLocks (loopLocks, note.locks, track, hit.step);
        list.push_back (note);
    }
    return list;
}

std::array<PlaybackNoteList, numTracks> buildTrackEvents (const PadPlaybackInputs& inputs)
{
    static const locks::Lane noLocks {};
    static const BeatNotes noNotes {};
    const auto& notes = inputs.notes != nullptr ? *inputs.notes : noNotes;
    const auto& lockBlock = inputs.loopLocks != nullptr ? *inputs.loopLocks : noLocks;

    std::array<PlaybackNoteList, numTracks> lists;
    for (int t = 0; t < numTracks; ++t)
        lists[(size_t) t] = buildTrackPlaybackNotes (notes[(size_t) t], t, inputs.startBar, inputs.endBar,
                                                     inputs.swingAmount, inputs.trackSwingOn[(size_t) t], lockBlock);
    return lists;
}

std::unique_ptr<PlaybackSnapshot> buildPadSnapshot (const PadPlaybackInputs& inputs)
{
    auto snapshot = std::make_unique<PlaybackSnapshot>();
    auto lists = buildTrackEvents (inputs);

    // The track builder clamps its own copies of the bars, so they are clamped again here for the
    // length and the window.
    int startBar = inputs.startBar, endBar = inputs.endBar;
    clampBars (startBar, endBar);
    snapshot->setLength (loopLengthBeats (startBar, endBar));

    if (inputs.fxLanes != nullptr)
    {
        const auto rack = inputs.fxRack != nullptr ? *inputs.fxRack : clearFxRack();
        snapshot->fxWindow = FxLaneWindow (*inputs.fxLanes, rack, startBar * stepsPerBar,
                                           (endBar - startBar + 1) * stepsPerBar);
    }

    // Every track receives a list, even an empty one, and moving avoids copying the notes.
    for (int t = 0; t < numTracks; ++t)
        (*snapshot->tracks)[(size_t) t].events = std::make_unique<PlaybackNoteList> (std::move (lists[(size_t) t]));
    return snapshot;
}
} // namespace grovik

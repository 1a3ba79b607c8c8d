#pragma once

#include "model/BeatRecords.h"
#include "model/FxModel.h"
#include "model/StepLocks.h"
#include "model/TrackVocabulary.h"
#include "engine/TransportState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace grovik
{
// Everything the sequencer plays of a pad is copied into these records on the message thread;
// the audio thread never reads the project. Times are engine ticks (96000 per beat, 24000 per
// step) counted from the first step of the pad's loop.

// One hit of one track as the sequencer plays it.
struct PlaybackNote
{
    std::int64_t startTick = 0;
    // When a MIDI-routed track releases the note: the next hit's start minus 250 ticks.
    std::int64_t noteOffTick = 0;
    // Until when the track counts as sounding (the views light the track meanwhile).
    std::int64_t activeUntilTick = 0;
    std::int32_t velocity = 0;
    LockBytes locks {}; // the track's lock bytes at the hit's step, 0 = no lock
};

using PlaybackNoteList = std::vector<PlaybackNote>;

// One track of a snapshot. Owns its list; a null list means no notes.
struct TrackPlaybackState
{
    int ticksPerStep = 24000;
    std::unique_ptr<PlaybackNoteList> events;
    int lengthBeats = 32;
};

// One pad as the audio thread sees it.
struct PlaybackSnapshot
{
    PlaybackSnapshot();

    FxLaneWindow fxWindow;
    // Set on a mutation whose FX rows were mutated: the sequencer then plays these rows.
    bool hasOwnFxLanes = false;
    std::unique_ptr<std::vector<TrackPlaybackState>> tracks;
    int lengthBeats = 32;

    // The snapshot and each of its track states take the new loop length. Audio-thread safe.
    void setLength (int beats) noexcept;
};

// The snapshots the audio thread owns: one per pad, plus the randomiser's mutations.
struct PlaybackSnapshotSet
{
    static constexpr int initialSnapshotCount = 128;

    PlaybackSnapshotSet();

    std::unique_ptr<std::vector<PlaybackSnapshot>> snapshots;
    std::unique_ptr<PlaybackSnapshot> nextMutation;   // waiting to be played
    std::unique_ptr<PlaybackSnapshot> activeMutation; // played in place of its pad
};

// What the snapshot of one pad is built from, read from the project by the caller on the
// message thread. `loopLocks` is the loop's lock block already moved to step 0; `fxLanes` are
// the pad's FX lanes in project steps (the window is cut from startBar on).
struct PadPlaybackInputs
{
    const BeatNotes* notes = nullptr;
    int startBar = 0;
    int endBar = 0;
    double swingAmount = 0.0;                 // 0..1, the project's swing
    std::array<bool, numTracks> trackSwingOn {};
    const locks::Lane* loopLocks = nullptr;
    const FxLanes* fxLanes = nullptr;
    const FxRackState* fxRack = nullptr;
};

// Loop length in beats of a pad whose loop runs from startBar to endBar (inclusive).
int loopLengthBeats (int startBar, int endBar) noexcept;

// The playback records of one track of a pad: its notes over the loop bars turned into timed
// hits (nudge, swing, ratchets) with the hits' step locks. Pure; message thread.
PlaybackNoteList buildTrackPlaybackNotes (const TrackNotes& notes, int track, int startBar, int endBar,
                                          double swingAmount, bool trackSwingOn, const locks::Lane& loopLocks);

// The twelve lists of a pad, in track order.
std::array<PlaybackNoteList, numTracks> buildTrackEvents (const PadPlaybackInputs& inputs);

// A complete snapshot of one pad: twelve lists, loop length, FX window. Message thread.
std::unique_ptr<PlaybackSnapshot> buildPadSnapshot (const PadPlaybackInputs& inputs);

} // namespace grovik

namespace Zel
{
// One MIDI message the sequencer sends out, at a sample position inside the current block.
struct MidiOutEvent
{
    std::int64_t samplePosition = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Where the sequencer's MIDI goes (the processor writes it into the block's MIDI buffer).
// Called on the audio thread: implementations must not allocate or lock.
class MIDIEventRenderer
{
public:
    virtual ~MIDIEventRenderer() = default;
    virtual void renderMidiEvent (const grovik::TransportState& transport, const MidiOutEvent& event) = 0;
};
} // namespace Zel

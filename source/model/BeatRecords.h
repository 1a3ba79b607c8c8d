#pragma once

#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace grovik
{
// One note of one track. Ranges (step 0..127, nudge 0..20, velocity 1..127, ratchet 2..4) are
// kept by the code that creates and edits notes; the codecs store whatever they are given.
struct BeatEventV3
{
    std::int32_t step = 0;
    std::int32_t nudge = 0;        // delay after the step, in 1/24 of a step
    std::int32_t velocity = 0;
    bool hasRatchet = false;
    std::int32_t ratchetCount = 2; // hits of a ratchet; 2 when there is none

    bool operator== (const BeatEventV3& o) const noexcept
    {
        return step == o.step && nudge == o.nudge && velocity == o.velocity
               && hasRatchet == o.hasRatchet && ratchetCount == o.ratchetCount;
    }
    bool operator!= (const BeatEventV3& o) const noexcept { return ! operator== (o); }
};

using TrackNotes = std::vector<BeatEventV3>;          // one track, sorted by step
using BeatNotes = std::array<TrackNotes, numTracks>;   // a whole beat

// Legacy {step, nudge, velocity} triples, kept only to be written as the old text form.
using LegacyTriple = std::vector<int>;
using LegacyTrackEvents = std::vector<LegacyTriple>;
using LegacyBeatEvents = std::array<LegacyTrackEvents, numTracks>;

// Per-track step lists (ascending) that select where an edit or a paste applies.
using TrackStepSelection = std::array<juce::Array<int>, numTracks>;

// The in-memory beat of one pad.
struct BeatSlot
{
    LegacyBeatEvents legacyEvents;
    BeatNotes events;
    int beatCount = defaultBeatCount;

    BeatSlot() = default;
    BeatSlot (int beatCountToUse, LegacyBeatEvents legacy, BeatNotes notes)
        : legacyEvents (std::move (legacy)), events (std::move (notes)), beatCount (beatCountToUse) {}

    // Drops legacy triples past the beat's last step, but only while the beat holds any note.
    void trimLegacyEvents();

    bool hasAnyNote() const noexcept;
};

// The "TrackEventsV3" form: 16 little-endian bytes per note (step, nudge, velocity, ratchet
// where 0 means none). An empty list still gives a (zero-length) binary value.
juce::var encodeTrackEventsV3 (const TrackNotes& notes);

// Reads whatever whole records the value holds, in stored order, without sorting or checking
// ranges: callers that index fixed-size storage check the steps themselves.
TrackNotes decodeTrackEventsV3 (const juce::var& value);

// The legacy "TrackEvents" text: "step,nudge,velocity;" per triple ("0,0,100;4,3,90;").
std::string encodeLegacyTrackEvents (const LegacyTrackEvents& triples);

// The notes of each track that has a non-empty step list and lie on its listed steps, moved so
// that the track's lowest listed step becomes step 0. Tracks with no steps get no entry.
std::map<int, TrackNotes> eventsAtSteps (const BeatNotes& notes, const TrackStepSelection& steps);

// Merge freshly made lists into a pad. With every mask empty, the listed tracks are replaced
// whole; otherwise only the masked steps of the masked tracks are replaced and re-sorted.
void mergeTrackEvents (const BeatNotes& newEvents, BeatNotes& slotEvents,
                       const std::vector<int>& tracks, const TrackStepSelection& masks);
void mergeLegacyEvents (const LegacyBeatEvents& newEvents, LegacyBeatEvents& slotEvents,
                        const std::vector<int>& tracks, const TrackStepSelection& masks);

// Binary-search membership in an ascending step list.
bool containsStep (const juce::Array<int>& sortedSteps, int step) noexcept;

// Orders a track's notes by step; notes on one step keep their order.
void sortByStep (TrackNotes& notes);

// Whether any note of the track sits on the step.
bool holdsStep (const TrackNotes& notes, int step) noexcept;
bool containsStep (const std::vector<int>& sortedSteps, int step) noexcept;

} // namespace grovik

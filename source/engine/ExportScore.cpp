/*
 * Turns one loop's notes, regions, locks and effects into the text of a Csound score.
 * buildExportScore works from the inputs alone: it checks tempo and loop length, then expands each
 * chosen track into hits and writes a note line per hit, preceded by the choke lines that share
 * its start. Fields are positional, so their order must match what the instruments read. Numbers
 * pass through the two score formatters, which keep them finite and independent of the locale.
 */
#include "engine/ExportScore.h"

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/ParameterText.h"
#include "model/ProjectStateService.h"
#include "model/TrackHits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grovik
{
namespace
{
constexpr double hitTicksPerBeat = ticksPerStep * 4.0;
constexpr double fxStepBeats = 0.25;
// The buses and output stages between the voices and the final stage, in score order.
constexpr std::array<int, 12> busInstruments { 201, 202, 203, 211, 212, 213, 214, 221, 222, 223, 224, 225 };
// Csound runs instruments in ascending number within a control period, so this one follows the
// buses 201 to 225.
constexpr int finalStageInstrument = 230;

std::string formatWith (double value, std::chars_format format)
{
    if (! std::isfinite (value))
        value = 0.0;
    char buffer[64];
    // to_chars adds no terminating zero, so the text ends at result.ptr.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, 6);
    return std::string (buffer, result.ptr);
}

// A track's lock bytes lie side by side, numLockParams * numSteps of them, and one nonzero byte
// anywhere counts as a lock.
bool trackHasLocks (const locks::Lane& lane, int track)
{
    const auto first = lane.begin() + (std::ptrdiff_t) locks::byteIndex (track, 0, 0);
    const auto last = first + numLockParams * numSteps;
    return std::any_of (first, last, [] (std::uint8_t b) { return b != 0; });
}

// Every FX-lane line of the loop, in step order, in one entry; the window reads its rows as the
// live sequencer does, so an export plays the same effects as playback.
juce::String buildFxEntry (const FxLaneWindow& window, double tempo)
{
    // Frames over rate give seconds, and tempo / 60 turns those into beats: a lead of 0.01 s at
    // 120 BPM is 0.02 beats.
    const double leadBeats = tempo > 0.0 ? tempo * fxLeadFrames / CsoundEngine::engineRate / 60.0 : 0.0;
    juce::String entry;
    for (int step = 0; step < window.length; ++step)
        window.appendEventsAtStep (step, [&] (const FxStepEvent& e)
        {
            appendFxScoreEvent (entry, step, e.fxType, e.runLength, e.tie, e.value, e.params, fxStepBeats, leadBeats);
        });
    return entry;
}
} // namespace

void ExportScoreInputs::setSwing (const SwingSettings& swing)
{
    swingAmount = swing.amount;
    for (int t = 0; t < numTracks; ++t)
        swingOn[(size_t) t] = swing.trackSwingOn[t];
}

std::string scoreFixed (double value) { return formatFixed (std::isfinite (value) ? value : 0.0, 6); }

std::string scoreGeneral (double value) { return formatWith (value, std::chars_format::general); }

std::vector<juce::String> buildExportScore (const ExportScoreInputs& in)
{
    std::vector<juce::String> lines;
    const double T = in.tempo;
    const int L = in.loopBeats;
    if (! std::isfinite (T) || ! (T > 0.0) || L < 1)
        return lines;

    const auto F = [] (double v) { return scoreFixed (v); };
    const auto G = [] (double v) { return scoreGeneral (v); };
    const std::string loopText = F (L);

    lines.emplace_back ("t 0 " + F (T) + "\n");
    lines.emplace_back ("i99  0.0 " + loopText + "\n");
    lines.emplace_back ("i100 0.0 " + loopText + "\n");
    lines.emplace_back ("i20  0.0 " + loopText + "\n");

    const double loopSeconds = L * 60.0 / T;
    const SwingSetting noSwing;

    for (const int t : in.tracks)
    {
        // The track number indexes several fixed arrays below, so an invalid one is skipped first.
        if (! isValidTrack (t))
            continue;

        const int instrument = t + firstVoiceInstrument;
        const int slot = juce::jlimit (0, 7, in.slots[(size_t) t]);
        const int table = sampleTableNumber (t, slot);
        const int frames = in.tableFrames[(size_t) t][(size_t) slot];
        const auto region = in.regions != nullptr ? (*in.regions)[(size_t) t].normalised() : sample::Region {};

        // The score counts in beats, so seconds are converted: 0.5 s at 120 BPM is 1 beat.
        const double lengthBeats = region.durationSeconds (frames, loopSeconds) * T / 60.0;
        const bool hasLocks = in.locks != nullptr && trackHasLocks (*in.locks, t);
        // Lock values come after the five region fields, so a track with locks must write those
        // fields even for a default region, or the locks would land in the wrong places.
        const bool writeRegion = ! region.isDefault() || hasLocks;
        const auto frameValues = region.toFrames (frames);

        std::string regionFields;
        if (writeRegion)
            regionFields = " " + G (frameValues.startFrame) + " " + G (frameValues.endFrame) + " "
                           + G (frameValues.reverse) + " " + G (frameValues.loop) + " " + F (frameValues.reserved);

        SwingSetting swing = noSwing;
        // The amount is clamped to 0..1 and halved, so 0.6 becomes 0.3 and full swing 0.5.
        if (in.swingAmount > 0.0 && in.swingOn[(size_t) t])
            swing = { juce::jlimit (0.0, 1.0, in.swingAmount) * 0.5, true };

        const int group = in.chokeGroups[(size_t) t];
        for (const auto& hit : expandTrackHits (in.notes[(size_t) t], 0, L * 4 - 1, swing))
        {
            const double start = hit.time / hitTicksPerBeat;
            const std::string startText = F (start);

            // The hit's own instrument gets this line whatever its choke group; group 0 means no
            // group. With tracks 2 and 5 in group 1, a hit on 2 also writes a line for 5, even if
            // 5 is not among the exported tracks.
            lines.emplace_back ("i1 " + startText + " 0.01 " + F (instrument) + "\n");
            if (group != 0)
                for (int u = 0; u < numTracks; ++u)
                    if (u != t && in.chokeGroups[(size_t) u] == group)
                        lines.emplace_back ("i1 " + startText + " 0.01 " + F (u + firstVoiceInstrument) + "\n");

            // The length is cut at the loop's end: a hit at beat 3.5 of a 4-beat loop lasts at
            // most 0.5 beats.
            std::string note = "i" + F (instrument) + " " + startText + " " + F (std::min (lengthBeats, L - start)) + " "
                               + F (hit.velocity / 127.0) + " " + F (table) + regionFields;
            if (hasLocks)
            {
                LockBytes bytes {};
                LockEngineValues values {};
                // Once a track has any lock, each of its notes carries the full set of values. The
                // clamp keeps the step inside the lane.
                lockValuesForEngine (values, readStepLocks (*in.locks, bytes, t, std::clamp (hit.step, 0, numSteps - 1)));
                for (const double v : values)
                    note += " " + F (v);
            }
            lines.emplace_back (note + "\n");
        }
    }

    for (const int n : busInstruments)
        lines.emplace_back ("i" + std::to_string (n) + " 0.0 " + loopText + "\n");

    if (in.fxWindow != nullptr)
        lines.push_back (buildFxEntry (*in.fxWindow, T));

    lines.emplace_back ("i" + std::to_string (finalStageInstrument) + " 0.0 " + loopText + "\n");
    return lines;
}
} // namespace grovik

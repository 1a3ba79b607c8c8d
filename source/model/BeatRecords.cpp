/*
 * Converts a pad's notes between vectors and their stored forms, and merges or cuts out selections
 * of steps. The binary codec packs fixed-size records, while the legacy lists are only written out
 * as text. Both kinds of list go through one merge template, which differs only in how it obtains
 * an entry's step. Step selections are looked up by binary search, so callers of the merges must
 * pass masks in ascending order.
 */
#include "model/BeatRecords.h"

#include <algorithm>
#include <climits>

namespace grovik
{
namespace
{
constexpr size_t recordSize = 16;

void writeInt32LE (std::uint8_t* dest, std::int32_t value) noexcept
{
    // Going through unsigned keeps the shifts well defined for negative values: -1 is stored as
    // four 0xff bytes.
    const auto u = (std::uint32_t) value;
    dest[0] = (std::uint8_t) (u & 0xff);
    dest[1] = (std::uint8_t) ((u >> 8) & 0xff);
    dest[2] = (std::uint8_t) ((u >> 16) & 0xff);
    dest[3] = (std::uint8_t) ((u >> 24) & 0xff);
}

std::int32_t readInt32LE (const std::uint8_t* src) noexcept
{
    // Each byte is widened before its shift, because a plain byte would promote to signed int and
    // 0x80 shifted by 24 would not fit.
    const auto u = (std::uint32_t) src[0] | ((std::uint32_t) src[1] << 8)
                   | ((std::uint32_t) src[2] << 16) | ((std::uint32_t) src[3] << 24);
    return (std::int32_t) u;
}

// A legacy triple without values has no step: it never matches a mask and sorts first.
int legacyStep (const LegacyTriple& t) noexcept { return t.empty() ? INT_MIN : t.front(); }
int noteStep (const BeatEventV3& e) noexcept { return e.step; }

bool allMasksEmpty (const TrackStepSelection& masks)
{
    return std::all_of (masks.begin(), masks.end(), [] (const juce::Array<int>& m) { return m.isEmpty(); });
}

template <typename Entry, typename StepOf>
void mergeLists (const std::array<std::vector<Entry>, numTracks>& newLists,
                 std::array<std::vector<Entry>, numTracks>& slotLists,
                 const std::vector<int>& tracks, const TrackStepSelection& masks, StepOf stepOf)
{
    // Without a mask, whole track lists are copied over, even when the new list is empty, and
    // track numbers that isValidTrack refuses are skipped. With any mask set, the tracks argument
    // is not consulted at all.
    if (allMasksEmpty (masks))
    {
        for (int t : tracks)
            if (isValidTrack (t))
                slotLists[(size_t) t] = newLists[(size_t) t];
        return;
    }

    for (size_t t = 0; t < (size_t) numTracks; ++t)
    {
        const auto& mask = masks[t];
        if (mask.isEmpty())
            continue;

        auto& list = slotLists[t];
        // Old entries on masked steps go first, so a masked step for which the new list has
        // nothing ends up empty.
        list.erase (std::remove_if (list.begin(), list.end(),
                                    [&] (const Entry& e) { return containsStep (mask, stepOf (e)); }),
                    list.end());

        // New entries outside the mask are ignored. With mask {4, 8}, a new note on step 5 is not
        // added and an old one there stays.
        for (const auto& e : newLists[t])
            if (containsStep (mask, stepOf (e)))
                list.push_back (e);

        // The appended entries lie at the end until this sort. Being stable, it keeps the order of
        // entries that share a step.
        std::stable_sort (list.begin(), list.end(),
                          [&] (const Entry& a, const Entry& b) { return stepOf (a) < stepOf (b); });
    }
}
} // namespace

bool containsStep (const juce::Array<int>& sortedSteps, int step) noexcept
{
    return std::binary_search (sortedSteps.begin(), sortedSteps.end(), step);
}

bool containsStep (const std::vector<int>& sortedSteps, int step) noexcept
{
    return std::binary_search (sortedSteps.begin(), sortedSteps.end(), step);
}

bool BeatSlot::hasAnyNote() const noexcept
{
    return std::any_of (events.begin(), events.end(), [] (const TrackNotes& n) { return ! n.empty(); });
}

void BeatSlot::trimLegacyEvents()
{
    if (! hasAnyNote())
        return;

    // Four steps make one beat, so a beatCount of 16 keeps steps 0 to 63. Empty triples have no
    // step to compare and are kept.
    const int lastStep = beatCount * 4 - 1;
    for (auto& list : legacyEvents)
        list.erase (std::remove_if (list.begin(), list.end(),
                                    [lastStep] (const LegacyTriple& t) { return ! t.empty() && t.front() > lastStep; }),
                    list.end());
}

juce::var encodeTrackEventsV3 (const TrackNotes& notes)
{
    juce::MemoryBlock block (notes.size() * recordSize, true);
    auto* out = static_cast<std::uint8_t*> (block.getData());

    for (const auto& n : notes)
    {
        // Zero on disk means no ratchet, whatever ratchetCount holds. A flagged count is forced
        // into 2..4, so 1 is written as 2 and 7 as 4.
        const std::int32_t ratchet = n.hasRatchet ? juce::jlimit (2, 4, (int) n.ratchetCount) : 0;
        writeInt32LE (out + 0, n.step);
        writeInt32LE (out + 4, n.nudge);
        writeInt32LE (out + 8, n.velocity);
        writeInt32LE (out + 12, ratchet);
        out += recordSize;
    }

    return juce::var (std::move (block));
}

TrackNotes decodeTrackEventsV3 (const juce::var& value)
{
    TrackNotes notes;
    const auto* block = value.getBinaryData();
    if (block == nullptr || block->getSize() < recordSize)
        return notes;

    // Integer division drops an incomplete tail: 40 bytes give two records and the last 8 bytes
    // are not read.
    const size_t count = block->getSize() / recordSize;
    const auto* in = static_cast<const std::uint8_t*> (block->getData());
    notes.reserve (count);

    for (size_t i = 0; i < count; ++i, in += recordSize)
    {
        BeatEventV3 e;
        e.step = readInt32LE (in + 0);
        e.nudge = readInt32LE (in + 4);
        e.velocity = readInt32LE (in + 8);
        const auto ratchet = readInt32LE (in + 12);
        e.hasRatchet = ratchet != 0;
        // Any non-zero value counts as a ratchet, but the count stays within 2..4: a stored 1
        // reads as 2 and a stored 9 as 4.
        e.ratchetCount = ratchet >= 2 ? std::min (ratchet, 4) : 2;
        notes.push_back (e);
    }

    return notes;
}

std::string encodeLegacyTrackEvents (const LegacyTrackEvents& triples)
{
    std::string text;
    for (const auto& triple : triples)
    {
        // Commas go only between values, so an empty triple is written as a lone ";".
        for (size_t i = 0; i < triple.size(); ++i)
        {
            if (i > 0)
                text += ',';
            text += std::to_string (triple[i]); // "%d": no grouping or locale digits
        }
        text += ';';
    }
    return text;
}

std::map<int, TrackNotes> eventsAtSteps (const BeatNotes& notes, const TrackStepSelection& steps)
{
    std::map<int, TrackNotes> result;

    for (int t = 0; t < numTracks; ++t)
    {
        // A copy, since the selection is const and must be sorted both for the binary search and
        // for finding the lowest step.
        auto listed = steps[(size_t) t];
        if (listed.isEmpty())
            continue;

        listed.sort();
        const int base = listed.getFirst();
        // Indexing creates the entry at once, so a track with listed steps but no notes on them
        // still appears, with an empty list.
        auto& entry = result[t];

        for (const auto& e : notes[(size_t) t])
        {
            if (containsStep (listed, e.step))
            {
                auto moved = e;
                // With steps 20 and 24 listed, a note on 24 moves to 4, even if no note lies on
                // 20.
                moved.step -= base;
                entry.push_back (moved);
            }
        }
    }

    return result;
}

void mergeTrackEvents (const BeatNotes& newEvents, BeatNotes& slotEvents,
                       const std::vector<int>& tracks, const TrackStepSelection& masks)
{
    mergeLists (newEvents, slotEvents, tracks, masks, noteStep);
}

void mergeLegacyEvents (const LegacyBeatEvents& newEvents, LegacyBeatEvents& slotEvents,
                        const std::vector<int>& tracks, const TrackStepSelection& masks)
{
    mergeLists (newEvents, slotEvents, tracks, masks, legacyStep);
}
void sortByStep (TrackNotes& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
}

bool holdsStep (const TrackNotes& notes, int step) noexcept
{
    return std::any_of (notes.begin(), notes.end(), [step] (const BeatEventV3& e) { return e.step == step; });
}
} // namespace grovik

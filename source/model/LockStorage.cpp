/*
 * Stores step locks as one hex text per pad, track and parameter, and decides which parameters a
 * track's lanes show. Loading a pad fetches each lane's property by its key, decodes the text to
 * bytes and copies them into one block; encoding goes the other way. Blocks can then be compared
 * byte by byte to get a list of edits. The lane functions work on slot arrays passed by value or
 * const reference and return new ones.
 */
#include "model/LockStorage.h"

#include "model/ProjectTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace grovik
{
namespace
{
juce::Identifier makeStepLockKey (int pad, int track, int param)
{
    return juce::Identifier ("Lock" + juce::String (pad) + "_" + juce::String (track) + "_" + juce::String (param));
}
} // namespace

juce::Identifier stepLockKey (int pad, int track, int param)
{
    // Every playback rebuild reads the 180 lanes of all sixteen pads: building and pooling each
    // name again cost more than reading the locks, so the names the service writes are made once.
    static const std::vector<juce::Identifier> keys = [] {
        std::vector<juce::Identifier> all;
        all.reserve ((size_t) (numPads * numTracks * numLockParams));
        for (int p = 0; p < numPads; ++p)
            for (int t = 0; t < numTracks; ++t)
                for (int q = 0; q < numLockParams; ++q)
                    all.push_back (makeStepLockKey (p, t, q));
        return all;
    }();
    // The index follows the nesting of the loops above, pad outermost and parameter innermost, so
    // the two must change together. Indices out of range get a name built on the spot.
    if (isValidPad (pad) && isValidTrack (track) && param >= 0 && param < numLockParams)
        return keys[(size_t) ((pad * numTracks + track) * numLockParams + param)];
    return makeStepLockKey (pad, track, param);
}

juce::Identifier lockSlotsKey (int track) { return juce::Identifier ("Slots" + juce::String (track)); }

// Track and parameter must be valid, as they go unchecked into the byte index. A byte of 165 is
// written as "a5".
juce::String encodeLockLaneText (const locks::Lane& block, int track, int param)
{
    static constexpr char hex[] = "0123456789abcdef";
    char text[numSteps * 2 + 1] {};
    bool any = false;
    for (int s = 0; s < numSteps; ++s)
    {
        const auto byte = block[locks::byteIndex (track, param, s)];
        any = any || byte != 0;
        text[2 * s] = hex[byte >> 4];
        text[2 * s + 1] = hex[byte & 15];
    }
    return any ? juce::String (text) : juce::String();
}

namespace
{
// Upper-case digits also read as 0, so "A5" decodes to 5, not 165.
int nibble (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a') + 10;
    return 0;
}
} // namespace

std::array<std::uint8_t, (size_t) numSteps> decodeLockLaneBytes (const juce::String& text)
{
    std::array<std::uint8_t, (size_t) numSteps> bytes {};
    // Byte-wise: any character outside 0-9 and a-f reads as 0, multi-byte ones included.
    const char* raw = text.toRawUTF8();
    const auto length = std::strlen (raw);
    // A step needs both of its digits: "7f3" gives 127 for step 0, and the lone 3 is dropped.
    for (int s = 0; s < numSteps && length >= (size_t) (2 * s + 2); ++s)
        bytes[(size_t) s] = (std::uint8_t) ((nibble (raw[2 * s]) << 4) | nibble (raw[2 * s + 1]));
    return bytes;
}

void decodeLockLaneText (locks::Lane& block, int track, int param, const juce::String& text)
{
    if (! isValidTrack (track) || param < 0 || param >= numLockParams)
        return;
    // Copies the whole lane, zeros included, so a short text also clears the locks the block held
    // on later steps. This relies on a lane's steps lying next to each other in the block.
    const auto bytes = decodeLockLaneBytes (text);
    std::copy (bytes.begin(), bytes.end(), block.begin() + (std::ptrdiff_t) locks::byteIndex (track, param, 0));
}

locks::Lane readStepLockBlock (const juce::ValueTree& stepLocks, int pad)
{
    locks::Lane block {};
    if (! stepLocks.isValid())
        return block;
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            if (const auto* value = stepLocks.getPropertyPointer (stepLockKey (pad, t, p)))
                decodeLockLaneText (block, t, p, value->toString());
    return block;
}

// Each edit carries the byte from `after`, so applying them all to `before` gives `after`; a
// removed lock appears as value 0.
std::vector<LockEdit> diffLockBlocks (const locks::Lane& before, const locks::Lane& after)
{
    std::vector<LockEdit> edits;
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            for (int s = 0; s < numSteps; ++s)
            {
                const auto i = locks::byteIndex (t, p, s);
                if (before[i] != after[i])
                    edits.push_back ({ t, p, s, after[i] });
            }
    return edits;
}

LockSlots placeLockedParams (int track, const LockLaneMask& withLocks)
{
    auto slots = defaultLockSlots (track);
    if (! isValidTrack (track))
        return slots;
    const auto& locked = withLocks[(size_t) track];

    // With lanes showing 0, 1, 2 and locks on 1, 5 and 7, where 5 precedes 7 in the fallback
    // order, 5 takes the last lane and 7 the first, giving 7, 1, 5. A parameter placed here holds
    // locks itself, so a later one cannot push it out. Once every lane shows a locked parameter,
    // the rest stay unplaced.
    for (int param : lockLaneFallbackOrder)
    {
        if (locked[(size_t) param] == 0 || std::find (slots.begin(), slots.end(), param) != slots.end())
            continue;
        for (int lane = numLockLanes - 1; lane >= 0; --lane)
        {
            const int shown = slots[(size_t) lane];
            if (shown < 0 || shown >= numLockParams || locked[(size_t) shown] == 0)
            {
                slots[(size_t) lane] = param;
                break;
            }
        }
    }
    return slots;
}

// From lanes 0, 1, 2, choosing 2 for lane 0 swaps to 2, 1, 0 and removes nothing; choosing 5 gives
// 5, 1, 2 and reports 0 as removed.
LockLaneChoice chooseLockLane (const LockSlots& current, int lane, int param)
{
    LockLaneChoice choice;
    choice.slots = current;
    if (lane < 0 || lane >= numLockLanes || param < 0 || param >= numLockParams)
        return choice;

    const int old = current[(size_t) lane];
    if (old == param)
        return choice;

    choice.changed = true;
    const auto other = std::find (choice.slots.begin(), choice.slots.end(), param);
    if (other != choice.slots.end())
        *other = old; // the two lanes swap: nothing leaves the track
    else
        choice.removedParam = old;
    // Written after the search, which could otherwise find the parameter in this very lane and put
    // the old one back.
    choice.slots[(size_t) lane] = param;
    return choice;
}
} // namespace grovik

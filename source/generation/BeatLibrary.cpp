/*
 * Parses the beat library's text into entries, pattern templates and fills, then derives the
 * lookup tables from the entries. loadBeatLibrary splits the text into lines and picks a parser by
 * the first character; a bad header drops the whole line, a bad hit token only itself, and both
 * are noted in the optional report. buildLibraryIndex must run after the entries are complete,
 * because the buckets hold positions in that list and the variations are differences between an
 * entry's bars. It uses diffBars to find a variation and variationSignature to merge equal ones.
 */
#include "generation/BeatLibrary.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace grovik
{
namespace
{
// Carriage return counts as space, so lines ending in CR LF give the same tokens as lines ending
// in LF.
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads a decimal integer with an optional sign at `pos` the way "%d" does, without the C
// locale: digits are ASCII only. False when no digit follows or the value does not fit an int.
bool readInt (std::string_view text, size_t& pos, int& out) noexcept
{
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
    {
        negative = text[p] == '-';
        ++p;
    }
    const size_t digitsStart = p;
    std::int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
    {
        value = value * 10 + (text[p] - '0');
        // One more than the largest int is let through here because -2147483648 is valid; the
        // positive value is rejected below. Stopping this early also keeps the 64-bit value from
        // overflowing on long digit runs.
        if (value > static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1)
            return false;
        ++p;
    }
    if (p == digitsStart)
        return false;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    // Output and position change only on success, so a failed read leaves both as they were.
    out = static_cast<int> (value);
    pos = p;
    return true;
}

// A whole whitespace-free token that is exactly one integer.
bool readWholeInt (std::string_view token, int& out) noexcept
{
    size_t pos = 0;
    // "12x" fails because reading stops at position 2 of 3.
    return readInt (token, pos, out) && pos == token.size();
}

// "%d.%d.%d.%d": four integers joined by dots; anything after the fourth is ignored.
bool readFourInts (std::string_view token, int (&v)[4]) noexcept
{
    size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            // "3.4.0" fails here, at the missing third dot. The numbers read up to then stay in
            // `v`, so callers must not use it after a false result.
            if (pos >= token.size() || token[pos] != '.')
                return false;
            ++pos;
        }
        if (! readInt (token, pos, v[i]))
            return false;
    }
    return true;
}

// The tokens are views into the line and hold no text of their own, so the text must outlive them.
// Runs of spaces and spaces at either end give no empty tokens.
std::vector<std::string_view> splitTokens (std::string_view line)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && isSpace (line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && ! isSpace (line[i]))
            ++i;
        if (i > start)
            tokens.push_back (line.substr (start, i - start));
    }
    return tokens;
}

// Callers may pass a null list when no report is wanted; the note is then discarded.
void noteDrop (std::vector<LibraryLoadReport::Drop>* list, int lineNumber, std::string what)
{
    if (list != nullptr)
        list->push_back ({ lineNumber, std::move (what) });
}

// Reads "genre dense tense group bars" followed by hits written as track.step.offset.velocity.
// Steps count through all bars of the entry, and the hits are spread over the bars here. The entry
// joins the library only at the end, so a dropped line leaves nothing behind.
void parseEntryLine (BeatLibrary& library, std::string_view line, int lineNumber, LibraryLoadReport* report)
{
    auto* droppedLines = report != nullptr ? &report->droppedLines : nullptr;
    auto* droppedTokens = report != nullptr ? &report->droppedTokens : nullptr;

    const auto tokens = splitTokens (line);
    int header[5] {};
    if (tokens.size() < 5)
    {
        noteDrop (droppedLines, lineNumber, "entry header needs five integers");
        return;
    }
    for (int i = 0; i < 5; ++i)
    {
        if (! readWholeInt (tokens[static_cast<size_t> (i)], header[i]))
        {
            noteDrop (droppedLines, lineNumber, "entry header needs five integers");
            return;
        }
    }

    const int genre = header[0], dense = header[1], tense = header[2], group = header[3], bars = header[4];
    if (genre < 0 || genre >= libraryGenreCount || (dense != 0 && dense != 1) || (tense != 0 && tense != 1)
        || group < 0 || group >= libraryGroupCount || (bars != 1 && bars != 2 && bars != 4))
    {
        noteDrop (droppedLines, lineNumber, "entry header out of range");
        return;
    }

    LibraryEntry entry;
    entry.genre = genre;
    entry.dense = dense;
    entry.tense = tense;
    entry.group = group;
    entry.bars.resize (static_cast<size_t> (bars));

    const int totalSteps = bars * 16;
    bool anyHit = false;
    for (size_t t = 5; t < tokens.size(); ++t)
    {
        int v[4] {};
        if (! readFourInts (tokens[t], v) || v[0] < 0 || v[0] >= libraryTrackCount || v[1] < 0)
        {
            noteDrop (droppedTokens, lineNumber, std::string (tokens[t]));
            continue;
        }

        int step = v[1];
        int offset = v[2];
        // The largest int has no successor, and 0 is the right replacement: 2147483648 is a
        // multiple of 16, 32 and 64, so it would wrap to step 0 below.
        if (offset > 20)
        {
            // A hit pushed more than most of a step late lands on the next step.
            step = step == std::numeric_limits<int>::max() ? 0 : step + 1;
            offset = 0;
        }
        // Steps past the end wrap round instead of being dropped. In a two-bar entry, step 31 with
        // an offset of 25 moves to 32 and so becomes the first step of the first bar.
        step %= totalSteps;
        // Early hits are placed exactly on their step, so stored offsets run from 0 to 20.
        if (offset < 0)
            offset = 0;

        LibraryHit hit;
        hit.track = v[0];
        hit.step = step % 16;
        hit.offset = offset;
        hit.velocity = std::clamp (v[3], 1, 127);
        hit.count = 1;

        // The wrapped step picks the bar: step 20 of a two-bar entry is step 4 of the second bar.
        auto& bar = entry.bars[static_cast<size_t> (step / 16)];
        auto same = std::find_if (bar.begin(), bar.end(), [&] (const LibraryHit& h) {
            return h.track == hit.track && h.step == hit.step;
        });
        if (same != bar.end())
        {
            // A repeated stroke on a step is how the text writes a ratchet.
            same->count = std::min (same->count + 1, libraryMaxCount);
            // A ratchet starts on the step itself and takes the loudest of its strokes, so 90
            // followed by 100 gives 100.
            same->offset = 0;
            same->velocity = std::max (same->velocity, hit.velocity);
        }
        else
        {
            bar.push_back (hit);
            entry.tracksUsed.insert (hit.track);
        }
        anyHit = true;
    }

    // An entry whose hit tokens were all dropped ends here too, so each stored entry has at least
    // one hit.
    if (! anyHit)
    {
        noteDrop (droppedLines, lineNumber, "entry without a hit");
        return;
    }

    std::array<std::vector<int>, libraryTrackCount> velocities;
    for (auto& bar : entry.bars)
    {
        // The order by step, then track, matters beyond tidiness: diffBars keeps it, and
        // variationSignature gives equal strings only for hits in equal order.
        std::stable_sort (bar.begin(), bar.end(), [] (const LibraryHit& a, const LibraryHit& b) {
            return a.step != b.step ? a.step < b.step : a.track < b.track;
        });
        for (const auto& h : bar)
            velocities[static_cast<size_t> (h.track)].push_back (h.velocity);
    }
    for (size_t track = 0; track < velocities.size(); ++track)
    {
        auto& list = velocities[track];
        if (list.empty())
            continue;
        std::sort (list.begin(), list.end());
        // With an even number of values this is the upper of the middle two: 60, 80, 100, 110
        // gives 100. The values come from all bars of the entry, and a ratchet counts once.
        entry.medianVelocity[track] = list[list.size() / 2];
    }

    library.entries.push_back (std::move (entry));
    if (report != nullptr)
        ++report->entryLines;
}

// Reads a line starting with P (pattern) or F (fill): category, genre mask, density mask and
// length, then the hits. The line must not be empty, which loadBeatLibrary ensures before calling.
void parseTemplateLine (BeatLibrary& library, std::string_view line, int lineNumber, LibraryLoadReport* report)
{
    auto* droppedLines = report != nullptr ? &report->droppedLines : nullptr;
    auto* droppedTokens = report != nullptr ? &report->droppedTokens : nullptr;

    const bool isFill = line.front() == 'F';
    // Cutting off the letter first lets the category follow it with or without a space.
    const auto tokens = splitTokens (line.substr (1));
    int header[4] {};
    if (tokens.size() < 4)
    {
        noteDrop (droppedLines, lineNumber, "template header needs four integers");
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (! readWholeInt (tokens[static_cast<size_t> (i)], header[i]))
        {
            noteDrop (droppedLines, lineNumber, "template header needs four integers");
            return;
        }
    }

    LibraryTemplate result;
    result.category = header[0];
    // The header accepts negative numbers, and the conversion makes -1 a mask with all bits set.
    result.genreMask = static_cast<unsigned> (header[1]);
    result.densityMask = static_cast<unsigned> (header[2]);
    result.length = header[3];

    // The length is checked differently for the two kinds: 0 to 15 for a fill, 1 or 2 bars for a
    // pattern.
    const bool lengthOk = isFill ? (result.length >= 0 && result.length <= 15)
                                 : (result.length == 1 || result.length == 2);
    if (result.category < 0 || result.category > 2 || ! lengthOk)
    {
        noteDrop (droppedLines, lineNumber, "template header out of range");
        return;
    }

    // Template steps are not wrapped as entry steps are: a token at or past the limit is dropped.
    // A two-bar pattern keeps steps 0 to 31 in one list.
    const int stepLimit = isFill ? 16 : result.length * 16;
    const auto& categoryTracks = templateCategoryTracks (result.category);
    for (size_t t = 4; t < tokens.size(); ++t)
    {
        int v[4] {};
        const bool ok = readFourInts (tokens[t], v) && v[1] >= 0 && v[1] < stepLimit
                        && std::find (categoryTracks.begin(), categoryTracks.end(), v[0]) != categoryTracks.end();
        if (! ok)
        {
            noteDrop (droppedTokens, lineNumber, std::string (tokens[t]));
            continue;
        }
        LibraryHit hit;
        hit.track = v[0];
        hit.step = v[1];
        hit.offset = 0;
        // The third and fourth numbers are velocity and count here, while in an entry line they
        // are offset and velocity. Repeated tokens are not merged into a ratchet, since the count
        // is written out.
        hit.velocity = std::clamp (v[2], 1, 127);
        hit.count = std::clamp (v[3], 1, libraryMaxCount);
        result.hits.push_back (hit);
    }

    if (isFill)
    {
        // A fill without hits still counts: it clears the rest of the bar.
        library.fills.push_back (std::move (result));
        if (report != nullptr)
            ++report->fillLines;
        return;
    }
    if (result.hits.empty())
    {
        noteDrop (droppedLines, lineNumber, "pattern template without a hit");
        return;
    }
    library.patterns.push_back (std::move (result));
    if (report != nullptr)
        ++report->patternLines;
}
} // namespace

// The lists are static, so the returned reference stays valid. An unknown category gets an empty
// list, which would match no track.
const std::vector<int>& templateCategoryTracks (int category)
{
    static const std::vector<int> rim { 1 };
    static const std::vector<int> toms { 6, 7, 8 };
    static const std::vector<int> cabasa { 11 };
    static const std::vector<int> none;
    switch (category)
    {
        case 0: return rim;
        case 1: return toms;
        case 2: return cabasa;
        default: return none;
    }
}

void loadBeatLibrary (BeatLibrary& library, const juce::String& text, LibraryLoadReport* report)
{
    // Loading replaces the library's content, but the report is not reset: its counts and notes
    // add to what it already holds.
    library.entries.clear();
    library.patterns.clear();
    library.fills.clear();

    // This copy must live until the loop ends, because lines and tokens are views into it. Notes
    // in the report are copied into strings of their own.
    const std::string utf8 = text.toStdString();
    const std::string_view all (utf8);
    size_t start = 0;
    int lineNumber = 0;
    // `start` may equal the size when the text ends in a line break. The last line is then empty,
    // and the check on `end` leaves the loop.
    while (start <= all.size())
    {
        size_t end = all.find ('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        const auto line = all.substr (start, end - start);
        // Blank lines and comments count as well, so the numbers in the report match the lines of
        // the text.
        ++lineNumber;
        start = end + 1;

        if (line.empty())
        {
            if (end == all.size())
                break;
            continue;
        }
        switch (line.front())
        {
            case '#':
                if (report != nullptr)
                    ++report->commentLines;
                break;
            case 'P':
            case 'F':
                parseTemplateLine (library, line, lineNumber, report);
                break;
            default:
                parseEntryLine (library, line, lineNumber, report);
                break;
        }
        if (end == all.size())
            break;
    }

    buildLibraryIndex (library);
}

// Clears its tables first, so it can run again after the entries have changed; it must, since the
// buckets would otherwise hold outdated positions.
void buildLibraryIndex (BeatLibrary& library)
{
    for (auto& bucket : library.buckets)
        bucket.clear();
    for (auto& list : library.variations)
        list.clear();

    // Signature -> position in its variation list, so equal variations merge without rescanning.
    std::array<std::unordered_map<std::string, size_t>, libraryVariationListCount> known;
    for (size_t i = 0; i < library.entries.size(); ++i)
    {
        const auto& entry = library.entries[i];
        library.buckets[static_cast<size_t> (bucketKey (entry.genre, entry.dense, entry.tense, entry.group))]
            .push_back (static_cast<int> (i));

        const auto key = static_cast<size_t> (variationKey (entry.genre, entry.group));
        auto& list = library.variations[key];
        // Each later bar is compared with the first, not with the one before it. A four-bar entry
        // thus yields up to three variations and a one-bar entry none.
        for (size_t b = 1; b < entry.bars.size(); ++b)
        {
            auto v = diffBars (entry.bars[0], entry.bars[b]);
            if (v.added.empty() && v.removed.empty())
                continue;
            v.dense = entry.dense;
            v.tense = entry.tense;
            // The current list size is the position the variation gets if it is new. If the
            // signature is known, emplace leaves the stored position alone and returns it.
            const auto [position, isNew] = known[key].emplace (variationSignature (v), list.size());
            // The first occurrence keeps its density, tension and velocities; later equal ones
            // only raise its count, even if they come from an entry of another density or tension.
            if (isNew)
                list.push_back (std::move (v));
            else
                ++list[position->second].count;
        }
    }
}

// Two hits are the same here if track and step agree; differences in velocity, offset or count
// alone are no variation. Crashes are skipped on both sides, matching applyBarVariation, which
// refuses to add one.
BarVariation diffBars (const LibraryBar& first, const LibraryBar& later)
{
    constexpr int crash = 10;
    auto holds = [] (const LibraryBar& bar, int track, int step) {
        return std::any_of (bar.begin(), bar.end(), [&] (const LibraryHit& h) {
            return h.track == track && h.step == step;
        });
    };

    BarVariation v;
    for (const auto& h : later)
        if (h.track != crash && ! holds (first, h.track, h.step))
            v.added.push_back (h);
    for (const auto& h : first)
        if (h.track != crash && ! holds (later, h.track, h.step))
            v.removed.emplace_back (h.track, h.step);

    // The second half begins at step 8. An empty list satisfies its test, so a variation that only
    // adds or only removes is judged by the hits it has.
    v.secondHalfOnly = std::all_of (v.added.begin(), v.added.end(), [] (const LibraryHit& h) { return h.step > 7; })
                       && std::all_of (v.removed.begin(), v.removed.end(), [] (const auto& r) { return r.second > 7; });
    v.count = 1;
    return v;
}

// Adding two strokes of track 5 on step 14 and removing track 3 there gives "+5.14.2;-3.14;".
// Velocity and offset are left out, so variations that differ only in those are merged.
std::string variationSignature (const BarVariation& variation)
{
    std::string s;
    for (const auto& h : variation.added)
        s += "+" + std::to_string (h.track) + "." + std::to_string (h.step) + "." + std::to_string (h.count) + ";";
    for (const auto& r : variation.removed)
        s += "-" + std::to_string (r.first) + "." + std::to_string (r.second) + ";";
    return s;
}

// Compares sets of track and step, so order, repeated hits, velocity and count make no difference,
// and two empty lists are equal.
bool sameHitSet (const std::vector<LibraryHit>& a, const std::vector<LibraryHit>& b)
{
    auto pairsOf = [] (const std::vector<LibraryHit>& hits) {
        std::set<std::pair<int, int>> pairs;
        for (const auto& h : hits)
            pairs.emplace (h.track, h.step);
        return pairs;
    };
    return pairsOf (a) == pairsOf (b);
}
} // namespace grovik

/*
 * Gives three categories of tracks their parts: a stored pattern, hits borrowed from a library
 * entry, the notes already there, or silence. applyTemplates chooses the source,
 * pickPatternTemplate or borrowCategoryHits delivers two bars of hits, and writeTemplate varies
 * them, spreads them over eight bars, adds fills and writes the notes. The snare notes must
 * already be in the tracks, since writeTemplate drops track 1 hits that share a step with them.
 * Recent template picks live in the picker and carry over between calls.
 */
#include "generation/TemplateWriter.h"

#include "generation/RandomDraws.h"

#include <algorithm>

namespace grovik
{
namespace
{
constexpr double templateShiftChance[3] { 0.15, 0.3, 0.45 };
constexpr double templateAddChance[3] { 0.0, 0.25, 0.5 };
constexpr double fillChanceByTension[3] { 0.25, 0.6, 0.85 };

// A bit number of 32 or more would make the shift undefined, so it fails the test; a negative
// option cast to unsigned fails the same way.
bool servesBits (const LibraryTemplate& t, unsigned genreBit, unsigned densityBit, bool needDensity)
{
    if (genreBit >= 32 || (t.genreMask & (1u << genreBit)) == 0)
        return false;
    return ! needDensity || (densityBit < 32 && (t.densityMask & (1u << densityBit)) != 0);
}
} // namespace

bool pickPatternTemplate (EntryPicker& picker, int category, const GenerationOptions& options, std::mt19937& rng,
                          std::vector<LibraryHit>& twoBarHits)
{
    const auto& patterns = picker.library->patterns;
    std::vector<int> genreList, bothList;
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& p = patterns[i];
        if (p.category != category || ! servesBits (p, (unsigned) options.templateGenre, 0, false))
            continue;
        genreList.push_back ((int) i);
        if (servesBits (p, (unsigned) options.templateGenre, (unsigned) options.templateDensity, true))
            bothList.push_back ((int) i);
    }
    // Templates that fit the density too are preferred; genre alone is the fallback, and only an
    // empty genre list makes the pick fail.
    const auto& list = bothList.empty() ? genreList : bothList;
    if (list.empty())
        return false;

    auto& recent = picker.recentTemplates[(size_t) category];
    std::vector<int> fresh;
    for (const int i : list)
        if (std::find (recent.begin(), recent.end(), i) == recent.end())
            fresh.push_back (i);
    const auto& from = fresh.empty() ? list : fresh;
    const int chosen = from[(size_t) draw::uniformIndex (rng, (int) from.size())];

    recent.push_back (chosen);
    // Once the memory exceeds half the list's length (three for a list of six), each pick pushes
    // out the oldest index.
    if (recent.size() > list.size() / 2)
        recent.pop_front();

    const auto& t = patterns[(size_t) chosen];
    twoBarHits.clear();
    const int copies = t.length == 1 ? 2 : 1;
    for (int c = 0; c < copies; ++c)
        for (auto h : t.hits)
        {
            h.step += 16 * c;
            twoBarHits.push_back (h);
        }
    return true;
}

bool borrowCategoryHits (EntryPicker& picker, int category, const GenerationOptions& options, std::mt19937& rng,
                         std::vector<LibraryHit>& twoBarHits)
{
    const int group = category == 0 ? 0 : (category == 1 ? 2 : 3);
    const auto& tracks = templateCategoryTracks (category);
    const auto candidates = libraryCandidates (*picker.library, options.borrowGenre, options.groupDense[group],
                                               options.groupTense[group], group);
    std::vector<int> usable;
    for (const int c : candidates)
    {
        const auto& e = picker.library->entries[(size_t) c];
        // entryHasTrackHit looks at the same two bars that are copied below, so a usable entry
        // yields at least one hit.
        if (std::any_of (tracks.begin(), tracks.end(), [&] (int t) { return entryHasTrackHit (e, t); }))
            usable.push_back (c);
    }
    if (usable.empty())
        return false;
    const auto& e = picker.library->entries[(size_t) usable[(size_t) draw::uniformIndex (rng, (int) usable.size())]];

    twoBarHits.clear();
    const size_t n = e.bars.size();
    for (int k = 0; k < 2; ++k)
        for (auto h : e.bars[((size_t) k % 2) % n])
            if (std::find (tracks.begin(), tracks.end(), h.track) != tracks.end())
            {
                h.step += 16 * k;
                h.offset = 0;
                twoBarHits.push_back (h);
            }
    return true;
}

void applyFillTemplate (std::vector<LibraryBar>& bars, std::vector<const LibraryTemplate*> fills, std::mt19937& rng, int barIndex)
{
    draw::shuffle (rng, fills);
    auto& bar = bars[(size_t) barIndex];
    // The fill takes over from step `length`: with length 12 the bar keeps steps 0 to 11. A fill
    // that would leave the bar as it was is passed over for the next, and if none changes it the
    // bar stays.
    for (const auto* f : fills)
    {
        LibraryBar next;
        for (const auto& h : bar)
            if (h.step < f->length)
                next.push_back (h);
        next.insert (next.end(), f->hits.begin(), f->hits.end());
        if (sameHitSet (next, bar))
            continue;
        bar = std::move (next);
        return;
    }
}

void writeTemplate (EntryPicker& picker, GeneratedTracks& tracks, int category, std::vector<LibraryHit> hits,
                    const GenerationOptions& options, std::mt19937& rng)
{
    const int t = std::clamp (options.tensionOrdinal, 0, 2);

    if (draw::uniformReal (rng) < templateShiftChance[t])
    {
        const int k = draw::uniformInt (rng, 1, 7);
        // The whole two-bar loop turns by 4 to 28 steps and wraps: with k = 1, step 30 moves to 2.
        // Positions within the quarter stay the same.
        for (auto& h : hits)
            h.step = (h.step + 4 * k) % 32;
    }

    if (options.templateDensity == 0 && hits.size() > 1)
    {
        std::vector<LibraryHit> kept;
        // Hits above velocity 119 stay without using a draw; the others stay with probability 0.7.
        // If none is left, the full list is used instead.
        for (const auto& h : hits)
            if (h.velocity > 119 || draw::uniformReal (rng) >= 0.3)
                kept.push_back (h);
        if (! kept.empty())
            hits = std::move (kept);
    }

    if (draw::uniformReal (rng) < templateAddChance[t])
    {
        // Only the second bar gets an extra hit, on a step its track leaves free beside an
        // existing hit. A step between two hits, such as 21 between 20 and 22, is listed twice and
        // so is twice as likely.
        std::vector<std::pair<int, int>> spots;
        for (const auto& h : hits)
            for (const int s : { h.step - 1, h.step + 1 })
                if (s >= 16 && s <= 31
                    && std::none_of (hits.begin(), hits.end(), [&] (const LibraryHit& o) { return o.track == h.track && o.step == s; }))
                    spots.emplace_back (h.track, s);
        if (! spots.empty())
        {
            const auto spot = spots[(size_t) draw::uniformIndex (rng, (int) spots.size())];
            hits.push_back ({ spot.first, spot.second, 0, 60, 1 });
        }
    }

    // Even bars take the first half of the loop and odd bars the second, so step 20 lands on step
    // 4 of bars 1, 3, 5 and 7.
    std::vector<LibraryBar> bars (8);
    for (int b = 0; b < 8; ++b)
        for (const auto& h : hits)
            if (h.step / 16 == b % 2)
            {
                auto copy = h;
                copy.step = h.step % 16;
                bars[(size_t) b].push_back (copy);
            }

    std::vector<const LibraryTemplate*> fills;
    for (const auto& f : picker.library->fills)
        if (f.category == category && servesBits (f, (unsigned) options.templateGenre, (unsigned) options.templateDensity, true))
            fills.push_back (&f);
    if (draw::uniformReal (rng) < 0.8)
        applyFillTemplate (bars, fills, rng, 7);
    // The chance is 0.15, 0.36 or 0.51 as tension rises, against a fixed 0.8 for bar 7.
    if (draw::uniformReal (rng) < fillChanceByTension[t] * 0.6)
        applyFillTemplate (bars, fills, rng, 3);

    const auto& snare = tracks[2];
    for (int b = 0; b < 8; ++b)
        for (const auto& h : bars[(size_t) b])
        {
            const int step = 16 * b + h.step;
            if (h.track == 1 && std::any_of (snare.begin(), snare.end(), [&] (const BeatEventV3& e) { return e.step == step; }))
                continue;
            tracks[(size_t) h.track].push_back (makeNote (step, std::clamp (h.velocity, 1, 127), h.count > 1, std::max (h.count, 2)));
        }
    // Rotation and appended fills can leave steps out of order.
    for (const int track : templateCategoryTracks (category))
        std::stable_sort (tracks[(size_t) track].begin(), tracks[(size_t) track].end(),
                          [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
}

void applyTemplates (EntryPicker& picker, GeneratedTracks& tracks, const GenerationOptions& options, std::mt19937& rng)
{
    const bool fewTargets = options.targetCount() < 12;
    for (int c = 0; c < 3; ++c)
    {
        const auto& catTracks = templateCategoryTracks (c);
        if (std::none_of (catTracks.begin(), catTracks.end(), [&] (int t) { return options.trackSelected[t]; }))
            continue;
        const bool allEmpty = std::all_of (catTracks.begin(), catTracks.end(), [&] (int t) { return tracks[(size_t) t].empty(); });

        const double u = draw::uniformReal (rng);
        // 0 writes a pattern, 1 borrows, 2 keeps the present notes, 3 empties the tracks. With
        // chances 0.5 and 0.3, a draw of 0.7 borrows if borrowGenre is not negative; otherwise it
        // ends as 2 or 3.
        int mode = 3;
        if (u < options.patternChance[c])
            mode = 0;
        else if (u < options.patternChance[c] + options.borrowChance[c] && options.borrowGenre >= 0)
            mode = 1;
        else if (options.keepLibraryAllowed)
            mode = 2;
        // With fewer than twelve targets, a choice that would leave the category silent becomes a
        // pattern.
        if (fewTargets && (mode == 3 || (mode == 2 && allEmpty)))
            mode = 0;

        std::vector<LibraryHit> hits;
        // The order of these two tests matters: a failed borrow may fall back to a pattern, which
        // the next test then fetches.
        if (mode == 1 && ! borrowCategoryHits (picker, c, options, rng, hits))
            mode = options.keepLibraryAllowed ? 2 : 0;
        if (mode == 0 && ! pickPatternTemplate (picker, c, options, rng, hits))
            mode = options.keepLibraryAllowed ? 2 : 3;

        if (mode == 2)
            continue;
        for (const int t : catTracks)
            tracks[(size_t) t].clear();
        if (mode == 0 || mode == 1)
            writeTemplate (picker, tracks, c, std::move (hits), options, rng);
    }
}
} // namespace grovik

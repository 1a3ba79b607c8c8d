/*
 * Makes one random edit to a generated track, treating it as eight bars of sixteen steps, 0 to
 * 127. Each attempt picks a window, lists the steps that each kind of edit could touch, and
 * applies one edit to a copy. The copy replaces the track only if it differs, still holds notes
 * and passes the step rules; otherwise another attempt starts, up to eight. Tracks 4 and 5 are
 * partners: a note added to one never lands on a step the other holds.
 */
#include "generation/TrackVariation.h"

#include "generation/GenreFigures.h"
#include "generation/PatternRendering.h"
#include "generation/RandomDraws.h"

#include <algorithm>

namespace grovik
{
namespace
{
enum EditKind
{
    ratchetEdit,
    additionEdit,
    removalEdit
};

BeatEventV3* noteOnStep (std::vector<BeatEventV3>& notes, int step)
{
    for (auto& e : notes)
        if (e.step == step)
            return &e;
    return nullptr;
}

// Guards removals only. Track 0 keeps the first step of a bar and, with techno, each step
// divisible by 4; tracks 2 and 3 keep steps 4, 8 and 12 of a bar. Track 4 keeps its interval grid
// and its ratchets only when hatInterval is above 0, which also prevents a modulo by zero.
bool isProtected (int track, const std::vector<BeatEventV3>& notes, int step, bool techno, int hatInterval)
{
    if (track == 0 && step % 16 == 0)
        return true;
    if ((track == 2 || track == 3) && (step % 16 == 4 || step % 16 == 8 || step % 16 == 12))
        return true;
    if (track == 0 && techno && step % 4 == 0)
        return true;
    if (track == 4 && hatInterval > 0)
    {
        if (step % hatInterval == 0)
            return true;
        for (const auto& e : notes)
            if (e.step == step && e.hasRatchet)
                return true;
    }
    return false;
}

int partnerOf (int track) { return track == 4 ? 5 : (track == 5 ? 4 : -1); }
} // namespace

// Steps must be ascending, since a run is counted between neighbours in the list. On track 0,
// steps 0 to 3 pass but 0 to 4 fail; on track 5, steps 6 and 7 fail together.
bool isStepListAcceptable (int track, const std::vector<int>& steps)
{
    int run = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        run = (i > 0 && steps[i] == steps[i - 1] + 1) ? run + 1 : 1;
        if (track == 5 && (steps[i] % 4 == 0 || run > 1))
            return false;
        if (track == 0 && run > 4)
            return false;
    }
    return true;
}

int maxTrackVelocity (const std::vector<BeatEventV3>& track)
{
    int m = 1;
    for (const auto& e : track)
        m = std::max (m, e.velocity);
    return m;
}

bool varyTrack (GeneratedTracks& tracks, int track, std::mt19937& rng, bool techno, int hatInterval)
{
    if (track < 0 || track > 11 || track == 10 || tracks[(size_t) track].empty())
        return false;
    const auto& original = tracks[(size_t) track];
    const int partner = partnerOf (track);

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const bool lastBar = draw::uniformReal (rng) < 0.25;
        const int first = lastBar ? 112 : 0;
        const int last = lastBar ? 127 : 31;

        std::vector<int> ratchets, removals, additions;
        for (int s = first; s <= last; ++s)
        {
            const BeatEventV3* note = nullptr;
            for (const auto& e : original)
                if (e.step == s)
                    note = &e;
            if (note != nullptr && ! note->hasRatchet && track != 0 && track != 5)
                ratchets.push_back (s);
            if (note != nullptr && original.size() >= 2 && ! isProtected (track, original, s, techno, hatInterval))
                removals.push_back (s);
            if (note == nullptr
                && (holdsStep (original, s - 1) || holdsStep (original, s + 1) || holdsStep (original, s - 2) || holdsStep (original, s + 2))
                && ! (track == 5 && s % 4 == 0))
                additions.push_back (s);
        }

        std::vector<EditKind> kinds;
        if (! ratchets.empty())
            kinds.push_back (ratchetEdit);
        if (! additions.empty())
            kinds.push_back (additionEdit);
        if (! removals.empty())
            kinds.push_back (removalEdit);
        if (kinds.empty())
            continue;
        // The kind is drawn before the step, so a kind with one possible step is as likely as a
        // kind with twenty.
        const auto kind = kinds[(size_t) draw::uniformIndex (rng, (int) kinds.size())];
        const auto& steps = kind == ratchetEdit ? ratchets : (kind == additionEdit ? additions : removals);
        const int s = steps[(size_t) draw::uniformIndex (rng, (int) steps.size())];
        const int count = draw::uniformReal (rng) >= 0.7 ? 3 : 2;

        auto copy = original;
        const int peak = maxTrackVelocity (original);
        // The candidate lists cover only the window, so each repeat tests its own step again and
        // leaves the copy alone where the edit does not fit.
        auto edit = [&] (int x) {
            switch (kind)
            {
                case ratchetEdit:
                    if (auto* e = noteOnStep (copy, x); e != nullptr && ! e->hasRatchet)
                    {
                        e->hasRatchet = true;
                        e->ratchetCount = count;
                    }
                    break;
                case additionEdit:
                    if (! holdsStep (copy, x) && (partner < 0 || ! holdsStep (tracks[(size_t) partner], x)))
                    {
                        const bool softer = (track == 1 || track == 2 || track == 3) && x % 4 != 0;
                        // With a peak of 100 the new note gets 75, or 55 on tracks 1 to 3 off the
                        // quarter steps.
                        copy.push_back (makeNote (x, std::max (1, roundHalfAway (peak * (softer ? 0.55 : 0.75)))));
                    }
                    break;
                case removalEdit:
                    if (holdsStep (copy, x) && ! isProtected (track, copy, x, techno, hatInterval))
                        copy.erase (std::find_if (copy.begin(), copy.end(), [&] (const BeatEventV3& e) { return e.step == x; }));
                    break;
            }
        };
        if (lastBar)
            edit (s);
        else
            for (int x = s; x < 112; x += 32)
                edit (x);

        std::stable_sort (copy.begin(), copy.end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
        // Repeated removals can take out more than one note, so a track that began with two or
        // more can still end up empty here.
        if (copy == original || copy.empty() || ! isStepListAcceptable (track, trackStepList (copy)))
            continue;
        if (track == 4 && hatInterval == 0)
            taperHatRuns (copy);
        tracks[(size_t) track] = std::move (copy);
        return true;
    }
    return false;
}
} // namespace grovik

/*
 * Scatters effect figures (a row, a start step, a length and a preset value) over the whole bars
 * of a step window, driven by one seeded random generator. Density and tension are first reduced
 * to levels 0 to 2; tension 0 selects the sparse style, and otherwise isDnB decides between
 * scattered off-beat figures and figures repeated phrase by phrase. Each style proposes positions
 * and lengths, a weighted draw picks a free row, and placeFx is the one gate that checks the
 * limits and books the steps. The styles share those books, so what is placed first narrows what
 * still fits. The result is a list of placements, which can be turned into a lane grid separately.
 */
#include "generation/FxLaneGenerator.h"

#include "generation/RandomDraws.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
// An inclusive range: both ends can be drawn, and equal ends give a fixed count.
struct IntRange
{
    int lo, hi;
};

// Per density level (low, mid, high): figure counts per 8 bars for the sparse mode.
constexpr int sparseCount[3][3] { { 1, 1, 2 }, { 4, 4, 4 }, { 8, 10, 12 } };
// [density][tension]: figure counts per 8 bars.
constexpr IntRange fxOps[3][3] { { { 1, 1 }, { 1, 2 }, { 2, 2 } },
                                 { { 2, 3 }, { 3, 4 }, { 4, 5 } },
                                 { { 4, 6 }, { 6, 8 }, { 6, 8 } } };
// [density - 1][tension], for mid and high density.
constexpr IntRange phraseFigures[2][3] { { { 1, 1 }, { 1, 2 }, { 2, 2 } }, { { 1, 2 }, { 1, 2 }, { 2, 2 } } };
// Indexed like phraseFigures, but counted per 8 bars: these are the loose figures added after the
// repeated ones.
constexpr IntRange extraFigures[2][3] { { { 0, 0 }, { 0, 1 }, { 1, 1 } }, { { 0, 1 }, { 1, 1 }, { 1, 2 } } };
constexpr IntRange busyExtraFigures { 2, 4 };
// [tension]
constexpr double lastRepeatChance[3] { 0.3, 0.5, 0.7 };
// The chances from here to presetChangeChance are indexed by tension and apply to the middle
// repeats of a phrase figure; the first copy is left as drawn and the last follows
// lastRepeatChance.
constexpr double skipRepeatChance[3] { 0.0, 0.0, 0.1 };
constexpr double rowChangeChance[3] { 0.0, 0.0, 0.1 };
constexpr double presetChangeChance[3] { 0.0, 0.25, 0.4 };
// Multiplies the weights of the chopper, tape stop and bitrot rows, so higher tension favours them
// over the rows with fixed weights.
constexpr double tensionScale[3] { 0.5, 1.0, 1.5 };

// Ranks bars by how strong their position is: 8 gives 3, 4 gives 2, 6 gives 1, odd numbers give 0.
// Zero and negative numbers also give 0, since the loop does not start.
int timesDivisibleByTwo (int n) noexcept
{
    int count = 0;
    while (n > 0 && n % 2 == 0)
    {
        n /= 2;
        ++count;
    }
    return count;
}

template <size_t N>
int pickFrom (std::mt19937& rng, const int (&values)[N])
{
    return values[draw::uniformIndex (rng, (int) N)];
}

int drawIn (std::mt19937& rng, IntRange r) { return draw::uniformInt (rng, r.lo, r.hi); }

bool fairDraw (std::mt19937& rng) { return draw::uniformInt (rng, 0, 1) == 0; }

// A proposed figure, not yet checked against the window or the books.
struct BarSpec
{
    // Counted on the whole grid, not from the start of the bar or the window.
    int start = 0;
    int length = 0;
    // Handed to pickFxRow as allowTapeStop, so a tape stop is offered only to figures marked as
    // closing a bar.
    bool endsAtBarEnd = false;
};

// Holds the books of a single run. Construct it, call run once and discard it: run moves the
// placements out, and the step counts are not reset.
class FxLaneGen
{
public:
    // Only whole bars are used: windowEnd drops a trailing part bar, although the coverage limit
    // is still taken from the full length. maxPreset grows with tension from 2 to at most 4. Two
    // figures may share a step only when longChance is above 0, because the lead-ins need to
    // overlap the figure they end with.
    FxLaneGen (int startStepIn, int lengthIn, std::uint32_t seed, const FxRowEffects& rowEffectsIn,
               const HeldFxRows& heldIn, const FxLanes& current, float density, float tension, bool isDnBIn)
        : startStep (startStepIn),
          length (std::clamp (lengthIn, 0, numSteps)),
          bars (length / stepsPerBar),
          windowEnd (std::min (startStep + stepsPerBar * bars, numSteps)),
          D (levelFromAmount (density)),
          T (levelFromAmount (tension)),
          maxPreset (std::clamp (T + 2, 2, maxFxLaneValue)),
          busy (D == 2 && T == 2),
          longChance (busy ? 0.6 : ((D == 2 || (D == 1 && T == 2)) ? 0.3 : 0.0)),
          coverage (busy ? 3 : 2),
          maxPerStep (longChance > 0.0 ? 2 : 1),
          rowEffects (rowEffectsIn),
          held (heldIn),
          isDnB (isDnBIn),
          rng (seed)
    {
        // Steps where a held row already has a value are filled to maxPerStep, so no new figure
        // may sound there on any row.
        for (int r = 0; r < numFxRows; ++r)
        {
            if (! held[(size_t) r])
                continue;
            for (int s = 0; s < numSteps; ++s)
            {
                if (current.get (r, s) == 0)
                    continue;
                occupied[r][s] = true;
                // Tested before stepCount is raised below, so that a step used by two held rows
                // counts once. Steps outside the window do not count towards its coverage.
                if (stepCount[s] == 0 && s >= startStep && s < startStep + length)
                    ++usedSteps;
                stepCount[s] = maxPerStep;
            }
        }
    }

    std::vector<FxPlacement> run()
    {
        // Without a whole bar there is nowhere to place a figure, and the modes draw bar indices
        // up to bars - 1, which needs at least one bar.
        if (bars <= 0 || startStep < 0)
            return {};
        if (T == 0)
            sparseMode();
        else if (isDnB)
            dnbMode();
        else
            phraseMode();
        return std::move (placements);
    }

private:
    // Members are initialised in the order declared here, and later ones are computed from earlier
    // ones (bars from length, busy from D and T, maxPerStep from longChance), so keep this order.
    const int startStep, length, bars, windowEnd, D, T, maxPreset;
    const bool busy;
    const double longChance;
    const int coverage, maxPerStep;
    const FxRowEffects rowEffects;
    const HeldFxRows held;
    const bool isDnB;
    std::mt19937 rng;

    int stepCount[numSteps] {};
    // Steps in the window carrying at least one effect, however many rows overlap there; this is
    // what the coverage limit measures.
    int usedSteps = 0;
    bool occupied[numFxRows][numSteps] {};
    // Counts figures placed by this run only; values on held rows are not included.
    int rowPlacements[numFxRows] {};
    bool longPlaced = false;
    // Successful starts per offset within a bar, used by dnbMode to stop its figures from falling
    // on the same offset again and again; useLimit is the cap.
    int offsetUse[stepsPerBar] {};
    std::vector<FxPlacement> placements;

    double u() { return draw::uniformReal (rng); }
    int randomPreset() { return draw::uniformInt (rng, 1, maxPreset); }
    int useLimit() const noexcept { return busy ? 2 : 1; }

    // ---- Shared placement rules -------------------------------------------------------------
    bool fitsSteps (int start, int len) const noexcept
    {
        if (start < startStep || len < 1 || start + len > windowEnd)
            return false;
        for (int s = start; s < start + len; ++s)
            if (stepCount[s] >= maxPerStep)
                return false;
        return true;
    }

    // Caps the covered part of the window at coverage quarters: half normally, three quarters when
    // busy. With a length of 64 that is 32 or 48 steps. Steps that already carry a figure cost
    // nothing, so an overlapping lead-in pays only for what it adds.
    bool canPlaceFx (int start, int len) const noexcept
    {
        if (! fitsSteps (start, len))
            return false;
        int fresh = 0;
        for (int s = start; s < start + len; ++s)
            fresh += stepCount[s] == 0 ? 1 : 0;
        return 4 * (usedSteps + fresh) <= length * coverage;
    }

    // Looks one step beyond each end too, so two figures on a row keep an empty step between them.
    // Without it, neighbours with equal values would merge into one longer event in the grid.
    bool rowBusy (int row, int start, int len) const noexcept
    {
        for (int s = std::max (0, start - 1); s <= std::min (start + len, numSteps - 1); ++s)
            if (occupied[row][s])
                return true;
        return false;
    }

    // A weight of 0 rules a row out. Tape stop needs 2 to 8 steps and the caller's consent, and
    // filter needs at least 4 steps, so the length has to be settled before a row is picked.
    double fxRowWeight (int effect, int len, bool allowTapeStop, bool noTapeStop) const noexcept
    {
        switch (effect)
        {
            case fxRepeat: return 1.0;
            case fxChopper: return tensionScale[T];
            case fxTapeStop: return (len >= 2 && len <= 8 && allowTapeStop && ! noTapeStop) ? tensionScale[T] : 0.0;
            case fxPitch:
            case fxVolume: return 0.7;
            case fxBitrot: return 0.6 * tensionScale[T];
            case fxMouth:
            case fxRingMod: return 0.6;
            case fxFilter: return len >= 4 ? 0.8 : 0.0;
            default: return 0.0;
        }
    }

    // Weighted draw among the rows that are not held and are free around these steps. A row this
    // run has already used counts half, or not at all when exclusive. Returns -1 when nothing
    // qualifies, and then consumes no random number.
    int pickFxRow (int start, int len, bool allowTapeStop, bool noTapeStop, bool exclusive)
    {
        double weights[numFxRows] {};
        double sum = 0.0;
        for (int r = 0; r < numFxRows; ++r)
        {
            if (held[(size_t) r] || rowBusy (r, start, len))
                continue;
            double w = fxRowWeight (rowEffects[(size_t) r], len, allowTapeStop, noTapeStop);
            if (rowPlacements[r] > 0)
                w = exclusive ? 0.0 : w * 0.5;
            weights[r] = w;
            sum += w;
        }
        if (sum <= 0.0)
            return -1;
        double x = u() * sum;
        int lastPositive = -1;
        for (int r = 0; r < numFxRows; ++r)
        {
            if (weights[r] <= 0.0)
                continue;
            lastPositive = r;
            x -= weights[r];
            if (x <= 0.0)
                return r;
        }
        return lastPositive; // rounding left a sliver: the last row that could be chosen
    }

    // Either books the whole figure or changes nothing. At most one figure of 16 steps or more is
    // accepted per run. A negative row is refused, so the result of a failed pickFxRow can be
    // passed straight in.
    bool placeFx (int start, int len, int row, int value, bool feature, int phrase = 0)
    {
        if (row < 0 || ! canPlaceFx (start, len) || rowBusy (row, start, len) || (len >= 16 && longPlaced))
            return false;
        if (len >= 16)
            longPlaced = true;
        for (int s = start; s < start + len; ++s)
        {
            if (stepCount[s]++ == 0)
                ++usedSteps;
            occupied[row][s] = true;
        }
        ++rowPlacements[row];
        FxPlacement p;
        p.row = row;
        p.start = start;
        p.length = len;
        p.value = value;
        p.phrase = phrase;
        p.feature = feature;
        placements.push_back (p);
        return true;
    }

    bool tryPlaceFx (int start, int len, bool allowTapeStop, bool noTapeStop, bool feature)
    {
        // Checked before any draw, so a figure that cannot fit leaves the random sequence
        // untouched.
        if (! canPlaceFx (start, len))
            return false;
        const int row = pickFxRow (start, len, allowTapeStop, noTapeStop, false);
        if (row < 0)
            return false;
        const int value = randomPreset();
        return placeFx (start, len, row, value, feature);
    }

    // Steps round the presets by 1 to maxPreset - 1 places, so the result always differs from
    // value. With maxPreset 4 and value 3, the draws 1, 2 and 3 give 4, 1 and 2. maxPreset is at
    // least 2, which keeps the range from being empty.
    int changedPreset (int value)
    {
        const int v = draw::uniformInt (rng, 1, maxPreset - 1);
        return (v + value - 1) % maxPreset + 1;
    }

    // Proposes a single step (30%) or a longer figure. At tension 1 single steps avoid the quarter
    // positions, and the longer figure is always the last four steps of the bar.
    BarSpec makeBarSpec (int barStart)
    {
        if (u() < 0.3)
        {
            std::vector<int> offsets;
            std::vector<double> weights;
            for (int o = 0; o < stepsPerBar; ++o)
                if (T == 2 || o % 4 != 0)
                {
                    offsets.push_back (o);
                    weights.push_back ((double) offsets.size()); // 1, 2, 3, ...: later offsets likelier
                }
            const int offset = offsets[(size_t) draw::weightedIndex (rng, weights)];
            return { barStart + offset, 1, false };
        }
        if (T == 1)
            return { barStart + 12, 4, true };

        static constexpr int busyLengths[] { 2, 4, 8, 8, 16 };
        static constexpr int plainLengths[] { 2, 4, 4, 8 };
        int len = busy ? pickFrom (rng, busyLengths) : pickFrom (rng, plainLengths);
        if (len == 16 && longPlaced)
            len = 8;
        const int k = draw::uniformInt (rng, 0, 3);
        // The end falls on one of four quarter boundaries while the length is drawn separately, so
        // a figure can begin in the bar before: length 8 with k = 3 starts 4 steps ahead of
        // barStart. In the first bar, fitsSteps then refuses it.
        const int end = barStart + stepsPerBar - 4 * k;
        return { end - len, len, k == 0 };
    }

    // A longer event ending where a placed figure ends, on another row; 0 for none.
    int phraseLeadIn (int len)
    {
        if (len < 2 || longChance <= 0.0 || u() >= longChance)
            return 0;
        if (len >= 4 && len % 4 == 0)
            return (2 * len <= 8 && fairDraw (rng)) ? 2 * len : len / 2;
        return 2 * len > 8 ? len : 2 * len;
    }

    // As phraseLeadIn, but may reach 16 steps while no long figure has been placed: 8 becomes 16
    // or 4, and 16 becomes 8. Once longPlaced is set the cap drops to 8, since placeFx would
    // refuse another 16.
    int extraLeadIn (int len)
    {
        if (len < 2 || longChance <= 0.0 || u() >= longChance)
            return 0;
        const int cap = longPlaced ? 8 : 16;
        if (len >= 4 && len % 4 == 0)
            return (2 * len <= cap && fairDraw (rng)) ? 2 * len : len / 2;
        return 2 * len <= cap ? 2 * len : len;
    }

    // Tries a limited number of random offsets that are off the quarters and under useLimit.
    // Longer figures then fall back to quarters 4, 8 and 12. The tries are bounded, so -1 can come
    // back even though a free offset remains. The caller raises offsetUse only once the figure is
    // placed.
    int pickStepOffset (bool anyOffset)
    {
        static constexpr int quarterGaps[] { 2, 6, 10, 14 };
        static constexpr int quarters[] { 4, 8, 12 };
        for (int i = 0; i < 8; ++i)
        {
            const int o = anyOffset ? draw::uniformInt (rng, 1, 15) : pickFrom (rng, quarterGaps);
            if (o % 4 != 0 && offsetUse[o] < useLimit())
                return o;
        }
        if (anyOffset)
            return -1;
        for (int i = 0; i < 4; ++i)
        {
            const int o = pickFrom (rng, quarters);
            if (offsetUse[o] < useLimit())
                return o;
        }
        return -1;
    }

    // ---- Phrase repeats -----------------------------------------------------------------------
    bool placePhraseSpec (const BarSpec& barPlan, int phraseLength)
    {
        const int phrases = bars / phraseLength;
        const int phraseSteps = stepsPerBar * phraseLength;
        // Row and preset are drawn once, against the first copy, and reused for the later ones;
        // that is what makes the figure recognisable as a repeat.
        const int row = pickFxRow (barPlan.start, barPlan.length, barPlan.endsAtBarEnd, false, false);
        if (row < 0)
            return false;
        const int value = randomPreset();

        bool any = false;
        for (int i = 0; i < phrases; ++i)
        {
            int start = barPlan.start + i * phraseSteps;
            int len = barPlan.length;
            int rowHere = row;
            int valueHere = value;
            const bool last = i == phrases - 1 && i > 0;
            if (last)
            {
                if (u() < lastRepeatChance[T])
                {
                    // The last copy may grow backwards to twice its length, at most 8 steps, while
                    // its end stays put: 2 steps starting at 14 become 4 starting at 12. If that
                    // does not fit, the row or the preset is varied instead.
                    const int longer = std::min (8, 2 * len);
                    if (len > 1 && len < longer && canPlaceFx (start + len - longer, longer))
                    {
                        start += len - longer;
                        len = longer;
                    }
                    else if (T == 2 && u() < 0.5)
                    {
                        rowHere = pickFxRow (start, len, barPlan.endsAtBarEnd, false, false);
                        if (rowHere < 0)
                            continue;
                    }
                    else
                    {
                        valueHere = changedPreset (value);
                    }
                }
            }
            else if (i > 0)
            {
                if (u() < skipRepeatChance[T])
                    continue;
                if (u() < rowChangeChance[T])
                {
                    const int other = pickFxRow (start, len, barPlan.endsAtBarEnd, false, false);
                    if (other >= 0)
                        rowHere = other;
                }
                else if (u() < presetChangeChance[T])
                {
                    valueHere = changedPreset (value);
                }
            }
            // placeFx stands first so that it runs for each copy; with any in front, the short
            // circuit would stop placing after the first success.
            any = placeFx (start, len, rowHere, valueHere, last, phraseLength) || any;
        }
        return any;
    }

    // Places up to count figures, at most one proposal per bar, strongest bars first. Lead-ins are
    // extras and do not count. Fewer are placed when the bars run out.
    void scatterExtraFx (int count)
    {
        if (count <= 0)
            return;
        int placed = 0;
        for (const int b : barOrder (bars, rng))
        {
            if (placed >= count)
                break;
            const auto barPlan = makeBarSpec (startStep + stepsPerBar * (b - 1));
            if (! canPlaceFx (barPlan.start, barPlan.length))
                continue;
            const int row = pickFxRow (barPlan.start, barPlan.length, barPlan.endsAtBarEnd, false, false);
            if (row < 0)
                continue;
            if (! placeFx (barPlan.start, barPlan.length, row, randomPreset(), false))
                continue;
            ++placed;
            if (const int lead = extraLeadIn (barPlan.length); lead > 0)
                tryPlaceFx (barPlan.start + barPlan.length - lead, lead, barPlan.endsAtBarEnd, false, false);
        }
    }

    // ---- Modes --------------------------------------------------------------------------------
    struct SparseFigure
    {
        int row = -1;
        int length = 0;
        int value = 1;
    };

    static int barWeight (int bar, int barCount) noexcept { return bar == barCount ? 100 : timesDivisibleByTwo (bar); }

    // Lists every bar end first, then every position inside a bar, both with strong bars leading,
    // and takes from the front. With 4 bars, high density and k = 1, (4 * 10 + 4) / 8 gives 5: all
    // four bar ends and one inside position.
    void sparseMode()
    {
        const auto order = barOrder (bars, rng);
        std::vector<std::pair<int, bool>> positions;
        for (const int b : order)
            positions.emplace_back (b, true);
        for (const int b : order)
            positions.emplace_back (b, false);

        const int k = draw::uniformInt (rng, 0, 2);
        const int count = std::clamp ((bars * sparseCount[D][k] + 4) / 8, 1, (int) positions.size());
        std::vector<std::pair<int, bool>> taken (positions.begin(), positions.begin() + count);
        // With count at most bars, the entry at index bars, the strongest bar's inside position,
        // has not been taken yet.
        if (D == 1 && u() < 0.05 && count <= bars)
            taken.push_back (positions[(size_t) bars]);

        std::vector<std::pair<int, SparseFigure>> figures; // by kind
        for (const auto& [bar, atEnd] : taken)
        {
            const int weight = barWeight (bar, bars);
            // Bars of equal rank share one figure. Of 8 bars, 2 and 6 both have weight 1, so their
            // ends are both kind 3 and get the same row, length and preset; the last bar's end is
            // kind 201 and stands alone.
            const int kind = 2 * weight + (atEnd ? 1 : 0);
            const int barStart = startStep + stepsPerBar * (bar - 1);
            auto found = std::find_if (figures.begin(), figures.end(), [kind] (const auto& f) { return f.first == kind; });
            if (found == figures.end())
            {
                figures.emplace_back (kind, chooseSparseFigure (barStart, atEnd));
                // Adding an entry can move the vector's storage, so the iterator is taken afresh.
                found = figures.end() - 1;
            }
            const auto& fig = found->second;
            if (fig.row < 0)
                continue;
            const int start = atEnd ? barStart + stepsPerBar - fig.length : barStart + 4;
            if (! placeFx (start, fig.length, fig.row, fig.value, false))
                continue;
            if (atEnd && weight > 1 && longChance > 0.0 && u() < longChance)
            {
                const int lead = fig.length == 4 ? (isDnB ? 8 : (fairDraw (rng) ? 8 : 2)) : 4;
                tryPlaceFx (barStart + stepsPerBar - lead, lead, true, false, false);
            }
        }
    }

    // Chooses against the first bar of its kind only; on later bars placeFx may still refuse the
    // figure. It looks for a row not yet used, first at the drawn length and then at 4 steps,
    // where filter becomes possible, and only then accepts a used row. Row -1 makes the caller
    // skip the whole kind.
    SparseFigure chooseSparseFigure (int barStart, bool atEnd)
    {
        static constexpr int inBarLengths[] { 1, 2, 4, 4 };
        SparseFigure fig;
        fig.length = isDnB ? 4 : (atEnd ? (fairDraw (rng) ? 2 : 4) : pickFrom (rng, inBarLengths));
        const auto positionOf = [&] (int len) { return atEnd ? barStart + stepsPerBar - len : barStart + 4; };
        const int fourStepStart = atEnd ? barStart + 12 : barStart + 4;

        fig.row = pickFxRow (positionOf (fig.length), fig.length, atEnd, false, true);
        if (fig.row < 0 && fig.length != 4 && pickFxRow (fourStepStart, 4, atEnd, false, true) >= 0)
            fig.length = 4;
        if (fig.row < 0)
            fig.row = pickFxRow (positionOf (fig.length), fig.length, atEnd, false, true);
        if (fig.row < 0)
            fig.row = pickFxRow (positionOf (fig.length), fig.length, atEnd, false, false);
        if (fig.row < 0 && fig.length != 4)
        {
            fig.length = 4;
            fig.row = pickFxRow (fourStepStart, 4, atEnd, false, false);
        }
        fig.value = randomPreset();
        return fig;
    }

    // Bar-end fills go first, then one long feature, then the many small figures, so that the
    // larger items get their room before the coverage limit is reached.
    void dnbMode()
    {
        if (busy)
        {
            static constexpr int fillLengths[] { 4, 4, 8 };
            const int k = draw::uniformInt (rng, 2, 3);
            const int n = std::max (1, (k * bars + 4) / 8);
            const auto order = barOrder (bars, rng);
            for (int i = 0; i < n && i < (int) order.size(); ++i)
            {
                const int len = pickFrom (rng, fillLengths);
                // tryPlaceFx has just appended this placement, so back() is the fill; after a
                // failure it would be another figure or an empty list.
                if (tryPlaceFx (startStep + stepsPerBar * order[(size_t) i] - len, len, true, false, false))
                    placements.back().barEndFill = true;
            }
        }

        if (T == 2 && u() < (busy ? 1.0 / 3.0 : 0.25))
        {
            const int offset = pickStepOffset (false);
            const int len = std::min (length / 2, 10 + 2 * draw::uniformInt (rng, 0, 2));
            if (offset >= 0)
            {
                const int b = draw::uniformInt (rng, 0, bars - 1);
                if (tryPlaceFx (startStep + stepsPerBar * b + offset, len, false, true, true))
                    ++offsetUse[offset];
            }
        }

        const int baseOps = std::max (1, (drawIn (rng, fxOps[D][T]) * bars + 4) / 8);
        // With 8 bars, both levels high and a draw of 6, this gives 6 + 1 + 3 = 10 figures. The
        // attempt cap below ends the loop when the window is too full to reach that number.
        const int ops = baseOps + (D != 0 ? 1 : 0) + (busy ? baseOps / 2 : 0);
        int placed = 0;
        for (int attempt = 0; attempt < 16 * ops && placed < ops; ++attempt)
            if (dnbAttempt())
                ++placed;
    }

    // Makes one try at either a chain of short repeats (35%) or a single figure. False means
    // nothing was placed, and only the attempt is spent.
    bool dnbAttempt()
    {
        static constexpr int busyLengths[] { 1, 2, 4, 6, 8, 8 };
        static constexpr int highLengths[] { 1, 2, 4, 6 };
        const bool veryShort = T == 1 && u() < 0.2;
        const bool plain = T == 1 && ! veryShort;
        const bool isShort = u() < 0.35;

        int len;
        if (isShort)
            len = plain ? 4 : (veryShort ? 2 : draw::uniformInt (rng, 1, 2));
        else if (busy)
            len = pickFrom (rng, busyLengths);
        else if (T == 2)
            len = pickFrom (rng, highLengths);
        else if (veryShort)
            len = 2;
        else
            len = fairDraw (rng) ? 4 : 6;

        const int offset = pickStepOffset (len == 1);
        if (offset < 0)
            return false;
        const int start = startStep + stepsPerBar * draw::uniformInt (rng, 0, bars - 1) + offset;

        bool ok = false;
        if (isShort)
        {
            const int repeats = plain ? draw::uniformInt (rng, 2, 3)
                                      : (T == 1 ? draw::uniformInt (rng, 3, 4) : draw::uniformInt (rng, 3, 5));
            // Off the four-step grid on purpose of the count: three 2-step repeats from offset 2
            // start at 2, 8 and 14.
            const int spacing = len == 1 ? 3 : 6;
            // Fit, coverage and row are checked for all repeats before the first is placed, so a
            // chain appears whole or not at all.
            for (int i = 0; i < repeats; ++i)
                if (! fitsSteps (start + i * spacing, len))
                    return false;
            if (4 * (repeats * len + usedSteps) > length * coverage)
                return false;
            const int row = pickFxRow (start, len, false, false, false);
            if (row < 0)
                return false;
            for (int i = 1; i < repeats; ++i)
                if (rowBusy (row, start + i * spacing, len))
                    return false;
            const int value = randomPreset();
            for (int i = 0; i < repeats; ++i)
                ok = placeFx (start + i * spacing, len, row, value, false) || ok;
        }
        else
        {
            // A single figure may not end on a bar line, which offset 10 with length 6 would do.
            if ((start + len - startStep) % stepsPerBar == 0)
                return false;
            ok = tryPlaceFx (start, len, false, false, false);
        }
        if (ok)
            ++offsetUse[offset];
        return ok;
    }

    // Places an optional feature, then figures that repeat in every phrase, then a few loose
    // extras. The feature comes first so that the repeats cannot take its steps.
    void phraseMode()
    {
        if (T == 2 && u() < (D == 2 ? 1.0 / 3.0 : 0.25))
        {
            if (u() < 0.5)
            {
                // The downbeat of bar 0 or of the next strongest bar.
                std::vector<int> rest;
                for (int b = 1; b < bars; ++b)
                    rest.push_back (b);
                draw::shuffle (rng, rest);
                // Sorting after a shuffle with a stable sort keeps equally strong bars in random
                // order. These bars count from 0, so in 8 bars the strongest after the first is
                // bar 4.
                std::stable_sort (rest.begin(), rest.end(),
                                  [] (int a, int b) { return timesDivisibleByTwo (a) > timesDivisibleByTwo (b); });
                // Put in front by hand, because timesDivisibleByTwo (0) is 0 and would rank the
                // first bar with the weakest.
                rest.insert (rest.begin(), 0);
                const int bar = rest[(size_t) draw::uniformIndex (rng, std::min (2, (int) rest.size()))];
                static constexpr int hitLengths[] { 1, 2, 4 };
                const int len = pickFrom (rng, hitLengths);
                tryPlaceFx (startStep + stepsPerBar * bar, len, true, false, true);
            }
            else
            {
                const auto order = barOrder (bars, rng);
                const int bar = order[(size_t) draw::uniformIndex (rng, std::min (2, (int) order.size()))];
                static constexpr int buildLengths[] { 8, 12, 16 };
                const int len = std::min (length / 2, pickFrom (rng, buildLengths));
                // Bars from barOrder count from 1, so this build ends exactly where the chosen bar
                // ends.
                tryPlaceFx (startStep + stepsPerBar * bar - len, len, true, true, true);
            }
        }

        const int phraseLength = pickPhraseLength (D, bars, rng, 0.3);
        // Density 0 always ends here, which is why D - 1 is a valid index further down.
        if (phraseLength == 0)
        {
            scatterExtraFx (std::max (1, (drawIn (rng, fxOps[D][T]) * bars + 4) / 8));
            return;
        }

        const int figures = busy ? draw::uniformInt (rng, 2, 3)
                                 : (phraseLength == 1 ? 1 : drawIn (rng, phraseFigures[D - 1][T]));
        const int phraseSteps = stepsPerBar * phraseLength;
        int used = 0;
        int placedFigures = 0;
        for (const int b : barOrder (phraseLength, rng))
        {
            if (placedFigures >= figures)
                break;
            auto barPlan = makeBarSpec (startStep + stepsPerBar * (b - 1));
            // Figures may fill a quarter of the phrase, or half when busy: 4 or 8 steps in a
            // one-bar phrase. Lead-ins are not charged to it.
            int budget = phraseSteps / (busy ? 2 : 4) - used;
            if (budget <= 0)
                break;
            const auto cutTo = [&barPlan] (int len) {
                // Shortens from the front so that the end stays in place. The start must move
                // before the length is overwritten, as it needs the old length.
                barPlan.start += barPlan.length - len;
                barPlan.length = len;
            };
            if (barPlan.length > 8)
                cutTo (8);
            if (barPlan.length > budget)
                cutTo (budget > 1 ? budget - budget % 2 : budget);
            if (! placePhraseSpec (barPlan, phraseLength))
                continue;
            used += barPlan.length;
            ++placedFigures;
            if (const int lead = phraseLeadIn (barPlan.length); lead > 0)
                placePhraseSpec ({ barPlan.start + barPlan.length - lead, lead, barPlan.endsAtBarEnd }, phraseLength);
        }

        const int k = busy ? drawIn (rng, busyExtraFigures) : drawIn (rng, extraFigures[D - 1][T]);
        // Rounds to the nearest count per 8 bars: k = 1 gives one extra in 4 bars and none in 2.
        scatterExtraFx ((k * bars + 4) / 8);
    }
};
} // namespace

// Turns an amount into level 0, 1 or 2 by rounding twice its value, halves upwards: 0.25 gives 1
// and 0.75 gives 2. The inner clamp keeps lround within range for huge amounts, and NaN or
// infinity gives 0.
int levelFromAmount (float amount) noexcept
{
    if (! std::isfinite (amount))
        return 0;
    return (int) std::clamp (std::lround (2.0f * std::clamp (amount, -4.0f, 4.0f)), 0L, 2L);
}

// Returns bars numbered from 1, strongest first: the last bar, then those divisible by the highest
// power of two. For 8 bars that is 8, 4, then 2 and 6, then the odd ones; the shuffle before the
// stable sort decides the order among equals.
std::vector<int> barOrder (int count, std::mt19937& rng)
{
    std::vector<int> order;
    for (int b = 1; b <= count; ++b)
        order.push_back (b);
    draw::shuffle (rng, order);
    const auto weight = [count] (int b) { return b == count ? 100 : timesDivisibleByTwo (b); };
    std::stable_sort (order.begin(), order.end(), [&weight] (int a, int b) { return weight (a) > weight (b); });
    return order;
}

// Returns the phrase length in bars, or 0 when no phrase could be heard at least twice. Mid
// density aims for half of the bars, high density for a quarter or an eighth.
int pickPhraseLength (int densityLevel, int bars, std::mt19937& rng, double singleBarChance)
{
    if (densityLevel <= 0)
        return 0;
    int c = 4;
    if (densityLevel >= 2)
        c = draw::uniformReal (rng) < singleBarChance ? 1 : 2;
    int d = std::max (1, bars * c / 8);
    // Halves until the phrase divides the bars evenly: 5 bars at mid density start at 2 and end at
    // 1, while 6 bars keep 3.
    while (d > 1 && bars % d != 0)
        d /= 2;
    return bars / d >= 2 ? d : 0;
}

// Builds a fresh generator object for each call, so no books or random state carry over from one
// call to the next.
std::vector<FxPlacement> generateFxLanes (int startStep, int length, std::uint32_t seed, const FxRowEffects& rowEffects,
                                          const HeldFxRows& heldRows, const FxLanes& currentLanes, float density,
                                          float tension, bool isDnB)
{
    return FxLaneGen (startStep, length, seed, rowEffects, heldRows, currentLanes, density, tension, isDnB).run();
}

// If two placements cover the same cell, the later one wins; placements from a single
// generateFxLanes run do not share cells, since rowBusy keeps them apart.
FxLanes fxGridFromPlacements (const std::vector<FxPlacement>& placements)
{
    FxLanes grid;
    for (const auto& p : placements)
        for (int s = p.start; s < p.start + p.length; ++s)
            grid.set (p.row, s, p.value); // FxLanes::set skips bad rows and steps, writes values over 4 as 0
    return grid;
}
} // namespace grovik

/*
 * Checks how the two 0..1 controls of a send effect become the pair of values the engine receives,
 * and how those controls read as text. Most cases run through sendEffectToEngine, fed either by
 * sendEffectDefaults or by controls at and beyond the ends of their range. The division and
 * frequency helpers are also called directly, at the points where rounding, clamping or a change
 * of unit decides the result. The tests share no state, so their order does not matter.
 */
#include "engine/SendEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace grovik;

// What each effect's default controls give at the engine: the defaults are chosen so that
// these come out as round numbers.
TEST (SendEffects, DefaultsGiveTheirEngineValues)
{
    struct Case
    {
        int type;
        double p1;
        double p2;
    };

    // The resonator has no row here: its pitch in hertz and its feedback are not round numbers, so
    // it is checked after the loop.
    const Case cases[] = {
        { sendEffectRoom, 0.6, 0.7 },
        { sendEffectReverb, 0.93, 10000.0 },
        { sendEffectDelay, 0.75, 0.5 },
        { sendEffectGrit, 0.5, 5000.0 },
        { sendEffectTapeEcho, 0.5, 0.75 },
        { sendEffectGated, 0.835, 0.25 },
        { sendEffectLoFi, 0.5, 6000.0 },
        { sendEffectChorus, 0.8, 0.5 },
        { sendEffectFlanger, 0.25, 0.5 },
        { sendEffectReverse, 0.4, 1.0 },
        { sendEffectWider, 0.6, 10000.0 },
        { sendEffectEnsemble, 0.5, 8000.0 },
        { sendEffectPlate, 0.75, 6000.0 },
        { sendEffectDuckedReverb, 0.93, 1.0 },
        { sendEffectRingMod, 440.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto d = sendEffectDefaults (c.type);
        const auto e = sendEffectToEngine (c.type, d.a, d.b);
        EXPECT_EQ (e.code, static_cast<double> (c.type));
        // The tolerance is relative above 1 and absolute below: 0.0044 for 440 Hz, but 0.00001 for
        // a size of 0.6.
        EXPECT_NEAR (e.p1, c.p1, 1.0e-5 * std::max (1.0, c.p1)) << "type " << c.type;
        EXPECT_NEAR (e.p2, c.p2, 1.0e-5 * std::max (1.0, c.p2)) << "type " << c.type;
    }

    // Tone frequencies and the ring frequency are whole numbers, exactly.
    EXPECT_EQ (sendEffectToEngine (sendEffectReverb, 0.0f, sendEffectDefaults (sendEffectReverb).b).p2, 10000.0);
    EXPECT_EQ (sendEffectToEngine (sendEffectRingMod, sendEffectDefaults (sendEffectRingMod).a, 0.0f).p1, 440.0);

    // The resonator's default is note 48 with a feedback that decays by 60 dB in 2 s.
    const auto r = sendEffectToEngine (sendEffectResonator, 1.0f / 3.0f, 0.5f);
    EXPECT_NEAR (r.p1, 130.81, 0.005);
    // The feedback applies once per period, so 2 s at 130.81 Hz is about 261.6 passes, and a
    // feedback near 0.974 raised to that power leaves 0.001, which is -60 dB.
    EXPECT_NEAR (std::pow (r.p2, r.p1 * 2.0), 0.001, 1.0e-5);
}

TEST (SendEffects, DefaultsAreTheSinglePrecisionQuotients)
{
    // Inverse of Room's size mapping: (0.6 - 0.1) / 0.85 = 0.5882353.
    EXPECT_NEAR (sendEffectDefaults (sendEffectRoom).a, 0.5882353f, 1.0e-7f);
    EXPECT_EQ (sendEffectDefaults (sendEffectRoom).b, 0.7f);
    // The ring frequency is exponential from 20 to 5000 Hz, so 440 Hz sits at ln(22) / ln(250).
    EXPECT_NEAR (sendEffectDefaults (sendEffectRingMod).a, 0.5598232f, 1.0e-7f);
    EXPECT_EQ (sendEffectDefaults (sendEffectRingMod).b, 0.0f);
    // 10 kHz on a scale from 1 to 16 kHz. The quotient is rounded to float once, at the end, and
    // the comparison is exact.
    EXPECT_EQ (sendEffectDefaults (sendEffectReverb).b, static_cast<float> (std::log (10.0) / std::log (16.0)));
}

TEST (SendEffects, MappingsUseSinglePrecisionAndClampTheirControls)
{
    // Room's span is the single-precision difference of 0.95 and 0.1.
    EXPECT_EQ (sendEffectToEngine (sendEffectRoom, 1.0f, 0.0f).p1, static_cast<double> (0.1f + 0.84999996f));
    // Gated's span shows the same rounding: 0.97 less 0.7 in single precision is 0.27000004, which
    // a double calculation would miss.
    EXPECT_EQ (sendEffectToEngine (sendEffectGated, 1.0f, 0.0f).p1, static_cast<double> (0.7f + 0.27000004f));

    // Controls outside 0..1 are clamped.
    EXPECT_EQ (sendEffectToEngine (sendEffectGrit, 2.0f, 0.0f).p1, 1.0);
    EXPECT_EQ (sendEffectToEngine (sendEffectGrit, -1.0f, 0.0f).p1, 0.0);
    EXPECT_EQ (sendEffectToEngine (sendEffectReverb, 0.0f, 5.0f).p2, 16000.0);
    EXPECT_EQ (sendEffectToEngine (sendEffectReverb, 0.0f, -5.0f).p2, 1000.0);

    // Type out of range: above 15 behaves as ring mod, below 0 as room.
    const auto high = sendEffectToEngine (99, 0.3f, 0.4f);
    const auto ring = sendEffectToEngine (sendEffectRingMod, 0.3f, 0.4f);
    EXPECT_EQ (high.code, 15.0);
    // Equal values as well as an equal code show that the clamped type also selects the mapping.
    EXPECT_EQ (high.p1, ring.p1);
    EXPECT_EQ (high.p2, ring.p2);

    const auto low = sendEffectToEngine (-4, 0.3f, 0.4f);
    const auto room = sendEffectToEngine (sendEffectRoom, 0.3f, 0.4f);
    EXPECT_EQ (low.code, 0.0);
    EXPECT_EQ (low.p1, room.p1);
    EXPECT_EQ (low.p2, room.p2);
}

TEST (SendEffects, DivisionsRoundAwayFromZeroThenClamp)
{
    EXPECT_EQ (delayDivisionIndex (0.5f), 3);   // 2.5 goes to 3
    EXPECT_EQ (delayDivisionIndex (0.0f), 0);
    EXPECT_EQ (delayDivisionIndex (1.0f), 5);
    EXPECT_EQ (delayDivisionIndex (3.0f), 5);
    EXPECT_EQ (delayDivisionIndex (-0.5f), 0);
    // Seven divisions here against the delay's six, so the control is scaled by 6 and 0.5 lands on
    // 3 without rounding.
    EXPECT_EQ (duckDivisionIndex (0.5f), 3);
    EXPECT_EQ (duckDivisionIndex (1.0f), 6);
    EXPECT_EQ (duckDivisionIndex (1.0f / 12.0f), 1); // 0.5 goes to 1

    EXPECT_EQ (sendEffectToEngine (sendEffectDelay, 0.0f, 0.0f).p2, 0.125);
    // 0.4 * 5 = 2 selects the eighth triplet, a third of a beat, held as a float before it is
    // widened.
    EXPECT_DOUBLE_EQ (sendEffectToEngine (sendEffectTapeEcho, 0.0f, 0.4f).p2, static_cast<double> (static_cast<float> (1.0 / 3.0)));
    // Engine values for divisions are in beats: 4.0 is the "1 bar" of the text test below.
    EXPECT_EQ (sendEffectToEngine (sendEffectDuckedReverb, 0.0f, 1.0f).p2, 4.0);
}

TEST (SendEffects, ParameterTexts)
{
    struct Case
    {
        int type;
        // 0 is the first control and 1 the second; 2 gives a plain percentage.
        int which;
        float value;
        const char* expected;
    };

    // The resonator spans 36 semitones up from C2, so 13/36 is C#3. Divisions follow the rounded
    // index: 0.8 * 5 = 4 gives "1/8.".
    const Case cases[] = {
        { sendEffectResonator, 0, 0.0f, "C2" },
        { sendEffectResonator, 0, 1.0f, "C5" },
        { sendEffectResonator, 0, 1.0f / 3.0f, "C3" },
        { sendEffectResonator, 0, 13.0f / 36.0f, "C#3" },
        { sendEffectResonator, 1, 0.5f, "50%" },
        { sendEffectGated, 1, 0.0f, "50 ms" },
        { sendEffectGated, 1, 1.0f, "600 ms" },
        { sendEffectDelay, 1, 0.5f, "1/8" },
        { sendEffectTapeEcho, 1, 0.8f, "1/8." },
        { sendEffectReverse, 1, 0.4f, "1/8T" },
        { sendEffectDuckedReverb, 1, 1.0f, "1 bar" },
        { sendEffectDuckedReverb, 1, 0.5f, "1/4" },
        { sendEffectReverb, 1, 0.0f, "1.0 kHz" },
        { sendEffectPlate, 1, 1.0f, "16.0 kHz" },
        { sendEffectRoom, 1, 0.7f, "70%" },
        { sendEffectRoom, 0, 0.256f, "26%" },
        { sendEffectRingMod, 0, 0.0f, "20 Hz" },
        { sendEffectRingMod, 0, sendEffectDefaults (sendEffectRingMod).a, "440 Hz" },
        { sendEffectRingMod, 0, 1.0f, "5.0 kHz" },
        { sendEffectChorus, 0, sendEffectDefaults (sendEffectChorus).a, "0.80 Hz" },
        { sendEffectFlanger, 0, 1.0f, "2.00 Hz" },
        { sendEffectChorus, 2, 0.25f, "25%" },
        { sendEffectChorus, 1, 1.5f, "100%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sendEffectParamText (c.type, c.which, c.value), c.expected) << "type " << c.type << " which " << c.which << " value " << c.value;
}

TEST (SendEffects, FrequencyAndCutTexts)
{
    // Below 1000 the fraction is dropped, not rounded, so 999.9 never reads as "1000 Hz".
    EXPECT_EQ (frequencyText (999.9), "999 Hz");
    EXPECT_EQ (frequencyText (1000.0), "1.0 kHz");
    EXPECT_EQ (frequencyText (19940.0), "19.9 kHz");

    // Only the very bottom of the low cut is off; the smallest step above it already cuts at 20
    // Hz.
    EXPECT_EQ (lowCutText (0.0f), "Off");
    EXPECT_EQ (lowCutText (0.001f), "20 Hz");
    EXPECT_EQ (lowCutText (1.0f), "1.0 kHz");
    EXPECT_EQ (highCutText (1.0f), "Off");
    // The high cut is off at the top instead. Just below, 1000 * 20^0.999 is about 19940.2, cut to
    // a whole number.
    EXPECT_EQ (highCutHz (0.999f), 19940);
    EXPECT_EQ (highCutText (0.999f), "19.9 kHz");
    EXPECT_EQ (highCutText (0.0f), "1.0 kHz");
}
} // namespace

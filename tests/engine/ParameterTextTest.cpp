/*
 * Checks the formatting and parsing functions for parameter values against two tables of literal
 * examples, one for each direction, then feeds formatted text back into the parsers. The tables
 * pin rounding, signs, units and limits, while the round trip allows only for the error that the
 * displayed precision brings. The three tests share no state.
 */
#include "engine/ParameterText.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// One row of the formatting table. kind serves only to name the row in a failure message, since
// toText itself cannot be printed usefully.
struct TextCase
{
    const char* kind;
    std::function<juce::String (float)> toText;
    float value;
    const char* expected;
};

TEST (ParameterText, ValueToTextForEveryKind)
{
    // Pan counts 64 steps a side: -0.1875 x 64 gives 12L, while 0.007 x 64 is about 0.45 and shows
    // as C. Swing covers 50% to 75%, so 0.5 gives 62.5 and shows 62%. Pitch is two straight
    // halves, 50% to 100% below zero and 100% to 200% above, so -0.5 is 75% but 0.5 is 150%.
    const std::vector<TextCase> cases {
        // Halves go to the even neighbour.
        { "percent", grovik::percentText, 0.125f, "12%" },
        { "percent", grovik::percentText, 0.375f, "38%" },
        { "percent", grovik::percentText, 0.005f, "0%" },
        { "percent", grovik::percentText, 0.995f, "100%" },
        { "percent", grovik::percentText, 0.75f, "75%" },

        { "track volume", grovik::trackVolumeText, -120.0f, "-\xe2\x88\x9e dB" },
        { "track volume", grovik::trackVolumeText, -119.5f, "-\xe2\x88\x9e dB" },
        { "track volume", grovik::trackVolumeText, -119.4f, "-119.4 dB" },
        { "track volume", grovik::trackVolumeText, 0.0f, "0.0 dB" },
        { "track volume", grovik::trackVolumeText, 6.0f, "6.0 dB" },
        { "track volume", grovik::trackVolumeText, -6.5f, "-6.5 dB" },
        // Rounds to hundredths first; a value that shows as zero carries no minus sign.
        { "track volume", grovik::trackVolumeText, -0.004f, "0.0 dB" },

        { "master volume", grovik::masterVolumeText, -120.0f, "-120.0 dB" },
        { "master volume", grovik::masterVolumeText, -70.0f, "-70.0 dB" },
        { "master volume", grovik::masterVolumeText, 1.26f, "1.3 dB" },

        { "pan", grovik::panText, 0.007f, "C" },
        { "pan", grovik::panText, 0.0f, "C" },
        { "pan", grovik::panText, -1.0f, "64L" },
        { "pan", grovik::panText, 0.5f, "32R" },
        { "pan", grovik::panText, -0.1875f, "12L" },

        { "pitch", grovik::pitchText, -1.0f, "50%" },
        { "pitch", grovik::pitchText, -0.5f, "75%" },
        { "pitch", grovik::pitchText, 0.0f, "100%" },
        { "pitch", grovik::pitchText, 0.5f, "150%" },
        { "pitch", grovik::pitchText, 1.0f, "200%" },

        { "swing", grovik::swingText, 0.0f, "Off" },
        { "swing", grovik::swingText, 0.5f, "62%" },
        { "swing", grovik::swingText, 0.1f, "52%" },
        { "swing", grovik::swingText, 1.0f, "75%" },

        { "dj filter", grovik::djFilterText, 0.004f, "Off" },
        { "dj filter", grovik::djFilterText, -1.0f, "LP 100%" },
        { "dj filter", grovik::djFilterText, -0.35f, "LP 35%" },
        { "dj filter", grovik::djFilterText, 1.0f, "HP 100%" },

        { "signed dB", grovik::signedDbText, 0.04f, "0 dB" },
        { "signed dB", grovik::signedDbText, -0.04f, "0 dB" },
        { "signed dB", grovik::signedDbText, 0.05f, "+0.1 dB" },
        { "signed dB", grovik::signedDbText, -0.3f, "-0.3 dB" },
        { "signed dB", grovik::signedDbText, 1.5f, "+1.5 dB" },
        { "signed dB", grovik::signedDbText, -9.0f, "-9.0 dB" },

        { "eq frequency", grovik::eqFrequencyText, 100.0f, "100 Hz" },
        { "eq frequency", grovik::eqFrequencyText, 999.6f, "1000 Hz" },
        { "eq frequency", grovik::eqFrequencyText, 1000.0f, "1.00 kHz" },
        { "eq frequency", grovik::eqFrequencyText, 3500.0f, "3.50 kHz" },
        { "eq frequency", grovik::eqFrequencyText, 9999.0f, "10.00 kHz" },
        { "eq frequency", grovik::eqFrequencyText, 10000.0f, "10.0 kHz" },
        { "eq frequency", grovik::eqFrequencyText, 12000.0f, "12.0 kHz" },

        { "eq Q", grovik::eqQText, 0.71f, "0.7" },
        { "eq Q", grovik::eqQText, 2.0f, "2.0" },
    };

    // The explicit CharPointer_UTF8 matters: juce::String's plain const char* constructor is meant
    // for ASCII and would not decode the infinity sign.
    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.kind << " of " << c.value;
}

struct ParseCase
{
    const char* kind;
    std::function<float (const juce::String&)> parse;
    const char* text;
    float expected;
};

// Text without a usable number yields zero instead of failing, and a unit or spaces around the
// number are tolerated.
TEST (ParameterText, TextToValueForEveryKind)
{
    // Limits differ between parsers: frequency is held to 40 to 16000 Hz, Q to 0.5 to 8, and a
    // master gain of +12 comes back as 9, but pan passes 128R through as 128 / 64 = 2. A pan
    // number without a side letter gives 0. Swing reverses its range, so 62.5% becomes (62.5 - 50)
    // / 25 = 0.5, and 90% stops at 1.
    const std::vector<ParseCase> cases {
        { "number", grovik::parseNumber, "  -6.5 dB", -6.5f },
        { "number", grovik::parseNumber, "+3", 3.0f },
        { "number", grovik::parseNumber, ".5", 0.5f },
        { "number", grovik::parseNumber, "7.", 7.0f },
        { "number", grovik::parseNumber, "dB", 0.0f },
        { "number", grovik::parseNumber, "", 0.0f },
        { "number", grovik::parseNumber, "-", 0.0f },

        { "percent", grovik::parsePercent, "50%", 0.5f },
        { "percent", grovik::parsePercent, "12.5 %", 0.125f },

        { "pan", grovik::parsePan, "C", 0.0f },
        { "pan", grovik::parsePan, "c", 0.0f },
        { "pan", grovik::parsePan, "64L", -1.0f },
        { "pan", grovik::parsePan, "32R", 0.5f },
        { "pan", grovik::parsePan, "128R", 2.0f },   // left for the parameter to clamp
        { "pan", grovik::parsePan, "32", 0.0f },

        { "pitch", grovik::parsePitch, "75%", -0.5f },
        { "pitch", grovik::parsePitch, "150%", 0.5f },
        { "pitch", grovik::parsePitch, "100", 0.0f },
        { "pitch", grovik::parsePitch, "50", -1.0f },

        { "swing", grovik::parseSwing, "Off", 0.0f },
        { "swing", grovik::parseSwing, "75 %", 1.0f },
        { "swing", grovik::parseSwing, "62.5%", 0.5f },
        { "swing", grovik::parseSwing, "90%", 1.0f },

        { "dj filter", grovik::parseDjFilter, "lp 40", -0.4f },
        { "dj filter", grovik::parseDjFilter, "HP 20%", 0.2f },
        { "dj filter", grovik::parseDjFilter, "Off", 0.0f },
        { "dj filter", grovik::parseDjFilter, " LP 250%", -1.0f },

        { "master eq", grovik::parseMasterEqGain, "+12 dB", 9.0f },
        { "master eq", grovik::parseMasterEqGain, "-3.5", -3.5f },

        { "eq frequency", grovik::parseEqFrequency, "20", 40.0f },
        { "eq frequency", grovik::parseEqFrequency, "20k", 16000.0f },
        { "eq frequency", grovik::parseEqFrequency, "2.5k", 2500.0f },
        { "eq frequency", grovik::parseEqFrequency, "2.5 kHz", 2500.0f },
        { "eq frequency", grovik::parseEqFrequency, "440 Hz", 440.0f },

        { "eq gain", grovik::parseEqGain, "-20", -12.0f },
        { "eq gain", grovik::parseEqGain, "+4.5 dB", 4.5f },

        { "eq Q", grovik::parseEqQ, "0.1", 0.5f },
        { "eq Q", grovik::parseEqQ, "10", 8.0f },
        { "eq Q", grovik::parseEqQ, "1.4", 1.4f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.parse (c.text), c.expected) << c.kind << " of \"" << c.text << "\"";
}

TEST (ParameterText, TextsOfTypicalValuesReadBack)
{
    for (float v : { -1.0f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 1.0f })
    {
        // Below 100% a step of the text is 0.02 of the value.
        EXPECT_NEAR (grovik::parsePitch (grovik::pitchText (v)), v, 0.0101f) << v;
        // With 64 steps a side, rounding to the nearest loses at most half a step, 1/128.
        EXPECT_NEAR (grovik::parsePan (grovik::panText (v)), v, 1.0f / 128.0f) << v;
        // Whole percents leave at most half a percent of error.
        EXPECT_NEAR (grovik::parseDjFilter (grovik::djFilterText (v)), v, 0.005f) << v;
    }

    // The tolerance is relative because the step grows with the unit: two decimals of kHz are 10
    // Hz steps, so half a step is 5 Hz, or 0.5% at 1000 Hz.
    for (float hz : { 40.0f, 250.0f, 999.0f, 1000.0f, 3500.0f, 16000.0f })
        EXPECT_NEAR (grovik::parseEqFrequency (grovik::eqFrequencyText (hz)), hz, hz * 0.005f) << hz;

    for (float db : { -12.0f, -0.3f, 0.0f, 1.5f, 12.0f })
        EXPECT_NEAR (grovik::parseEqGain (grovik::signedDbText (db)), db, 0.05f) << db;
}

} // namespace

/*
 * Pins down the exact numbers and text with which the plug-in talks to Csound: the CSD's options
 * and score, p-field arrays for live notes and effects, channel values and text score lines.
 * Inputs are plain values and the results are compared directly, so no engine runs here. Several
 * expectations lean on one another: live events, audition lines and the exported score have to
 * agree on instrument numbers, table numbers and field order. Changing one of these layouts
 * therefore means changing the matching Csound instrument and the sibling tests together.
 */
#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/ProcessorParameters.h"
#include "engine/SendEffects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <tuple>
#include <vector>

namespace
{
using namespace grovik;

TEST (EngineInterface, LiveCsdTextIsTemplateWithOptionsThenScoreThenClosingTags)
{
    // The letters A and B mark where the template's own text ends up. The options finish with
    // "-d", so the "-dB" in the expected text is that flag followed directly by the template's B.
    const auto text = buildLiveCsd ("A{{CSOPTIONS}}B");
    const juce::String expected =
        "A-odac -+rtaudio=null -+rtmidi=null -b128 -B128 --ksmps=32 --sample-accurate -dB\n"
        "i20 0 1000000\n"
        "i99 0 1000000\n"
        "i100 0 1000000\n"
        "i201 0 1000000\n"
        "i202 0 1000000\n"
        "i203 0 1000000\n"
        "i211 0 1000000\n"
        "i212 0 1000000\n"
        "i213 0 1000000\n"
        "i214 0 1000000\n"
        "i221 0 1000000\n"
        "i222 0 1000000\n"
        "i223 0 1000000\n"
        "i224 0 1000000\n"
        "i225 0 1000000\n"
        "i230 0 1000000\n"
        "e\n"
        "</CsScore>\n</CsoundSynthesizer>\n";
    EXPECT_EQ (text, expected);

    // Without a template only the score and the closing tags remain (which cannot compile).
    EXPECT_TRUE (buildLiveCsd (juce::String()).startsWith ("\ni20 0 1000000\n"));
    EXPECT_TRUE (buildLiveCsd (juce::String()).endsWith ("i230 0 1000000\ne\n</CsScore>\n</CsoundSynthesizer>\n"));
}

// The period follows the block's length in engine frames (44.1 kHz), never much longer than it.
TEST (EngineInterface, LivePeriodFollowsTheHostsBlock)
{
    // The block is converted with block * 44100 / rate and the result is 32, 64 or 128. 48 frames
    // at 48 kHz are 44.1 engine frames and give 32; 64 are 58.8 and give 64, slightly longer than
    // the block; 100 are 91.9 and give 64 again.
    const struct
    {
        double rate;
        int block;
        int period;
    } cases[] = {
        { 48000.0, 32, 32 },    { 48000.0, 48, 32 },   { 48000.0, 64, 64 },   { 48000.0, 100, 64 },
        { 48000.0, 128, 128 },  { 48000.0, 4096, 128 }, { 44100.0, 128, 128 }, { 96000.0, 128, 64 },
        { 96000.0, 256, 128 },  { 192000.0, 128, 32 },  { 22050.0, 32, 64 },
        // Nothing to go by: the shortest.
        { 0.0, 512, 32 },       { 48000.0, 0, 32 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (livePeriodForBlock (c.rate, c.block), c.period) << c.block << " frames at " << c.rate << " Hz";
}

TEST (EngineInterface, FillCsdOptionsReplacesEveryPlaceholder)
{
    EXPECT_EQ (fillCsdOptions ("x{{CSOPTIONS}}y{{CSOPTIONS}}", "-W"), "x-Wy-W");
    EXPECT_EQ (fillCsdOptions ("no placeholder", "-W"), "no placeholder");

}

TEST (EngineInterface, TrackChannelNamesAreWordPlusTrackNumber)
{
    // The first index is the track counted from 0, while the number in the name counts from 1:
    // names[9][13] ends in 10.
    TrackChannelNames names;
    buildTrackChannelNames (names);
    EXPECT_EQ (names[0][0], "volume1");
    EXPECT_EQ (names[0][1], "delay1");
    EXPECT_EQ (names[4][11], "driveMode5");
    EXPECT_EQ (names[9][13], "bellfreq10");
    EXPECT_EQ (names[11][27], "phq12");

    // A name used twice would be stored once, leaving the set smaller than 12 * 28 = 336.
    std::set<std::string> unique;
    for (const auto& track : names)
        unique.insert (track.begin(), track.end());
    EXPECT_EQ (unique.size(), 12u * 28u);
}

TEST (EngineInterface, NoteAndFxEventsCarryTheirPFields)
{
    // The fifteen locks fill elements 10 to 24 of the note, so the first and the last one set here
    // prove both ends of that range.
    std::array<float, 15> locks {};
    locks[0] = 2.5f;  // pitch
    locks[14] = 2.75f; // send 3
    const auto note = makeNoteEvent (3, 0.5, 127, sampleTableNumber (3, 2), { 100, 900, 1, 0, 0 }, locks);
    EXPECT_EQ (note.size(), 26u);
    // Element 0 is p1, the instrument: track 3 plays on instrument 5, two above its index, as the
    // audition lines below do with 0 to 2 and 11 to 13.
    EXPECT_EQ (note[0], 5.0);
    EXPECT_EQ (note[1], 0.0);
    EXPECT_EQ (note[2], 0.5);
    // Velocity 127 arrives as a level of 1.0.
    EXPECT_DOUBLE_EQ (note[3], 1.0);
    EXPECT_EQ (note[4], 27.0);
    EXPECT_EQ (note[5], 100.0);
    EXPECT_EQ (note[6], 900.0);
    EXPECT_EQ (note[7], 1.0);
    EXPECT_EQ (note[8], 0.0);
    EXPECT_EQ (note[10], 2.5);
    EXPECT_EQ (note[24], 2.75);
    EXPECT_EQ (note[25], 0.0);  // no other track choked

    const std::array<float, 5> params { 0.25f, 1.0f, -3.0f, 0.5f, -6.0f };
    // The lead is a fixed time of 352 frames at 44.1 kHz, cut down to whole samples of the given
    // rate. A rate of 0 gives 0 instead of a division by zero.
    const double lead = liveFxLeadSeconds (44100.0);
    EXPECT_DOUBLE_EQ (lead, 352.0 / 44100.0);
    EXPECT_DOUBLE_EQ (liveFxLeadSeconds (48000.0), 383.0 / 48000.0); // 383.13 whole samples
    EXPECT_EQ (liveFxLeadSeconds (0.0), 0.0);

    const auto fx = makeFxLaneEvent (7, 0.0, 0.125, 4, true, 2, params, lead);
    EXPECT_EQ (fx.size(), 12u);
    EXPECT_EQ (fx[0], 218.0);
    EXPECT_EQ (fx[2], 0.125);
    EXPECT_EQ (fx[3], 4.0);
    EXPECT_EQ (fx[4], 1.0);
    EXPECT_EQ (fx[5], 2.0);
    // The five parameters sit in elements 6 to 10, with the lead behind them in 11.
    EXPECT_EQ (fx[6], 0.25);
    EXPECT_EQ (fx[10], -6.0);
    EXPECT_DOUBLE_EQ (fx[11], lead);

    // Effect types map to their instruments, clamped into 0..8.
    const int expected[] = { 205, 205, 206, 207, 208, 215, 216, 217, 218, 219, 219 };
    // The list starts with type -1, hence the + 1. The instruments jump from 208 for type 3 to 215
    // for type 4, so one fixed offset cannot replace the mapping.
    for (int type = -1; type <= 9; ++type)
        EXPECT_EQ (fxInstrumentForType (type), expected[type + 1]) << type;
}

TEST (EngineInterface, SendBusChannelValues)
{
    SendBusSettingsInput bus;
    bus.effect = sendEffectDelay;
    bus.a = 0.3f;
    bus.b = 0.4f;
    bus.volumeDb = -3.0f;
    bus.slotVolumeDb = -6.0f;
    // The expected values come from the same conversion the bus uses, so this test checks which
    // channel gets which value, not the conversion itself.
    const auto slotA = sendEffectToEngine (sendEffectDelay, 0.3f, 0.4f);

    struct Case
    {
        // Choice 0 is off and choice n picks effect n - 1. 16 is therefore still valid, while 17
        // would mean effect 16, outside the range.
        int slotChoice;
        int effect; // -1: slot off
        // Expected in v[6]: 1 where slot A's sound stays beside the slot's effect, 0 where it is
        // replaced, and 0 as well when the slot is off.
        double keepB;
    };
    const Case cases[] = {
        { 0, -1, 0 },                        // "Off"
        { 1, sendEffectRoom, 1 },            // one above the effect's own type
        { 4, sendEffectGrit, 0 },            // replaces slot A's sound
        { 7, sendEffectLoFi, 0 },
        { 16, sendEffectRingMod, 0 },
        { 15, sendEffectDuckedReverb, 1 },
        { 17, -1, 0 },                       // outside 0..15: off
    };
    for (const auto& c : cases)
    {
        bus.slotEffectChoice = c.slotChoice;
        bus.slotA = 0.6f;
        bus.slotB = 0.7f;
        const auto v = sendBusChannelValues (bus);
        EXPECT_EQ (v[0], slotA.code);
        EXPECT_EQ (v[1], slotA.p1);
        EXPECT_EQ (v[2], slotA.p2);
        if (c.effect < 0)
        {
            EXPECT_EQ (v[3], 0.0) << c.slotChoice;
            EXPECT_EQ (v[4], 0.0) << c.slotChoice;
            EXPECT_EQ (v[5], 0.0) << c.slotChoice;
        }
        else
        {
            const auto b = sendEffectToEngine (c.effect, 0.6f, 0.7f);
            // The code is the effect's type plus one, which keeps 0 free to mean an empty slot.
            EXPECT_EQ (v[3], c.effect + 1.0) << c.slotChoice;
            EXPECT_EQ (v[4], b.p1) << c.slotChoice;
            EXPECT_EQ (v[5], b.p2) << c.slotChoice;
        }
        EXPECT_EQ (v[6], c.keepB) << c.slotChoice;
        EXPECT_EQ (v[9], -3.0);
        EXPECT_EQ (v[10], -6.0);
    }

    // The open end of each control gives 0 instead of a frequency. Elsewhere the values fit
    // exponential curves in whole Hz: 20 * 50^0.001 is 20.08, sent as 20, and 1000 * 20^0.999 is
    // 19940.2, sent as 19940.
    const std::tuple<float, float, double, double> cuts[] = {
        // low-cut x, high-cut x, "sendlc", "sendhc"
        { 0.0005f, 1.0f, 0.0, 0.0 },
        { 1.0f, 0.0f, 1000.0, 1000.0 },
        { 0.001f, 0.999f, 20.0, 19940.0 },
    };
    for (const auto& [lc, hc, lcHz, hcHz] : cuts)
    {
        bus.lowCut = lc;
        bus.highCut = hc;
        const auto v = sendBusChannelValues (bus);
        EXPECT_EQ (v[7], lcHz) << lc;
        EXPECT_EQ (v[8], hcHz) << hc;
    }
}

TEST (EngineInterface, LfoChannelValues)
{
    LfoSlotSettings lfo;
    lfo.shape = 3;
    lfo.depth = 0.4f;
    lfo.target = 10;

    // Each index doubles the length in beats, from 0.25 at 0 to 0.25 * 2^7 = 32 at 7; indices
    // outside that range are clamped to its ends.
    const std::pair<int, double> rates[] = { { -1, 0.25 }, { 0, 0.25 }, { 2, 1.0 }, { 7, 32.0 }, { 9, 32.0 } };
    for (const auto& [index, beats] : rates)
    {
        lfo.rateIndex = index;
        EXPECT_EQ (lfoChannelValues (lfo)[1], beats) << index;
    }
    // The settings hold the track as choice - 1 (-1 for "None").
    const std::pair<int, double> tracks[] = { { -1, 0.0 }, { 0, 1.0 }, { 11, 12.0 }, { 12, 0.0 } };
    // Unlike the rate, a track out of range is not clamped: 12 gives 0, the same as no track,
    // rather than the last track.
    for (const auto& [track, value] : tracks)
    {
        lfo.track = track;
        EXPECT_EQ (lfoChannelValues (lfo)[3], value) << track;
    }
    const auto v = lfoChannelValues (lfo);
    EXPECT_EQ (v[0], 3.0);
    // The depth is a float widened to double, so the expectation must be 0.4f; a plain 0.4 differs
    // too much to pass.
    EXPECT_DOUBLE_EQ (v[2], 0.4f);
    EXPECT_EQ (v[4], 10.0);
}

TEST (EngineInterface, FxStepEventsFollowTheLanesAndTheRack)
{
    FxRackState rack = makeDefaultFxRack();
    rack.rowFx = { fxRepeat, fxFilter, fxBitrot, fxVolume };
    rack.rowOn = { true, true, true, false };
    FxLanes lanes;
    lanes.set (0, 10, 2);
    lanes.set (1, 10, 2);
    // Row 3 has a step here too, so its silence below comes from the row being off and not from an
    // empty lane.
    lanes.set (3, 10, 3);
    for (int step = 4; step <= 7; ++step)
        lanes.set (2, step, 1);

    std::vector<FxLanePFields> sent;
    auto collect = [&sent] (const FxLanePFields& p) { sent.push_back (p); };

    // Rows 0 and 1 play; row 2 is empty at this step and row 3 is off.
    EXPECT_EQ (sendFxStepEvents (lanes, rack, 16, 10, 0.125, 0.008, collect), 2);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0][0], 205.0);
    EXPECT_EQ (sent[1][0], 218.0);
    EXPECT_EQ (sent[1][5], 2.0);
    // A lane's value counts presets from 1: the 2 set at step 10 reads presets[fxFilter][1].
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (sent[1][static_cast<size_t> (6 + i)], rack.presets[fxFilter][1][static_cast<size_t> (i)]);
    EXPECT_EQ (sent[1][2], 0.125);
    EXPECT_EQ (sent[1][11], 0.008);

    struct Case
    {
        int length, step;
        double run, continues;
    };
    // The run counts the steps left, this one included. Steps 4 to 7 give 4 at step 4, and 2 at
    // step 6, which also continues an earlier step. With a loop of 6 the run stops after step 5,
    // giving 2.
    const Case runs[] = { { 16, 4, 4, 0 }, { 16, 6, 2, 1 }, { 6, 4, 2, 0 } };
    for (const auto& c : runs)
    {
        // The callback only appends, so events of the previous case must go first.
        sent.clear();
        EXPECT_EQ (sendFxStepEvents (lanes, rack, c.length, c.step, 0.125, 0.0, collect), 1);
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0][0], 216.0);
        EXPECT_EQ (sent[0][3], c.run) << c.step;
        EXPECT_EQ (sent[0][4], c.continues) << c.step;
    }

    sent.clear();
    // Step 10 is filled in the lanes, but a loop of 10 steps ends at step 9.
    EXPECT_EQ (sendFxStepEvents (lanes, rack, 10, 10, 0.125, 0.0, collect), 0); // past the loop
    EXPECT_EQ (sendFxStepEvents (lanes, rack, 16, -1, 0.125, 0.0, collect), 0);
    rack.muted = true;
    EXPECT_EQ (sendFxStepEvents (lanes, rack, 16, 10, 0.125, 0.0, collect), 0);
    EXPECT_TRUE (sent.empty());
}

TEST (EngineInterface, TableLoadLineRefusesPathsThatWouldChangeTheLine)
{
    ScoreLine line;
    ASSERT_TRUE (buildTableLoadLine (17, "/data/Samples/KICK/Kick 01.wav", line));
    EXPECT_STREQ (line.text, "f 17 0 0 1 \"/data/Samples/KICK/Kick 01.wav\" 0 0 0");

    const juce::String refused[] = {
        "/data/a\"b.wav",                  // would end the string early
        "/data/a\\\"b.wav",                // escape
        "/data/a\nb.wav",                  // control character
        juce::String ("/data/a") + juce::String::charToString (0x1b) + "b.wav",
        "relative/kick.wav",               // never resolved against an unknown folder
        "",
        "/" + juce::String::repeatedString ("a", 490) + ".wav", // longer than the line buffer
    };
    for (const auto& path : refused)
    {
        EXPECT_FALSE (buildTableLoadLine (1, path, line)) << path;
        // On the first pass the line still holds the accepted text from above, so a refusal has to
        // clear it; otherwise a caller could send the previous load again.
        EXPECT_STREQ (line.text, "");
    }
    // Table numbers run from 1 to 96; both neighbours are refused and 96 itself is accepted below.
    EXPECT_FALSE (buildTableLoadLine (0, "/a.wav", line));
    EXPECT_FALSE (buildTableLoadLine (97, "/a.wav", line));
    // Non-ASCII names are fine: the line carries UTF-8.
    EXPECT_TRUE (buildTableLoadLine (96, juce::CharPointer_UTF8 ("/data/H\xc3\xa4ndclap.wav"), line));
}

TEST (EngineInterface, AuditionLinesAndDuration)
{
    ScoreLine line;
    ASSERT_TRUE (buildAuditionChokeLine (0, line));
    // The last field is the instrument to silence: 2, the one track 0's notes play on.
    EXPECT_STREQ (line.text, "i 1 0 0.01 2");
    EXPECT_FALSE (buildAuditionChokeLine (12, line));

    ASSERT_TRUE (buildAuditionNoteLine (11, 0.5, 89, { 0, 0, 0, 0, 0 }, line));
    // The line has the 26 fields of a live note: the table in the fifth, the five region values
    // after it, then sixteen zeros for the locks and the choke field.
    EXPECT_STREQ (line.text, "i 13 0 0.500000 1.0 89 0 0 0 0 0.000000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    ASSERT_TRUE (buildAuditionNoteLine (0, 2.0, 1, { 250, 750, 1, 1, 0 }, line));
    EXPECT_STREQ (line.text, "i 2 0 2.000000 1.0 1 250 750 1 1 0.000000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");

    const RegionFrameValues none { 0, 0, 0, 0, 0 };
    // Frames are divided by 44100. An unknown length of 0 falls back to one second, and the last
    // case times only its region: (8820 - 4410) / 44100 = 0.1.
    EXPECT_EQ (auditionDurationSeconds (22050, true, false, none), 0.5);
    EXPECT_EQ (auditionDurationSeconds (0, true, false, none), 1.0);
    EXPECT_EQ (auditionDurationSeconds (22050, false, true, { 0, 22050, 0, 1, 0 }), 2.0);
    EXPECT_EQ (auditionDurationSeconds (44100, false, false, { 4410, 8820, 1, 0, 0 }), 0.1);
}

TEST (EngineInterface, FxScoreEventTextIgnoresTheCLocale)
{
    const std::array<float, 5> params { 0.5f, 1.0f, -12.0f, 0.25f, -3.5f };
    juce::String out;
    appendFxScoreEvent (out, 0, 3, 4, false, 2, params, 0.25, 0.1); // lead does not fit before step 0
    // Step 4 starts at 4 * 0.25 = 1.0 and moves to 0.9. The event's last field is not the 0.1
    // passed in but 352 / 44100 = 0.007982; it is 0 when nothing was moved.
    appendFxScoreEvent (out, 4, 8, 2, true, 1, params, 0.25, 0.1);  // moved earlier by the lead

    // A comma-decimal locale must not reach the text.
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    const bool haveCommaLocale = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // Type 99 is clamped to the last effect, instrument 219.
    appendFxScoreEvent (out, 4, 99, 1, false, 4, params, 0.25, 0.0);
    // The locale belongs to the whole process, so it is put back before anything else formats or
    // parses numbers.
    std::setlocale (LC_NUMERIC, saved.c_str());

    EXPECT_EQ (out,
               "i208 0.000000 0.250000 4 0 2 0.500000 1.000000 -12.000000 0.250000 -3.500000 0.000000\n"
               "i219 0.900000 0.250000 2 1 1 0.500000 1.000000 -12.000000 0.250000 -3.500000 0.007982\n"
               "i219 1.000000 0.250000 1 0 4 0.500000 1.000000 -12.000000 0.250000 -3.500000 0.000000\n")
        << (haveCommaLocale ? "" : "(no comma locale installed)");
}
} // namespace

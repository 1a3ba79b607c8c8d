// The export score: its fixed frame (tempo, always-on instruments, buses, final stage), the choke
// and note lines of each hit with regions and locks in their p-field places, choke groups, FX
// lines, and refusals. The full case is compared with a golden file; run the tests with
// BRINDLEX_UPDATE_GOLDEN=1 to rewrite it on purpose after a deliberate change.

#include "engine/ExportScore.h"
#include "model/ProjectStateService.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace
{
using namespace grovik;

BeatEventV3 scoreNote (int step, int velocity = 100, int nudge = 0, int ratchet = 0)
{
    BeatEventV3 e;
    e.step = step;
    e.velocity = velocity;
    e.nudge = nudge;
    e.hasRatchet = ratchet > 0;
    e.ratchetCount = ratchet > 0 ? ratchet : 2;
    return e;
}

ExportScoreInputs kickLoop()
{
    ExportScoreInputs in;
    in.loopBeats = 32;
    in.tempo = 120.0;
    in.tableFrames[0][0] = 22050;
    in.notes[0] = { scoreNote (4) };
    in.tracks = { 0 };
    return in;
}

juce::String joined (const std::vector<juce::String>& entries)
{
    juce::String text;
    for (const auto& e : entries)
        text << e;
    return text;
}

std::vector<juce::String> hitLines (const std::vector<juce::String>& entries)
{
    // Everything between the three leading always-on lines and the twelve bus lines.
    std::vector<juce::String> hits;
    for (const auto& e : entries)
        if (e.startsWith ("i1 ") || (e.startsWith ("i") && e.substring (1).upToFirstOccurrenceOf (" ", false, false).contains (".")))
            hits.push_back (e);
    return hits;
}

TEST (ExportScore, FramesTheLoopWithTempoAlwaysOnInstrumentsBusesAndFinalStage)
{
    const auto entries = buildExportScore (kickLoop());
    ASSERT_EQ (entries.size(), 4u + 2u + 12u + 1u);
    EXPECT_EQ (entries[0], "t 0 120.000000\n");
    EXPECT_EQ (entries[1], "i99  0.0 32.000000\n");
    EXPECT_EQ (entries[2], "i100 0.0 32.000000\n");
    EXPECT_EQ (entries[3], "i20  0.0 32.000000\n");
    const char* buses[] = { "201", "202", "203", "211", "212", "213", "214", "221", "222", "223", "224", "225" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (entries[(size_t) (6 + i)], juce::String ("i") + buses[i] + " 0.0 32.000000\n");
    EXPECT_EQ (entries.back(), "i230 0.0 32.000000\n");
    for (const auto& e : entries)
        EXPECT_TRUE (e.endsWith ("\n")) << e;
}

TEST (ExportScore, WritesEachHitAsAChokeAndANoteLine)
{
    struct Case
    {
        const char* name;
        int step;
        int frames;
        const char* choke;
        const char* noteLine;
    };
    const Case cases[] = {
        // 22050 frames are half a second: one beat at 120 bpm.
        { "step 4", 4, 22050, "i1 1.000000 0.01 2.000000\n", "i2.000000 1.000000 1.000000 0.787402 1.000000\n" },
        // The last sixteenth of the loop: cut at the loop's end.
        { "last step", 127, 22050, "i1 31.750000 0.01 2.000000\n", "i2.000000 31.750000 0.250000 0.787402 1.000000\n" },
        // No sample in the table: no length.
        { "empty table", 0, 0, "i1 0.000000 0.01 2.000000\n", "i2.000000 0.000000 0.000000 0.787402 1.000000\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto in = kickLoop();
        in.notes[0] = { scoreNote (c.step) };
        in.tableFrames[0][0] = c.frames;
        const auto hits = hitLines (buildExportScore (in));
        ASSERT_EQ (hits.size(), 2u);
        EXPECT_EQ (hits[0], c.choke);
        EXPECT_EQ (hits[1], c.noteLine);
    }
}

TEST (ExportScore, RegionsAndLocksKeepTheirPFieldPlaces)
{
    // Locks with the default region: five zero region fields, then the fifteen lock values.
    {
        auto in = kickLoop();
        locks::Lane lane {};
        setStepLock (lane, 0, lockPitch, 4, encodeLockValue (lockPitch, 12.0f));
        in.locks = &lane;
        const auto hits = hitLines (buildExportScore (in));
        ASSERT_EQ (hits.size(), 2u);
        EXPECT_EQ (hits[1], "i2.000000 1.000000 1.000000 0.787402 1.000000 0 0 0 0 0.000000 3.000000"
                            + juce::String::repeatedString (" 0.000000", 14) + "\n");
    }
    // A partial, reversed region: frames as "%g", duration from the region's frames.
    {
        auto in = kickLoop();
        in.tableFrames[0][0] = 88200;
        std::array<sample::Region, numTracks> regions {};
        regions[0] = { 0.25f, 0.75f, true, false };
        in.regions = &regions;
        const auto hits = hitLines (buildExportScore (in));
        ASSERT_EQ (hits.size(), 2u);
        EXPECT_EQ (hits[1], "i2.000000 1.000000 2.000000 0.787402 1.000000 22050 66150 1 0 0.000000\n");
    }
    // A looping region lasts the whole loop, cut at the loop's end.
    {
        auto in = kickLoop();
        in.notes[0] = { scoreNote (4), scoreNote (64) };
        std::array<sample::Region, numTracks> regions {};
        regions[0] = { 0.0f, 0.5f, false, true };
        in.regions = &regions;
        const auto hits = hitLines (buildExportScore (in));
        ASSERT_EQ (hits.size(), 4u);
        EXPECT_EQ (hits[1], "i2.000000 1.000000 31.000000 0.787402 1.000000 0 11025 0 1 0.000000\n");
        EXPECT_EQ (hits[3], "i2.000000 16.000000 16.000000 0.787402 1.000000 0 11025 0 1 0.000000\n");
    }
}

TEST (ExportScore, ChokeGroupsChokeTheOtherMembersAtEachHit)
{
    auto in = kickLoop();
    in.notes[0] = {};
    in.notes[4] = { scoreNote (0) };
    in.notes[5] = { scoreNote (2) };
    in.tableFrames[4][0] = in.tableFrames[5][0] = 4410;
    in.tracks = { 4, 5 };
    in.chokeGroups[4] = in.chokeGroups[5] = 1;
    in.chokeGroups[9] = 2; // another group stays out of it
    const auto hits = hitLines (buildExportScore (in));
    ASSERT_EQ (hits.size(), 6u);
    EXPECT_EQ (hits[0], "i1 0.000000 0.01 6.000000\n");
    EXPECT_EQ (hits[1], "i1 0.000000 0.01 7.000000\n");
    EXPECT_TRUE (hits[2].startsWith ("i6.000000 0.000000 "));
    EXPECT_EQ (hits[3], "i1 0.500000 0.01 7.000000\n");
    EXPECT_EQ (hits[4], "i1 0.500000 0.01 6.000000\n");
    EXPECT_TRUE (hits[5].startsWith ("i7.000000 0.500000 "));
}

TEST (ExportScore, AStemPlaysItsTrackAloneWithoutFxAndAMixCarriesTheFxEntry)
{
    auto in = kickLoop();
    in.notes[2] = { scoreNote (8) };
    in.tableFrames[2][0] = 4410;
    FxLaneWindow window;
    window.length = 128;
    window.lanes.set (0, 0, 1);
    window.lanes.set (0, 1, 1);
    window.rack.presets[fxRepeat][0] = { 0.25f, 0.0f, 0.0f, 1.0f, -3.0f };

    in.tracks = { 2 };
    const auto stem = buildExportScore (in);
    EXPECT_EQ (stem.size(), 4u + 2u + 12u + 1u);
    EXPECT_FALSE (joined (stem).contains ("i2.000000"));
    EXPECT_TRUE (joined (stem).contains ("i4.000000 2.000000 "));

    in.tracks = { 0, 2 };
    in.fxWindow = &window;
    const auto mix = buildExportScore (in);
    ASSERT_EQ (mix.size(), 4u + 4u + 12u + 1u + 1u);
    // Step 0 has no room for the lead; step 1 starts 352 frames early and says so in p12.
    EXPECT_EQ (mix[mix.size() - 2],
               "i205 0.000000 0.250000 2 0 1 0.250000 0.000000 0.000000 1.000000 -3.000000 0.000000\n"
               "i205 0.234036 0.250000 1 1 1 0.250000 0.000000 0.000000 1.000000 -3.000000 0.007982\n");
}

TEST (ExportScore, RefusesATempoOrLoopThatCouldNotEnd)
{
    for (const double tempo : { 0.0, -120.0, std::nan ("") })
    {
        auto in = kickLoop();
        in.tempo = tempo;
        EXPECT_TRUE (buildExportScore (in).empty()) << tempo;
    }
    auto in = kickLoop();
    in.loopBeats = 0;
    EXPECT_TRUE (buildExportScore (in).empty());
}

juce::File goldenFile (const char* name)
{
    return juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("tests/engine/golden").getChildFile (name);
}

void expectGolden (const juce::String& text, const char* name)
{
    const auto file = goldenFile (name);
    if (const char* update = std::getenv ("BRINDLEX_UPDATE_GOLDEN"); update != nullptr && juce::String (update) == "1")
    {
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_EQ (text, file.loadFileAsString()) << "golden file " << name << " differs";
}

// A two-bar loop at 97.5 bpm with everything a score can carry: swing, nudges, ratchets, a
// hat choke group, a partial region, a track with locks, a muted track left out and FX rows.
ExportScoreInputs fullLoop()
{
    ExportScoreInputs in;
    in.loopBeats = 8;
    in.tempo = 97.5;
    for (int t = 0; t < numTracks; ++t)
        for (int s = 0; s < 8; ++s)
            in.tableFrames[(size_t) t][(size_t) s] = 20000 + 1000 * t + s;
    in.slots = { 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3 };
    in.notes[0] = { scoreNote (0, 127), scoreNote (10, 90, 6), scoreNote (16, 100, 0, 3) };
    in.notes[2] = { scoreNote (4), scoreNote (12, 80), scoreNote (20), scoreNote (28, 64) };
    in.notes[4] = { scoreNote (1, 70), scoreNote (3, 70), scoreNote (5, 70), scoreNote (7, 70) };
    in.notes[5] = { scoreNote (6, 110) };
    in.notes[9] = { scoreNote (0, 50) }; // muted: not in the track set
    in.tracks = { 0, 2, 4, 5 };
    in.swingAmount = 0.6;
    in.swingOn[4] = true;
    in.chokeGroups[4] = in.chokeGroups[5] = 3;

    static std::array<sample::Region, numTracks> regions {};
    regions[2] = { 0.1f, 0.6f, false, false };
    in.regions = &regions;

    static locks::Lane lane {};
    setStepLock (lane, 0, lockFilter, 10, encodeLockValue (lockFilter, -0.5f));
    setStepLock (lane, 0, lockVolume, 16, encodeLockValue (lockVolume, -6.0f));
    setStepLock (lane, 0, lockSend2, 0, encodeLockValue (lockSend2, 0.5f));
    in.locks = &lane;

    static FxLaneWindow window;
    window.length = 32;
    window.rack = makeDefaultFxRack();
    window.lanes.set (0, 12, 2);
    window.lanes.set (0, 13, 2);
    window.lanes.set (1, 24, 1);
    window.lanes.set (3, 31, 4);
    window.rack.rowOn[3] = false; // an off row plays nothing
    in.fxWindow = &window;
    return in;
}

TEST (ExportScore, AFullLoopMatchesItsGoldenText)
{
    const auto text = joined (buildExportScore (fullLoop()));
    expectGolden (text, "export_score_full.txt");

    // Numbers are the same under a locale with a decimal comma.
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr)
    {
        EXPECT_EQ (joined (buildExportScore (fullLoop())), text);
        std::setlocale (LC_NUMERIC, "C");
    }
}

TEST (ExportScore, GeneralNumbersPrintAsPrintfDoes)
{
    EXPECT_EQ (scoreGeneral (44100.0), "44100");
    EXPECT_EQ (scoreGeneral (1.0), "1");
    EXPECT_EQ (scoreGeneral (0.0), "0");
    EXPECT_EQ (scoreGeneral (1234567.0), "1.23457e+06");
    EXPECT_EQ (scoreFixed (120.0), "120.000000");
}
} // namespace

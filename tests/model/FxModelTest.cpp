/*
 * Checks the effect model from its parameter table up to the events that playback receives.
 * getFxParamSpec describes each parameter, snapFxParamValue brings a number onto a value that
 * parameter accepts, and a rack holds four rows of effects with presets made of such values.
 * FxLanes stores one small number per row and step, where 0 means no hit and 1 to 4 select a
 * preset. FxLaneWindow copies a stretch of the lanes together with the rack, and
 * appendEventsAtStep reads only that copy to report what sounds at a step.
 */
#include "model/FxModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
using namespace grovik;

TEST (FxParams, TableRecordsAndEmptyRecordForUnknownIndices)
{
    EXPECT_EQ (fxTypeName (0), "Repeat");
    EXPECT_EQ (fxTypeName (8), "Ring mod");
    EXPECT_EQ (fxTypeName (9), "");

    // Type 9 and parameter 5 are each one past the end, and the negative indices lie before the
    // start. All of them must yield the same neutral record with the range 0 to 1.
    for (auto [type, param] : { std::pair { 9, 0 }, std::pair { 0, 5 }, std::pair { -1, 0 }, std::pair { 3, -1 } })
    {
        const auto& s = getFxParamSpec (type, param);
        EXPECT_TRUE (s.name.isEmpty()) << type << "," << param;
        EXPECT_EQ (s.minimum, 0.0f);
        EXPECT_EQ (s.maximum, 1.0f);
        EXPECT_TRUE (s.unit.isEmpty());
        EXPECT_EQ (s.numChoices, 0);
    }

    for (int type = 0; type < numFxTypes; ++type)
    {
        const auto& level = getFxParamSpec (type, 4);
        EXPECT_EQ (level.name, "Level");
        EXPECT_EQ (level.minimum, -40.0f);
        EXPECT_EQ (level.maximum, 6.0f);
        EXPECT_EQ (level.unit, "db");
        // Compares addresses, not contents: all types share a single Level record.
        EXPECT_EQ (&level, &getFxParamSpec (0, 4));
    }

    // An effect with fewer parameters has an unnamed slot that looks like the record for unknown
    // indices, so callers recognise it by its empty name.
    const auto& tapeUnused = getFxParamSpec (fxTapeStop, 3);
    EXPECT_TRUE (tapeUnused.name.isEmpty());
    EXPECT_EQ (tapeUnused.maximum, 1.0f);

    const auto& mouthTo = getFxParamSpec (fxMouth, 1);
    EXPECT_EQ (mouthTo.name, "To");
    EXPECT_EQ (mouthTo.numChoices, 5);
    EXPECT_EQ (mouthTo.choiceLabels[4], "U");
    EXPECT_EQ (mouthTo.choiceValues[4], 4.0f);
    // For a parameter with choices the range says nothing: the maximum stays 0 while the last
    // choice is 4. Clamping to the range would turn every choice into 0, so values must be matched
    // against choiceValues instead.
    EXPECT_EQ (mouthTo.maximum, 0.0f);

    EXPECT_EQ (getFxParamSpec (fxBitrot, 1).name, "End bits");
    EXPECT_EQ (getFxParamSpec (fxBitrot, 1).unit, "bits");
    EXPECT_EQ (getFxParamSpec (fxFilter, 2).unit, "hz");
    EXPECT_EQ (getFxParamSpec (fxChopper, 1).minimum, 0.1f);
}

TEST (FxParams, DivisionChoicesInListOrder)
{
    const auto& paramSpec = getFxParamSpec (fxRepeat, 0);
    EXPECT_EQ (paramSpec.name, "Length");
    EXPECT_EQ (paramSpec.unit, "div");
    ASSERT_EQ (paramSpec.numChoices, 18);
    EXPECT_EQ (getFxParamSpec (fxChopper, 0).name, "Chop");

    const char* labels[] = { "1/128", "1/128T", "1/128D", "1/64", "1/64T", "1/64D", "1/32", "1/32T", "1/32D",
                             "1/16", "1/16T", "1/16D", "1/8", "1/8T", "1/8D", "1/4", "1/4T", "1/4D" };
    // Lengths are counted in sixteenths, so 1/16 is 1 and 1/128 is 0.125. T multiplies by 2/3 and
    // D by 3/2: 1/8T is 2 * 2/3 = 4/3 and 1/8D is 3. The list is therefore not ascending, and its
    // smallest value, 1/12, comes second.
    const double values[] = { 0.125, 1.0 / 12, 0.1875, 0.25, 1.0 / 6, 0.375, 0.5, 1.0 / 3, 0.75,
                              1, 2.0 / 3, 1.5, 2, 4.0 / 3, 3, 4, 8.0 / 3, 6 };
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ (paramSpec.choiceLabels[(size_t) i], labels[i]);
        EXPECT_NEAR (paramSpec.choiceValues[(size_t) i], values[i], 1.0e-6) << labels[i];
    }
}

TEST (FxParams, TableBuildsOnceUnderConcurrentFirstUse)
{
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<const FxParamSpec*> seen (8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &getFxParamSpec (fxMouth, 0); });
    for (auto& t : threads)
        t.join();
    // Equal addresses mean that all threads were given the same table; join() makes their writes
    // visible here.
    for (auto* p : seen)
        EXPECT_EQ (p, seen.front());
}

TEST (FxParams, SnapTable)
{
    const auto& division = getFxParamSpec (fxRepeat, 0);
    const auto& gate = getFxParamSpec (fxChopper, 1);
    const auto& level = getFxParamSpec (fxVolume, 4);
    // On a tie the earlier choice is kept, which is why 0.5 gives 0 and 0.51 gives 1.
    const auto& direction = getFxParamSpec (fxRepeat, 1);

    struct Case { const FxParamSpec* paramSpec; float in; double out; };
    for (const auto& c : { Case { &division, 0.9f, 1.0 }, Case { &division, 0.1f, 1.0 / 12 },
                           Case { &division, 3.5f, 3.0 }, // tie between "1/8D" and "1/4": the earlier in the list wins
                           Case { &division, 100.0f, 6.0 }, Case { &division, -3.0f, 1.0 / 12 },
                           Case { &gate, 0.95f, 0.9 }, Case { &gate, 0.0f, 0.1 }, Case { &gate, 0.5f, 0.5 },
                           Case { &level, -50.0f, -40.0 }, Case { &level, 7.0f, 6.0 },
                           Case { &direction, 0.5f, 0.0 }, Case { &direction, 0.51f, 1.0 } })
        EXPECT_NEAR (snapFxParamValue (*c.paramSpec, c.in), c.out, 1.0e-6) << c.paramSpec->name << " " << c.in;
}

TEST (FxRack, DefaultAndClearedRacks)
{
    const auto rack = makeDefaultFxRack();
    EXPECT_EQ (rack.rowFx, (std::array<int, 4> { fxRepeat, fxPitch, fxBitrot, fxTapeStop }));
    EXPECT_EQ (rack.rowOn, (std::array<bool, 4> { true, true, true, true }));
    EXPECT_FALSE (rack.muted);

    EXPECT_NEAR (rack.presets[fxRepeat][1][0], 4.0 / 3, 1.0e-6); // "1/8T"
    EXPECT_EQ (rack.presets[fxRepeat][2][1], 1.0f);               // "Rev"
    EXPECT_EQ (rack.presets[fxRepeat][3][2], 12.0f);
    EXPECT_EQ (rack.presets[fxTapeStop][2][2], 1.0f);             // "Start"
    EXPECT_EQ (rack.presets[fxMouth][0][0], 4.0f);                // "U"
    EXPECT_EQ (rack.presets[fxMouth][2][4], -6.0f);
    EXPECT_EQ (rack.presets[fxRingMod][3][2], 0.7254f);
    EXPECT_EQ (rack.presets[fxChopper][3][0], 0.25f);             // "1/64"

    // Every default value is a value its parameter accepts.
    for (int type = 0; type < numFxTypes; ++type)
        for (int preset = 0; preset < numFxPresets; ++preset)
            for (int p = 0; p < numFxParams; ++p)
            {
                // Compared exactly, not with a tolerance: a default such as 4/3 must be the very
                // float that the choice list holds.
                const float v = rack.presets[(size_t) type][(size_t) preset][(size_t) p];
                EXPECT_EQ (snapFxParamValue (getFxParamSpec (type, p), v), v) << type << " " << preset << " " << p;
            }

    // Clearing zeroes the preset values only; row effects and switches return to the defaults, not
    // to zero.
    const auto cleared = clearFxRack();
    EXPECT_EQ (cleared.rowFx, rack.rowFx);
    EXPECT_EQ (cleared.rowOn, rack.rowOn);
    EXPECT_FALSE (cleared.muted);
    for (const auto& type : cleared.presets)
        for (const auto& preset : type)
            for (float v : preset)
                EXPECT_EQ (v, 0.0f);

    // The overload that works in place must also undo a changed row effect and the mute flag, not
    // just the presets.
    auto edited = rack;
    edited.muted = true;
    edited.rowFx[0] = fxFilter;
    clearFxRack (edited);
    EXPECT_EQ (edited, cleared);
}

TEST (FxLanes, RowText)
{
    FxLanes lanes;
    lanes.set (1, 0, 2);
    lanes.set (1, 4, 2);
    // One digit per step, ending at the last hit: hits at steps 0 and 4 give five characters. A
    // row without hits, or one that does not exist, gives an empty text.
    EXPECT_EQ (fxLaneRowToText (lanes, 1), "20002");
    EXPECT_EQ (fxLaneRowToText (lanes, 0), "");
    EXPECT_EQ (fxLaneRowToText (lanes, 4), "");
    EXPECT_EQ (fxLaneRowToText (lanes, -1), "");

    lanes.set (3, 127, 4);
    EXPECT_EQ (fxLaneRowToText (lanes, 3).length(), 128);
    EXPECT_TRUE (fxLaneRowToText (lanes, 3).endsWith ("4"));

    FxLanes read;
    // Set beforehand to show that reading a text replaces the whole row, not only the steps the
    // text covers.
    read.set (2, 50, 3);
    // The letter is no digit and 9 is above the highest lane value 4, so both become 0 while still
    // taking up their step.
    fxLaneRowFromText (read, 2, "2a9");
    EXPECT_EQ (read.get (2, 0), 2);
    EXPECT_EQ (read.get (2, 1), 0);
    EXPECT_EQ (read.get (2, 2), 0);
    EXPECT_EQ (read.get (2, 50), 0); // past the text: cleared
    // Rows 4 and -1 lie outside the four rows, so reading into them must change nothing.
    const auto before = read;
    fxLaneRowFromText (read, 4, "1111");
    fxLaneRowFromText (read, -1, "1111");
    EXPECT_EQ (read, before);

    // A text longer than the lane is cut at step 127.
    fxLaneRowFromText (read, 0, juce::String::repeatedString ("1", 200));
    EXPECT_EQ (read.get (0, 127), 1);
    EXPECT_EQ (fxLaneRowToText (read, 0), juce::String::repeatedString ("1", 128));

    // A value no writer stores (from raw bytes) never leaks into the text.
    FxLanes raw;
    // Written straight into the array, since set() would not let a 9 through.
    raw.values[0][3] = 9;
    EXPECT_EQ (fxLaneRowToText (raw, 0), "");
    // An invalid value is stored as 0 and not ignored: the raw 9 is gone afterwards, which the
    // comparison with an empty FxLanes below confirms.
    raw.set (0, 3, 9);
    EXPECT_EQ (raw.get (0, 3), 0);
    // A row or step out of range is dropped without touching any other cell.
    raw.set (7, 3, 1);
    raw.set (0, 500, 1);
    EXPECT_EQ (raw, FxLanes {});
}

TEST (FxLanes, WindowStartsAtTheLoopAndClampsItsLength)
{
    FxLanes lanes;
    for (int s = 0; s < numSteps; ++s)
        lanes.set (0, s, 1 + s % 4);
    lanes.values[1][121] = 7; // not a lane value: dropped

    auto rack = makeDefaultFxRack();
    rack.muted = true;
    // Lane step 120 becomes window step 0. Only steps 120 to 127 exist, so window steps 8 to 15
    // stay empty while the length remains 16; the window does not wrap round to lane step 0.
    const FxLaneWindow w (lanes, rack, 120, 16);
    EXPECT_EQ (w.length, 16);
    EXPECT_EQ (w.rack, rack);
    for (int i = 0; i < numSteps; ++i)
        EXPECT_EQ (w.lanes.values[0][i], i < 8 ? 1 + (120 + i) % 4 : 0) << i;
    // Window step 1 is lane step 121, where the invalid 7 was placed.
    EXPECT_EQ (w.lanes.values[1][1], 0);

    EXPECT_EQ (FxLaneWindow (lanes, rack, 0, -5).length, 0);
    EXPECT_EQ (FxLaneWindow (lanes, rack, 0, -5).lanes, FxLanes {});
    EXPECT_EQ (FxLaneWindow (lanes, rack, 0, 300).length, 128);

    // A negative start leaves the steps before the lane empty: window step 2 is lane step 0, which
    // holds 1.
    const FxLaneWindow early (lanes, rack, -2, 4);
    EXPECT_EQ (early.lanes.values[0][0], 0);
    EXPECT_EQ (early.lanes.values[0][2], 1);

    const FxLaneWindow neutral;
    EXPECT_EQ (neutral.length, 0);
    EXPECT_EQ (neutral.rack, clearFxRack());
}

TEST (FxLanes, RowClipboard)
{
    FxLanes lanes;
    for (int s = 0; s < numSteps; ++s)
    {
        lanes.set (1, s, 1);
        lanes.set (3, s, s % 5);
    }

    // The end step is exclusive, so 4 to 8 copies four steps. Rows are sorted and 9 and -1
    // dropped, and values follows the order of rows: values[1] belongs to row 3, whose steps 4 to
    // 7 hold 4, 0, 1, 2.
    const FxRowClipboard clip (lanes, { 3, 1, 9, -1 }, 4, 8);
    EXPECT_EQ (clip.startStep, 4);
    EXPECT_EQ (clip.length, 4);
    EXPECT_EQ (clip.rows, (std::vector<int> { 1, 3 }));
    ASSERT_EQ (clip.values.size(), 2u);
    EXPECT_EQ (clip.values[0], (std::vector<std::uint8_t> { 1, 1, 1, 1 }));
    EXPECT_EQ (clip.values[1], (std::vector<std::uint8_t> { 4, 0, 1, 2 }));

    // An end before the start gives length 0 but still keeps the row, with an empty list of
    // values.
    const FxRowClipboard backwards (lanes, { 1 }, 10, 4);
    EXPECT_EQ (backwards.length, 0);
    ASSERT_EQ (backwards.values.size(), 1u);
    EXPECT_TRUE (backwards.values[0].empty());

    // The end is cut at 128, leaving 128 - 120 = 8 steps. A row named twice is kept twice.
    const FxRowClipboard tail (lanes, { 1, 1 }, 120, 500);
    EXPECT_EQ (tail.length, 8);
    EXPECT_EQ (tail.rows, (std::vector<int> { 1, 1 }));

    const FxRowClipboard past (lanes, { 1 }, 300, 400);
    EXPECT_EQ (past.startStep, 128);
    EXPECT_EQ (past.length, 0);
}

// Each pair is a clipboard row followed by the lane row it lands on. One copied row goes to every
// selected row. With a single selected row, several copied rows run downwards from it, and those
// past row 3 are dropped. Otherwise the sorted selection is matched one to one until either side
// runs out.
TEST (FxLanes, PastePairing)
{
    using P = std::vector<FxPastePair>;
    EXPECT_EQ (pairFxPasteRows (1, { 2, 0 }), (P { { 0, 0 }, { 0, 2 } }));
    EXPECT_EQ (pairFxPasteRows (3, { 2 }), (P { { 0, 2 }, { 1, 3 } }));
    EXPECT_EQ (pairFxPasteRows (2, { 3, 1, 0 }), (P { { 0, 0 }, { 1, 1 } }));
    EXPECT_EQ (pairFxPasteRows (4, { 0 }), (P { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }));
    EXPECT_EQ (pairFxPasteRows (2, { 3 }), (P { { 0, 3 } }));
    EXPECT_EQ (pairFxPasteRows (3, { 0, 2 }), (P { { 0, 0 }, { 1, 2 } }));
    EXPECT_TRUE (pairFxPasteRows (0, { 1, 2 }).empty());
    EXPECT_TRUE (pairFxPasteRows (2, {}).empty());
}
} // namespace

namespace
{
using namespace grovik;

// Collects what the window reports for one step, in the order reported, so tests can check row
// order as well as content.
std::vector<FxStepEvent> eventsAt (const FxLaneWindow& window, int step)
{
    std::vector<FxStepEvent> events;
    window.appendEventsAtStep (step, [&events] (const FxStepEvent& e) { events.push_back (e); });
    return events;
}

// The window covers lane steps 16 to 29, so window step = lane step - 16: the Pitch run at 20 to
// 23 is heard at 4 to 7, and the hit at 30 would be step 14, one past the end.
FxLaneWindow windowWithRuns()
{
    auto rack = makeDefaultFxRack(); // rows: Repeat, Pitch, Bitrot, Tape stop
    // Lane value 3 selects this preset: the values 1 to 4 stand for preset indices 0 to 3.
    rack.presets[fxPitch][2] = { 0.1f, 0.2f, 0.3f, 0.4f, -3.0f };
    FxLanes lanes;
    for (int s = 20; s < 24; ++s)
        lanes.set (1, s, 3); // one 4-step Pitch run at window steps 4..7
    lanes.set (0, 20, 1);    // a Repeat hit on the run's first step
    lanes.set (0, 21, 2);    // another preset right after it: a new event, not a tie
    lanes.set (3, 30, 4);    // a Tape stop hit past the window's end
    return FxLaneWindow (lanes, rack, 16, 14);
}

TEST (FxLaneEvents, EveryStepOfARunSoundsWithItsRemainingLength)
{
    const auto window = windowWithRuns();

    std::vector<int> runLengths, ties;
    for (int step = 4; step < 8; ++step)
    {
        const auto events = eventsAt (window, step);
        // Looked up by row, because at steps 4 and 5 the Repeat row reports an event ahead of
        // Pitch.
        const auto pitch = std::find_if (events.begin(), events.end(), [] (const FxStepEvent& e) { return e.row == 1; });
        ASSERT_NE (pitch, events.end()) << step;
        EXPECT_EQ (pitch->fxType, fxPitch);
        EXPECT_EQ (pitch->value, 3);
        EXPECT_EQ (pitch->params, (std::array<float, numFxParams> { 0.1f, 0.2f, 0.3f, 0.4f, -3.0f }));
        runLengths.push_back (pitch->runLength);
        ties.push_back (pitch->tie ? 1 : 0);
    }
    // runLength counts from the step asked for to the end of the run, so starting in the middle
    // still gives the right remainder; tie tells a continued step from the run's first.
    EXPECT_EQ (runLengths, (std::vector<int> { 4, 3, 2, 1 }));
    EXPECT_EQ (ties, (std::vector<int> { 0, 1, 1, 1 }));

    const auto first = eventsAt (window, 4);
    ASSERT_EQ (first.size(), 2u); // row order: Repeat, then Pitch
    EXPECT_EQ (first[0].row, 0);
    // The next step holds preset 2, so this run ends after one step although the row goes on
    // sounding.
    EXPECT_EQ (first[0].runLength, 1);
    const auto second = eventsAt (window, 5);
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (second[0].value, 2);
    EXPECT_FALSE (second[0].tie); // a different preset starts its own event

    for (int step : { -1, 14, 15, 200 }) // outside the 14-step window, including the step past its end
        EXPECT_TRUE (eventsAt (window, step).empty()) << step;
}

TEST (FxLaneEvents, MutedRackAndSwitchedOffRowsAreSilentAndRunsStopAtTheWindowEnd)
{
    auto window = windowWithRuns();
    // The hits stay in the lanes; switching the row off only hides its events, so Repeat alone is
    // left at step 4.
    window.rack.rowOn[1] = false;
    const auto events = eventsAt (window, 4);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].row, 0);

    window.rack.muted = true;
    for (int step = 0; step < window.length; ++step)
        EXPECT_TRUE (eventsAt (window, step).empty()) << step;

    FxLanes lanes;
    for (int s = 0; s < numSteps; ++s)
        lanes.set (2, s, 1);
    auto rack = makeDefaultFxRack();
    rack.rowFx[2] = 42; // an effect index from a damaged rack still finds a preset
    // The row is filled through to step 127 and the window ends there too, so a run must be cut at
    // the window's last step: 32 steps remain at step 0 and one at step 31.
    const FxLaneWindow full (lanes, rack, 96, 32);
    const auto last = eventsAt (full, 31);
    ASSERT_EQ (last.size(), 1u);
    EXPECT_EQ (last[0].runLength, 1);
    EXPECT_EQ (last[0].fxType, 42);
    // The preset lookup limits the index to the last effect, Ring mod, while the event still
    // reports the stored 42. Lane value 1 selects preset 0.
    EXPECT_EQ (last[0].params, rack.presets[fxRingMod][0]);
    EXPECT_EQ (eventsAt (full, 0)[0].runLength, 32);
}
} // namespace

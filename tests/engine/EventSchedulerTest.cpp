#include "PlaybackTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
using namespace grovik;
using brindlex::test::exactSampleReaching;
using brindlex::test::firstSampleReaching;
using brindlex::test::makeSnapshot;
using brindlex::test::notesOnSteps;
using brindlex::test::SchedulerHarness;

constexpr double schedulerTicksPerBeat = 96000.0;

double ticksPerSample (double bpm, double rate)
{
    return bpm / (rate * 60.0) * schedulerTicksPerBeat;
}

// Every hit has one right sample: the first whose exact position reaches its tick. The tempos
// and rates used with it have whole ticks per second, so the answer is worked out in integers.
::testing::AssertionResult landsOn (std::int64_t actual, double tick, double bpm, double rate)
{
    const auto expected = brindlex::test::exactSampleReaching ((std::int64_t) tick, bpm, rate);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tick " << tick << " belongs on sample " << expected << ", got " << actual;
}

BeatNotes timingPattern()
{
    BeatNotes notes {};
    notes[0] = notesOnSteps ({ 0, 4, 8, 12 });
    BeatEventV3 nudged;
    nudged.step = 2;
    nudged.nudge = 7;
    nudged.velocity = 90;
    notes[1] = { nudged };
    BeatEventV3 ratchet;
    ratchet.step = 14;
    ratchet.velocity = 100;
    ratchet.hasRatchet = true;
    ratchet.ratchetCount = 4;
    notes[5] = { ratchet };
    return notes;
}

struct ExpectedEvent
{
    std::int64_t sample;
    int track;

    bool operator== (const ExpectedEvent& o) const { return sample == o.sample && track == o.track; }
};

std::ostream& operator<< (std::ostream& os, const ExpectedEvent& e)
{
    return os << "{sample " << e.sample << ", track " << e.track << "}";
}

struct LongRunCase
{
    bool own;
    double bpm;
    double rate;
    std::vector<int> blocks;
};

std::ostream& operator<< (std::ostream& os, const LongRunCase& c)
{
    return os << (c.own ? "own" : "host") << " bpm " << c.bpm << " rate " << c.rate << " first block " << c.blocks[0];
}

struct LongRun : ::testing::TestWithParam<LongRunCase>
{
};

// Three minutes of playback from the host's play head or the own transport, in blocks of the
// given sizes (taken in turn), at tempos and rates where ticks fall exactly on samples over and
// over. Every engine hit, MIDI note-on and MIDI note-off of every pass lands on its exact sample
// however long the run: a position that drifted by the smallest amount would put a tie one
// sample late.
TEST_P (LongRun, HitsAndMidiLandOnTheirExactSamples)
{
    const auto& c = GetParam();
    constexpr double seconds = 180.0;
    constexpr int routedTrack = 3;

    BeatNotes notes = timingPattern();
    notes[routedTrack] = notesOnSteps ({ 2, 7, 10 }, 99);
    SchedulerHarness h (c.rate, c.bpm);
    h.setPad (0, makeSnapshot (notes, 1));
    h.tables.midiRoutings[routedTrack] = 1;
    h.tables.midiChannels[routedTrack] = 2;
    h.tables.midiNotes[routedTrack] = 40;

    const auto total = (std::int64_t) (seconds * c.rate);
    std::vector<std::int64_t> blockStarts;
    for (size_t k = 0; h.playedSamples < total; ++k)
    {
        const int n = (int) std::min<std::int64_t> (c.blocks[k % c.blocks.size()], total - h.playedSamples);
        blockStarts.push_back (h.playedSamples);
        if (c.own)
            h.ownBlock (n, true);
        else
            h.hostBlock (n, (double) h.playedSamples * h.beatsPerSample(), true);
    }
    const auto startsABlock = [&] (std::int64_t sample)
    { return std::binary_search (blockStarts.begin(), blockStarts.end(), sample); };

    const auto& played = (*h.set.snapshots)[0];
    const auto loopTicks = (std::int64_t) played.lengthBeats * 96000;
    std::vector<ExpectedEvent> hits, ons, offs;
    for (std::int64_t origin = 0; exactSampleReaching (origin, c.bpm, c.rate) < total; origin += loopTicks)
        for (int t = 0; t < numTracks; ++t)
            for (const auto& e : *(*played.tracks)[(size_t) t].events)
            {
                const auto on = exactSampleReaching (origin + e.startTick, c.bpm, c.rate);
                if (on >= total)
                    continue;
                (t == routedTrack ? ons : hits).push_back ({ on, t });
                if (t != routedTrack)
                    continue;
                // Released one sample before the sample that reaches the note's end, or on the
                // first sample of the block that reaches it.
                const auto due = exactSampleReaching (origin + e.noteOffTick, c.bpm, c.rate);
                if (due < total)
                    offs.push_back ({ startsABlock (due) ? due : due - 1, t });
            }
    const auto bySample = [] (const auto& a, const auto& b)
    { return a.sample != b.sample ? a.sample < b.sample : a.track < b.track; };
    std::sort (hits.begin(), hits.end(), bySample);
    std::sort (ons.begin(), ons.end(), bySample);
    std::sort (offs.begin(), offs.end(), bySample);
    ASSERT_GT (ons.size(), 200u);

    std::vector<ExpectedEvent> actualHits, actualOns, actualOffs;
    for (const auto& n : h.engine.notes)
        actualHits.push_back ({ n.sample, n.track });
    for (const auto& m : h.midi.messages)
    {
        ASSERT_EQ (m.data1, 40);
        ASSERT_EQ (m.status & 0x0F, 1);
        ((m.status & 0xF0) == 0x90 ? actualOns : actualOffs).push_back ({ m.sample, routedTrack });
    }
    std::stable_sort (actualHits.begin(), actualHits.end(), bySample);

    EXPECT_EQ (actualHits, hits);
    EXPECT_EQ (actualOns, ons);
    EXPECT_EQ (actualOffs, offs);
}

INSTANTIATE_TEST_SUITE_P (EventScheduler, LongRun,
                          ::testing::Values (
                              // 4 ticks a sample: every tick that is a multiple of 4 is a tie.
                              LongRunCase { false, 120.0, 48000.0, { 512 } },
                              LongRunCase { true, 120.0, 48000.0, { 441 } },
                              LongRunCase { false, 90.0, 44100.0, { 32 } },
                              LongRunCase { true, 174.0, 44100.0, { 2048 } },
                              LongRunCase { false, 174.0, 96000.0, { 2048, 100, 333, 32, 777 } },
                              LongRunCase { true, 90.0, 96000.0, { 32 } },
                              LongRunCase { true, 123.0, 44100.0, { 64, 1024, 441, 2000, 32 } },
                              LongRunCase { false, 150.0, 48000.0, { 1024, 96 } }));

TEST (EventScheduler, StepHitAt120Bpm44100FiresOnceAtSample5513)
{
    SchedulerHarness h (44100.0, 120.0);
    BeatNotes notes {};
    notes[0] = notesOnSteps ({ 1 });
    h.setPad (0, makeSnapshot (notes, 1));
    h.playHost (20000, 256);
    ASSERT_EQ (h.engine.notes.size(), 1u);
    EXPECT_EQ (h.engine.notes[0].sample, 5513);
    EXPECT_EQ (h.engine.notes[0].velocity, 100);
}

// Host loop from beat 4 to beat 8 over a two-bar pad: the position wraps inside the block and
// the hits at beat 4 (and beat 5) play again on every pass.
TEST (EventScheduler, HostLoopWrapsInsideTheBlock)
{
    for (int blockSize : { 64, 441, 512, 2048 })
    {
        SCOPED_TRACE (blockSize);
        const double bpm = 123.0, rate = 44100.0;
        SchedulerHarness h (rate, bpm);
        BeatNotes notes {};
        notes[0] = notesOnSteps ({ 16, 20 });
        notes[1] = notesOnSteps ({ 0 }); // outside the host loop: never plays
        h.setPad (0, makeSnapshot (notes, 2));
        h.transport.loopStartPpq = 4.0;
        h.transport.loopEndPpq = 8.0;

        const double bps = h.beatsPerSample();
        const auto total = (std::int64_t) std::ceil (3.5 * 4.0 / bps);
        while (h.playedSamples < total)
        {
            const double ppq = 4.0 + std::fmod ((double) h.playedSamples * bps, 4.0);
            h.hostBlock (blockSize, ppq, true, true);
        }

        std::vector<double> expectedTicks; // in "unwrapped" ticks counted from beat 4
        for (int k = 0; k < 4; ++k)
            for (double beat : { 0.0, 1.0 })
                if ((k * 4.0 + beat) / bps < (double) total - 2)
                    expectedTicks.push_back ((k * 4.0 + beat) * schedulerTicksPerBeat);

        ASSERT_EQ (h.engine.notes.size(), expectedTicks.size());
        for (size_t i = 0; i < expectedTicks.size(); ++i)
        {
            EXPECT_EQ (h.engine.notes[i].track, 0);
            EXPECT_TRUE (landsOn (h.engine.notes[i].sample, expectedTicks[i], bpm, rate)) << i;
        }
    }
}

struct MidiFixture : ::testing::Test
{
    SchedulerHarness h { 44100.0, 120.0 };
    double m = ticksPerSample (120.0, 44100.0);

    void SetUp() override
    {
        BeatNotes notes {};
        notes[3] = notesOnSteps ({ 0, 2 }, 101);
        h.setPad (0, makeSnapshot (notes, 1));
        h.tables.midiRoutings[3] = 1;
        h.tables.midiChannels[3] = 10;
        h.tables.midiNotes[3] = 38 + 128; // only the low seven bits are sent
    }

    std::vector<brindlex::test::RecordingMidi::Message> withStatus (int status) const
    {
        std::vector<brindlex::test::RecordingMidi::Message> out;
        for (const auto& msg : h.midi.messages)
            if (msg.status == status)
                out.push_back (msg);
        return out;
    }
};

TEST_F (MidiFixture, RoutedTrackSendsNoteOnAndTimedNoteOff)
{
    h.playHost (30000, 512);
    EXPECT_TRUE (h.engine.notes.empty()); // a MIDI-routed track makes no engine note

    const auto ons = withStatus (0x99);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].sample, 0);
    EXPECT_EQ (ons[0].data1, 38);
    EXPECT_EQ (ons[0].data2, 101);
    EXPECT_TRUE (landsOn (ons[1].sample, 48000.0, 120.0, 44100.0));

    // The first note is released at 48000 - 250 ticks, one sample before the sample that reaches it.
    const auto offs = withStatus (0x89);
    ASSERT_EQ (offs.size(), 1u);
    const auto due = exactSampleReaching (47750, 120.0, 44100.0);
    EXPECT_EQ (offs[0].sample, due % 512 == 0 ? due : due - 1);
    EXPECT_EQ (offs[0].data2, 101);
}

TEST_F (MidiFixture, SmallBackwardMoveIsNotADiscontinuity)
{
    h.hostBlock (512, 0.0, true);
    h.hostBlock (512, 512 * h.beatsPerSample(), true);
    // The host steps back by half a block.
    h.hostBlock (512, 768 * h.beatsPerSample(), true);
    h.playedSamples = 1536;
    h.hostOrigin = 256;
    h.playHost (12000, 512);

    const auto ons = withStatus (0x99);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].sample, 0);
    EXPECT_TRUE (landsOn (ons[1].sample - 256, 48000.0, 120.0, 44100.0));
    // Nothing was flushed: the first note is released once, when its time comes.
    const auto offs = withStatus (0x89);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_GT (offs[0].sample, ons[1].sample - 70);
}

TEST_F (MidiFixture, StopReleasesEverythingAndStartPlaysFromTheTop)
{
    h.playHost (4000, 512);
    EXPECT_EQ (h.scheduler.trackSounding[3].load(), 1);
    ASSERT_EQ (withStatus (0x99).size(), 1u);

    const auto stopAt = h.playedSamples;
    h.hostBlock (512, 0.0, false);
    const auto offs = withStatus (0x89);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].sample, stopAt);
    ASSERT_EQ (h.engine.stops.size(), 1u);
    EXPECT_EQ (h.engine.stops[0], stopAt);
    EXPECT_EQ (h.scheduler.trackSounding[3].load(), 0);

    // Stopped blocks only pass the engine through.
    h.hostBlock (512, 0.0, false);
    EXPECT_EQ (h.engine.stops.size(), 1u);
    EXPECT_EQ (h.buffer.getSample (0, 10), 0.5f);

    const auto startAt = h.playedSamples;
    h.ownBlock (512, true);
    const auto ons = withStatus (0x99);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].sample, startAt);
}

TEST_F (MidiFixture, DisabledTrackStartsNoHits)
{
    h.scheduler.trackEnabled[3] = 0;
    h.playHost (30000, 512);
    EXPECT_TRUE (h.midi.messages.empty());
}

struct PadSwitchFixture : ::testing::Test
{
    SchedulerHarness h { 44100.0, 123.0 };
    double m = ticksPerSample (123.0, 44100.0);

    void SetUp() override
    {
        BeatNotes pad0 {};
        pad0[0] = notesOnSteps ({ 0, 8 });
        BeatNotes pad1 {};
        pad1[1] = notesOnSteps ({ 0, 4 });
        h.setPad (0, makeSnapshot (pad0, 1));
        h.setPad (1, makeSnapshot (pad1, 1));
    }

    std::int64_t sampleAtBeat (double beat) const { return firstSampleReaching (beat * schedulerTicksPerBeat, m); }

    void playUntilBeat (double beat, int blockSize = 512)
    {
        h.playHost (sampleAtBeat (beat) - h.playedSamples, blockSize);
    }

    std::vector<std::int64_t> samplesOfTrack (int track) const
    {
        std::vector<std::int64_t> out;
        for (const auto& n : h.engine.notes)
            if (n.track == track)
                out.push_back (n.sample);
        return out;
    }
};

TEST_F (PadSwitchFixture, RequestWhilePlayingSwitchesAtTheNextBarLine)
{
    playUntilBeat (9.5);
    h.scheduler.pendingSlot = 1;
    playUntilBeat (11.9);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 0);
    EXPECT_EQ (h.scheduler.slotChangeToReport, -1);
    playUntilBeat (12.5);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 1);
    EXPECT_EQ (h.scheduler.slotChangeToReport, 1);

    const auto pad1Hits = samplesOfTrack (1);
    ASSERT_EQ (pad1Hits.size(), 1u);
    EXPECT_TRUE (landsOn (pad1Hits[0], 12 * schedulerTicksPerBeat, 123.0, 44100.0));
    ASSERT_EQ (h.engine.stops.size(), 1u);
    EXPECT_EQ (h.engine.stops[0], pad1Hits[0]);
    // The old pad's hit at beat 10 played before the switch.
    const auto pad0Hits = samplesOfTrack (0);
    ASSERT_FALSE (pad0Hits.empty());
    EXPECT_TRUE (landsOn (pad0Hits.back(), 10 * schedulerTicksPerBeat, 123.0, 44100.0));
}

TEST_F (PadSwitchFixture, GraceSwitchesAtOnceAndCatchesUpTheBar)
{
    playUntilBeat (12.05); // 4800 ticks past the bar line: inside the grace window
    const auto requestAt = h.playedSamples;
    h.scheduler.pendingSlot = 1;
    h.scheduler.pendingSwitchGrace = true;
    playUntilBeat (12.5);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 1);
    const auto pad1Hits = samplesOfTrack (1);
    ASSERT_EQ (pad1Hits.size(), 1u);
    EXPECT_EQ (pad1Hits[0], requestAt); // the step-0 hit since the bar line plays now
}

TEST_F (PadSwitchFixture, WithoutGraceARequestJustAfterTheBarLineWaits)
{
    playUntilBeat (12.05);
    h.scheduler.pendingSlot = 1;
    playUntilBeat (15.9);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 0);
    playUntilBeat (16.2);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 1);
}

TEST_F (PadSwitchFixture, RequestsWhileStoppedAndForThePlayingPad)
{
    h.hostBlock (512, 0.0, false);
    h.scheduler.pendingSlot = 2;
    h.hostBlock (512, 0.0, false);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 2);
    EXPECT_EQ (h.scheduler.slotChangeToReport, 2);
    EXPECT_EQ (h.scheduler.bufferSlot, 2);

    h.scheduler.pendingSlot = 0;
    h.hostBlock (512, 0.0, false);
    h.scheduler.slotChangeToReport = -1;
    h.hostOrigin = h.playedSamples;
    playUntilBeat (1.0);
    h.scheduler.pendingSlot = 1;
    playUntilBeat (2.0);
    h.scheduler.pendingSlot = 0; // the pad already playing: only clears the queued switch
    playUntilBeat (4.5);
    EXPECT_EQ (h.scheduler.playingSlot.load(), 0);
    EXPECT_EQ (h.scheduler.slotChangeToReport, -1);
}

TEST (EventScheduler, RandomiserCountsPassesAndLockedPadKeepsItsSnapshot)
{
    for (bool locked : { false, true })
    {
        SCOPED_TRACE (locked);
        SchedulerHarness h (44100.0, 120.0);
        BeatNotes pad {};
        pad[0] = notesOnSteps ({ 0 });
        BeatNotes mutation {};
        mutation[7] = notesOnSteps ({ 0 });
        h.setPad (0, makeSnapshot (pad, 1));
        h.scheduler.randomiserCycles = 2;
        h.scheduler.padLocked[0] = locked ? 1 : 0;
        h.set.activeMutation = makeSnapshot (mutation, 2);

        const double m = ticksPerSample (120.0, 44100.0);
        h.playHost ((std::int64_t) std::ceil (5.5 * 384000.0 / m), 512);

        // Once at the start (the pass counting begins), then after every second pass.
        ASSERT_EQ (h.slotLoops.size(), 3u);
        for (const auto& call : h.slotLoops)
            EXPECT_EQ (call, std::make_pair (0, false));
        EXPECT_EQ (h.mutationsActivated, 2);

        int padHits = 0, mutationHits = 0;
        for (const auto& n : h.engine.notes)
            (n.track == 0 ? padHits : mutationHits)++;
        if (locked)
        {
            EXPECT_EQ (padHits, 6);
            EXPECT_EQ (mutationHits, 0);
        }
        else
        {
            // The first block called the loop callback, so it plays the pad; the mutation after.
            EXPECT_EQ (padHits, 1);
            EXPECT_EQ (mutationHits, 5);
            EXPECT_EQ (h.set.activeMutation->lengthBeats, 4); // takes the pad's length
        }
        EXPECT_GE (h.scheduler.randomiserProgress.load(), 0.0f);
    }
}

TEST (EventScheduler, AMutationPlaysItsOwnFxLanesOrElseThePads)
{
    // The randomiser's mutation of a pad may carry mutated FX lanes; while it plays, the FX steps
    // come from those lanes, and from the pad's when the mutation has none of its own.
    for (const bool ownLanes : { true, false })
    {
        SCOPED_TRACE (ownLanes);
        SchedulerHarness h (44100.0, 120.0);
        FxLanes padLanes, mutatedLanes;
        padLanes.set (0, 4, 1);
        mutatedLanes.set (0, 8, 3);
        h.setPad (0, makeSnapshot ({}, 1, &padLanes));
        h.scheduler.randomiserCycles = 1;
        h.set.activeMutation = makeSnapshot ({}, 1, &mutatedLanes);
        h.set.activeMutation->hasOwnFxLanes = ownLanes;

        const double m = ticksPerSample (120.0, 44100.0);
        h.playHost ((std::int64_t) std::ceil (4.5 * 384000.0 / m), 512);

        // From the second bar on the mutation plays.
        const auto secondBar = (std::int64_t) (384000.0 / m);
        std::set<std::pair<int, int>> sent; // (step, row 0 value) of every step that holds one
        for (const auto& s : h.engine.fxSteps)
            if (s.sample >= secondBar && s.firstRowValue != 0)
                sent.insert ({ s.step, s.firstRowValue });
        const std::set<std::pair<int, int>> expected { ownLanes ? std::pair { 8, 3 } : std::pair { 4, 1 } };
        EXPECT_EQ (sent, expected);
    }
}

TEST (EventScheduler, FxEventsGoOutAheadOfTheirStep)
{
    struct Case
    {
        double rate;
        int leadSamples;
    };
    for (const auto c : { Case { 48000.0, 383 }, Case { 44100.0, 352 } })
    {
        SCOPED_TRACE (c.rate);
        SchedulerHarness h (c.rate, 123.0);
        FxLanes lanes;
        lanes.set (0, 1, 2);
        h.setPad (0, makeSnapshot ({}, 1, &lanes));
        h.playHost (20000, 256);

        const double m = ticksPerSample (123.0, c.rate);
        std::vector<brindlex::test::RecordingEngine::FxStep> step1;
        for (const auto& s : h.engine.fxSteps)
            if (s.step == 1)
                step1.push_back (s);
        ASSERT_EQ (step1.size(), 1u);
        EXPECT_EQ (step1[0].sample, firstSampleReaching (24000.0 - c.leadSamples * m, m));
        EXPECT_DOUBLE_EQ (step1[0].leadSeconds, c.leadSamples / c.rate);
        EXPECT_EQ (step1[0].lengthInSteps, 16);
        EXPECT_DOUBLE_EQ (step1[0].stepSeconds, 60.0 / 123.0 / 4.0);

        // Step 0 goes out at the start without a lead.
        ASSERT_FALSE (h.engine.fxSteps.empty());
        EXPECT_EQ (h.engine.fxSteps[0].step, 0);
        EXPECT_EQ (h.engine.fxSteps[0].sample, 0);
        EXPECT_EQ (h.engine.fxSteps[0].leadSeconds, 0.0);
    }
}

// A pad chosen in the block in which playback starts plays its first step's FX once, like a
// pad that was already playing: the switch starts one new pass, not one at every sample.
TEST (EventScheduler, APadSwitchedAsPlaybackStartsSendsEachFxStepOnce)
{
    for (const int blockSize : { 32, 128, 512 })
    {
        SCOPED_TRACE (blockSize);
        SchedulerHarness h (48000.0, 120.0);
        FxLanes lanes;
        lanes.set (0, 0, 2);
        lanes.set (0, 5, 1);
        h.setPad (0, makeSnapshot ({}, 1));
        h.setPad (1, makeSnapshot ({}, 1, &lanes));
        h.hostBlock (blockSize, 0.0, false);
        h.scheduler.pendingSlot = 1;
        const auto start = h.playedSamples;
        h.playHost ((std::int64_t) (2.0 * 60.0 / 120.0 * 48000.0), blockSize); // two beats

        ASSERT_EQ (h.scheduler.playingSlot.load(), 1);
        std::map<int, int> sendsOfStep;
        for (const auto& s : h.engine.fxSteps)
            ++sendsOfStep[s.step];
        const std::map<int, int> expected { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 8, 1 } };
        EXPECT_EQ (sendsOfStep, expected);
        ASSERT_FALSE (h.engine.fxSteps.empty());
        EXPECT_EQ (h.engine.fxSteps[0].sample, start);
        EXPECT_EQ (h.engine.fxSteps[0].firstRowValue, 2);
    }
}

TEST (EventScheduler, EngineErrorSilencesTheRestOfTheBlockOnly)
{
    SchedulerHarness h (44100.0, 120.0);
    BeatNotes pad {};
    pad[0] = notesOnSteps ({ 0, 1, 2, 3 });
    h.setPad (0, makeSnapshot (pad, 1));
    const double m = ticksPerSample (120.0, 44100.0);
    const auto step1 = firstSampleReaching (24000.0, m); // 5513, inside the block 5120..6143
    h.engine.failAtFrame = 5200;
    h.playHost (12288, 1024);

    std::vector<std::int64_t> samples;
    for (const auto& n : h.engine.notes)
        samples.push_back (n.sample);
    // Step 1 falls after the failure in the same block and is lost; step 2 plays in a later block.
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_EQ (samples[0], 0);
    EXPECT_GT (step1, 5200);
    EXPECT_TRUE (landsOn (samples[1], 48000.0, 120.0, 44100.0));
}

TEST (EventScheduler, EngineGainFadesInWhenTheEnginePlaysAgain)
{
    SchedulerHarness h (44100.0, 120.0);
    h.mode = 1;
    h.playHost (512, 512);
    h.mode = 0;
    h.playHost (512, 512);
    EXPECT_FLOAT_EQ (h.buffer.getSample (0, 0), 0.5f / 128.0f);
    EXPECT_FLOAT_EQ (h.buffer.getSample (0, 63), 0.5f * 64.0f / 128.0f);
    EXPECT_FLOAT_EQ (h.buffer.getSample (0, 300), 0.5f);
    EXPECT_FLOAT_EQ (h.buffer.getSample (1, 300), -0.5f);
}
} // namespace

namespace
{
// A jump requested in bar 0 of a two-bar pad takes effect at the next bar line: the position
// moves back to bar 0, whose hits play again, and bar 1's never sound.
TEST (EventScheduler, JumpBarMovesThePositionAtTheNextBarLine)
{
    const double bpm = 123.0, rate = 44100.0;
    SchedulerHarness h (rate, bpm);
    BeatNotes notes {};
    notes[0] = notesOnSteps ({ 0 });
    notes[1] = notesOnSteps ({ 16 });
    h.setPad (0, makeSnapshot (notes, 2));
    const double m = ticksPerSample (bpm, rate);

    h.ownBlock (512, true);
    h.scheduler.jumpBar = 0;
    while ((double) h.playedSamples * m < 1.9 * 384000.0)
        h.ownBlock (512, true);

    EXPECT_EQ (h.scheduler.jumpBar.load(), -1);
    ASSERT_EQ (h.engine.notes.size(), 2u);
    EXPECT_EQ (h.engine.notes[0].sample, 0);
    EXPECT_EQ (h.engine.notes[1].track, 0);
    EXPECT_TRUE (landsOn (h.engine.notes[1].sample, 384000.0, bpm, rate));
    // The transport took the jump too: the own transport continues from bar 0.
    EXPECT_LT (h.transport.ppqPosition, 4.0);
}
} // namespace

namespace
{
// What one play-through leaves behind: every event with its sample, the callbacks, the output
// and the shared position fields after each block.
struct PlayTrace
{
    std::vector<std::tuple<std::int64_t, int, int, int, int, double>> notes;
    std::vector<std::tuple<std::int64_t, int, double, double, int, int>> fxSteps;
    std::vector<std::int64_t> fxStops, stops;
    std::vector<std::tuple<std::int64_t, int, int, int>> midi;
    std::vector<std::pair<int, bool>> slotLoops;
    int mutations = 0;
    std::vector<float> output;
    std::vector<std::tuple<float, double, std::int32_t, float, int, int>> fields;
    std::vector<std::int64_t> blockStarts;
    // Every note the engine got, with its tag (notes started ahead have one), and every release.
    std::vector<std::tuple<std::int64_t, int, int>> taggedNotes, releases;
};

// A host session that exercises everything a sample can do: hits with nudges and ratchets on a
// two-bar pad, a track routed to MIDI, FX lanes with their lead, the randomiser with a mutation
// that has its own lanes, pad switches (at the bar line and with grace), a bar jump, the engine
// switched off and faded back in, a track disabled for a while, engine errors (one on a block's
// last frame), the host jumping back, a stop and a start, and the host's loop wrapping inside blocks; in blocks of
// uneven sizes. The engine works in periods of `framesPerPeriod` frames (0: none). Without the
// randomiser (whose passes are left to the blocks) more notes are started ahead.
PlayTrace playSession (bool takesRuns, double rate, double bpm, int framesPerPeriod = 0, bool engineErrors = true,
                       bool randomiser = true)
{
    SchedulerHarness h (rate, bpm);
    h.scheduler.takesRuns = takesRuns;
    h.engine.framesPerPeriod = framesPerPeriod;
    BeatNotes pad0 = timingPattern();
    pad0[3] = notesOnSteps ({ 2, 7, 10, 19, 30 }, 99);
    pad0[9] = notesOnSteps ({ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 });
    FxLanes lanes0;
    lanes0.set (0, 1, 2);
    lanes0.set (0, 6, 1);
    lanes0.set (2, 13, 2);
    lanes0.set (1, 31, 3);
    h.setPad (0, makeSnapshot (pad0, 2, &lanes0));
    BeatNotes pad1 {};
    pad1[1] = notesOnSteps ({ 0, 4, 9 });
    pad1[3] = notesOnSteps ({ 3, 11 });
    FxLanes lanes1;
    lanes1.set (1, 4, 1);
    h.setPad (1, makeSnapshot (pad1, 1, &lanes1));
    (*h.set.snapshots)[1].fxWindow.rack.muted = true; // its steps stop the FX
    BeatNotes mutation = pad0;
    mutation[7] = notesOnSteps ({ 5, 21 });
    FxLanes mutatedLanes;
    mutatedLanes.set (0, 9, 3);
    h.set.activeMutation = makeSnapshot (mutation, 2, &mutatedLanes);
    h.set.activeMutation->hasOwnFxLanes = true;
    h.scheduler.randomiserCycles = randomiser ? 2 : 0;
    h.tables.midiRoutings[3] = 1;
    h.tables.midiChannels[3] = 5;
    h.tables.midiNotes[3] = 38;

    const double samplesPerBar = 4.0 / h.beatsPerSample();
    const auto bar = [&] (double bars) { return (std::int64_t) (bars * samplesPerBar); };
    if (engineErrors)
        h.engine.failAtFrame = bar (6.3);
    const std::vector<int> sizes { 512, 77, 1024, 128, 3, 2048, 441, 1 };

    PlayTrace trace;
    // Room for all sixteen bars of both channels (and a last block past them) from the start.
    trace.output.reserve (2 * ((size_t) bar (16.0) + 2048));
    double ppq = 0.0;
    bool switched = false, graceSwitch = false, jumped = false, muted = false, unmuted = false, disabled = false,
         enabled = false, movedBack = false, failedAtEnd = false, stopped = false;
    for (size_t k = 0; h.playedSamples < bar (16.0); ++k)
    {
        const int n = sizes[k % sizes.size()];
        const auto at = h.playedSamples;
        if (! switched && at >= bar (2.4))
            switched = true, h.scheduler.pendingSlot = 1;
        if (! graceSwitch && at >= bar (4.0) + 100)
            graceSwitch = true, h.scheduler.pendingSlot = 0, h.scheduler.pendingSwitchGrace = true;
        if (! jumped && at >= bar (5.2))
            jumped = true, h.scheduler.jumpBar = 1;
        if (! muted && at >= bar (7.1))
            muted = true, h.mode = 1;
        if (! unmuted && at >= bar (7.6))
            unmuted = true, h.mode = 0;
        if (! disabled && at >= bar (8.2))
            disabled = true, h.scheduler.trackEnabled[0] = 0;
        if (! enabled && at >= bar (9.0))
            enabled = true, h.scheduler.trackEnabled[0] = 1;
        if (! movedBack && at >= bar (9.5))
            movedBack = true, ppq -= 3.0; // the host jumps back mid-bar
        if (engineErrors && ! failedAtEnd && at >= bar (12.2) && n > 1)
            failedAtEnd = true, h.engine.failAtFrame = at + n - 1; // on a block's last frame

        bool playing = true, looping = false;
        if (at >= bar (10.0) && at < bar (10.0) + 1500)
        {
            playing = false;
            stopped = true;
        }
        else if (stopped)
        {
            stopped = false;
            ppq = 36.0; // the host starts again at bar 9
        }
        if (at >= bar (11.0))
        {
            looping = true;
            h.transport.loopStartPpq = 44.0;
            h.transport.loopEndPpq = 50.3; // off the step grid
        }
        trace.blockStarts.push_back (at);
        h.hostBlock (n, ppq, playing, looping);
        if (playing)
        {
            ppq += n * h.beatsPerSample();
            if (looping && ppq >= 50.3)
                ppq -= 6.3;
        }

        const auto& s = h.scheduler;
        std::uint8_t sounding = 0;
        for (const auto& flag : s.trackSounding)
            sounding = (std::uint8_t) ((sounding << 1) ^ flag.load());
        trace.fields.push_back ({ s.loopFraction.load(), s.loopBeats.load(), s.positionWord.load(),
                                  s.randomiserProgress.load(), s.playingSlot.load(), sounding });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                trace.output.push_back (h.buffer.getSample (c, i));
        h.scheduler.slotChangeToReport = -1;
    }

    for (const auto& e : h.engine.soundingNotes())
        trace.notes.push_back ({ e.sample, e.track, e.tableSlot, e.velocity, e.firstLock, e.loopSeconds });
    for (const auto& e : h.engine.notes)
        trace.taggedNotes.push_back ({ e.sample, e.track, e.tag });
    for (const auto& r : h.engine.releases)
        trace.releases.push_back ({ r.sample, r.track, r.tag });
    for (const auto& e : h.engine.fxSteps)
        trace.fxSteps.push_back ({ e.sample, e.step, e.leadSeconds, e.stepSeconds, e.lengthInSteps, e.firstRowValue });
    trace.fxStops = h.engine.fxStops;
    trace.stops = h.engine.stops;
    for (const auto& m : h.midi.messages)
        trace.midi.push_back ({ m.sample, m.status, m.data1, m.data2 });
    trace.slotLoops = h.slotLoops;
    trace.mutations = h.mutationsActivated;
    return trace;
}

// Samples on which nothing can happen are taken in runs; a session played that way must come out
// exactly as one that looks at every sample on its own. With an engine in periods the same holds
// for the frames after a block that the projection passes over: the same notes started ahead, on
// the same frames with the same tags, and the same releases (the live onset tests cover the
// projection's cases themselves).
TEST (EventScheduler, RunsOfQuietSamplesPlayExactlyAsSampleBySample)
{
    for (const int period : { 0, 35 })
    for (const auto& [rate, bpm] : { std::pair { 44100.0, 123.0 }, std::pair { 48000.0, 124.0 }, std::pair { 96000.0, 87.5 } })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, " << bpm << " bpm, periods of " << period);
        const bool whole = period == 0;
        const auto reference = playSession (false, rate, bpm, period, whole, whole);
        const auto runs = playSession (true, rate, bpm, period, whole, whole);
        if (! whole)
        {
            EXPECT_GE (std::count_if (reference.taggedNotes.begin(), reference.taggedNotes.end(),
                                      [] (const auto& n) { return std::get<2> (n) > 0; }),
                       2);
        }
        EXPECT_EQ (runs.taggedNotes, reference.taggedNotes);
        EXPECT_EQ (runs.releases, reference.releases);

        // The session reaches what it means to test.
        EXPECT_GT (reference.notes.size(), 100u);
        EXPECT_GT (reference.fxSteps.size(), 50u);
        EXPECT_GT (reference.midi.size(), 20u);
        EXPECT_FALSE (reference.fxStops.empty());
        EXPECT_FALSE (reference.stops.empty());
        if (whole)
        {
            EXPECT_GT (reference.mutations, 0);
            EXPECT_NE (std::find (reference.output.begin(), reference.output.end(), 0.0f), reference.output.end());
        }
        std::set<int> slots;
        for (const auto& f : reference.fields)
            slots.insert (std::get<4> (f));
        EXPECT_EQ (slots.size(), 2u);

        EXPECT_EQ (runs.notes, reference.notes);
        EXPECT_EQ (runs.fxSteps, reference.fxSteps);
        EXPECT_EQ (runs.fxStops, reference.fxStops);
        EXPECT_EQ (runs.stops, reference.stops);
        EXPECT_EQ (runs.midi, reference.midi);
        EXPECT_EQ (runs.slotLoops, reference.slotLoops);
        EXPECT_EQ (runs.mutations, reference.mutations);
        EXPECT_TRUE (runs.output == reference.output);
        EXPECT_TRUE (runs.fields == reference.fields);
    }
}
} // namespace

namespace
{
// Where an engine working in periods starts an event found at `sample`: on that frame when the
// period holding it starts inside the block that found it, else (the engine performed that period
// before the block was known) on the next period's first frame.
std::int64_t periodStartOf (std::int64_t sample, int period, const std::vector<std::int64_t>& blockStarts)
{
    const auto block = *(std::upper_bound (blockStarts.begin(), blockStarts.end(), sample) - 1);
    const auto periodStart = sample / period * period;
    return periodStart >= block ? sample : periodStart + period;
}

// Every field but the first (the frame) of two recorded events.
template <typename Tuple>
auto restOf (const Tuple& t)
{
    return std::apply ([] (auto, auto... rest) { return std::make_tuple (rest...); }, t);
}
} // namespace

// With an engine that works in periods, each engine event goes in before the period that holds
// it and starts on its own frame there; MIDI and the output stay exactly as with no periods. The
// busy session (without its engine errors, whose block ends differ by design) at three periods,
// including ones that do not divide the blocks.
TEST (EventScheduler, EngineEventsStartOnTheirOwnFrameInsideTheEnginesPeriod)
{
    for (const auto& [rate, bpm] : { std::pair { 44100.0, 123.0 }, std::pair { 96000.0, 87.5 } })
        for (const int period : { 32, 35, 70 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << bpm << " bpm, periods of " << period);
            const auto reference = playSession (true, rate, bpm, 0, false);
            const auto periods = playSession (true, rate, bpm, period, false);
            EXPECT_EQ (periods.midi, reference.midi);
            EXPECT_TRUE (periods.output == reference.output);
            EXPECT_TRUE (periods.fields == reference.fields);

            int exact = 0;
            const auto check = [&] (const auto& got, const auto& wanted, const char* what)
            {
                ASSERT_EQ (got.size(), wanted.size()) << what;
                for (size_t i = 0; i < wanted.size(); ++i)
                {
                    const auto sample = std::get<0> (wanted[i]);
                    EXPECT_EQ (std::get<0> (got[i]), periodStartOf (sample, period, reference.blockStarts)) << what << " " << i;
                    EXPECT_EQ (restOf (got[i]), restOf (wanted[i])) << what << " " << i;
                    exact += std::get<0> (got[i]) == sample ? 1 : 0;
                }
            };
            // Notes on frames the engine performed before their block was known were started
            // ahead and land exactly too, unless the block did something else (then they start
            // with the next period): the same notes, each on one of those two frames.
            {
                ASSERT_EQ (periods.notes.size(), reference.notes.size());
                std::vector<bool> taken (periods.notes.size(), false);
                for (const auto& want : reference.notes)
                {
                    const auto sample = std::get<0> (want);
                    bool found = false;
                    for (size_t k = 0; k < periods.notes.size() && ! found; ++k)
                    {
                        const auto& got = periods.notes[k];
                        if (taken[k] || restOf (got) != restOf (want))
                            continue;
                        const auto at = std::get<0> (got);
                        if (at == sample || at == periodStartOf (sample, period, reference.blockStarts))
                        {
                            taken[k] = found = true;
                            exact += at == sample ? 1 : 0;
                        }
                    }
                    EXPECT_TRUE (found) << "note on " << sample << " of track " << std::get<1> (want);
                }
            }
            check (periods.fxSteps, reference.fxSteps, "FX step");
            const auto asTuples = [] (const std::vector<std::int64_t>& frames)
            {
                std::vector<std::tuple<std::int64_t>> t;
                for (auto f : frames)
                    t.emplace_back (f);
                return t;
            };
            check (asTuples (periods.stops), asTuples (reference.stops), "stop");
            check (asTuples (periods.fxStops), asTuples (reference.fxStops), "FX stop");
            // Most blocks of the session are long, so most events are known before their period.
            EXPECT_GT (exact, (int) (reference.notes.size() + reference.fxSteps.size()) / 2);
        }
}

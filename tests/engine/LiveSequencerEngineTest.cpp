#include "engine/LiveSequencerEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace grovik;

// An orchestra whose output is its own frame counter / 100000 (left) and its negation (right),
// so every pulled frame tells which engine frame it came from.
const char* counterCsd = R"(<CsoundSynthesizer>
<CsOptions>
</CsOptions>
<CsInstruments>
sr = 44100
ksmps = 32
nchnls = 2
0dbfs = 1
instr 1
  kbase init 0
  aout = 0
  kk = 0
  while kk < ksmps do
    vaset (kbase + kk) / 100000, kk, aout
    kk += 1
  od
  kbase += ksmps
  outs aout, -aout
endin
</CsInstruments>
<CsScore>
i 1 0 100
</CsScore>
</CsoundSynthesizer>
)";

void startCounter (CsoundEngine& engine, double hostRate)
{
    ASSERT_TRUE (engine.csound.isValid());
    engine.csound.SetHostImplementedAudioIO (true);
    for (const char* option : { "-n", "-+rtaudio=null", "-+rtmidi=null" })
        ASSERT_EQ (engine.csound.SetOption (option), 0);
    ASSERT_EQ (engine.csound.CompileCSD (counterCsd, 1, 0), 0);
    ASSERT_EQ (engine.csound.Start(), 0);
    engine.ksmps = engine.csound.GetKsmps();
    engine.channels = 2;
    engine.resampleRatio = 44100.0 / hostRate;
    engine.resampling = std::abs (engine.resampleRatio - 1.0) > 1e-9;
    engine.resamplePhase = 0.0;
    engine.needsPerform = true;
    engine.frameInPeriod = 0;
    engine.running = true;
}

TEST (LiveSequencerEngine, PullsEngineFramesInOrderAtTheOrchestraRate)
{
    CsoundEngine engine;
    startCounter (engine, 44100.0);
    LiveSequencerEngine live (engine);
    ASSERT_TRUE (live.isRunning());

    for (int i = 0; i < 100; ++i)
    {
        float frame[2] = {};
        ASSERT_EQ (live.pullFrame (frame), 0);
        EXPECT_FLOAT_EQ (frame[0], (float) (i / 100000.0)) << i;
        EXPECT_FLOAT_EQ (frame[1], (float) (-i / 100000.0)) << i;
    }
    EXPECT_EQ (engine.framesPerformed.load(), 128); // four periods for frames 0..99
}

TEST (LiveSequencerEngine, ResamplesBetweenEngineFramesForOtherHostRates)
{
    CsoundEngine engine;
    startCounter (engine, 48000.0);
    LiveSequencerEngine live (engine);

    const double ratio = 44100.0 / 48000.0;
    float previous = -1.0f;
    const int pulls = 4800;
    for (int j = 0; j < pulls; ++j)
    {
        float frame[2] = {};
        ASSERT_EQ (live.pullFrame (frame), 0);
        // Engine frames advance by the ratio per host sample, interpolated, two frames behind.
        const double engineFrame = frame[0] * 100000.0;
        EXPECT_NEAR (engineFrame, std::max (0.0, j * ratio - 2.0), 1.0) << j;
        EXPECT_GE (frame[0], previous);
        EXPECT_FLOAT_EQ (frame[1], -frame[0]);
        previous = frame[0];
    }
    EXPECT_NEAR ((double) engine.framesPerformed.load(), pulls * ratio, 64.0);
}

// Runs of frames pulled at once are the frames single pulls give, across period boundaries, at
// the orchestra's rate (copied from the periods) and at another host rate (resampled).
TEST (LiveSequencerEngine, RunsOfFramesAreTheFramesSinglePullsGive)
{
    for (const double hostRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (hostRate);
        CsoundEngine single, runs;
        startCounter (single, hostRate);
        startCounter (runs, hostRate);
        LiveSequencerEngine singleLive (single), runsLive (runs);

        int pulled = 0;
        for (const int length : { 1, 31, 32, 33, 100, 7, 64, 1, 1, 250 })
        {
            float left[256] = {}, right[256] = {};
            ASSERT_EQ (runsLive.pullFrames (left, right, length), length);
            for (int i = 0; i < length; ++i, ++pulled)
            {
                float frame[2] = {};
                ASSERT_EQ (singleLive.pullFrame (frame), 0);
                ASSERT_EQ (left[i], frame[0]) << pulled;
                ASSERT_EQ (right[i], frame[1]) << pulled;
            }
            // Single pulls and runs may follow each other.
            float frame[2] = {}, other[2] = {};
            ASSERT_EQ (runsLive.pullFrame (frame), 0);
            ASSERT_EQ (singleLive.pullFrame (other), 0);
            ASSERT_EQ (frame[0], other[0]) << pulled++;
        }
        EXPECT_EQ (runs.framesPerformed.load(), single.framesPerformed.load());
        EXPECT_EQ (runs.frameInPeriod.load(), single.frameInPeriod.load());
    }
}

// What the engine predicts of its periods holds when the frames are pulled: the scheduler starts
// notes ahead on those predictions. Upsampled (a period can only begin before an output frame)
// and downsampled (one output frame can read past a period's end), from many pull positions.
TEST (LiveSequencerEngine, PeriodPredictionsMatchThePulls)
{
    for (const double hostRate : { 48000.0, 96000.0, 32000.0, 22050.0 })
    {
        SCOPED_TRACE (hostRate);
        CsoundEngine engine;
        startCounter (engine, hostRate);
        LiveSequencerEngine live (engine);
        const bool upsampled = hostRate > 44100.0;

        const auto pullOne = [&]
        {
            const auto before = engine.framesPerformed.load();
            float frame[2] = {};
            EXPECT_EQ (live.pullFrame (frame), 0);
            return engine.framesPerformed.load() != before;
        };

        int round = 0;
        for (const int ahead : { 0, 1, 5, 31, 32, 33, 47, 0, 64, 100, 3, 17, 0, 2, 129, 40, 40, 40, 7, 90 })
        {
            SCOPED_TRACE (round++);
            // After `ahead` pulls the engine is in the state this answer described.
            const int performedAfterAhead = live.framesPerformedAfter (ahead);
            for (int i = 0; i < ahead; ++i)
                pullOne();
            EXPECT_EQ (live.framesPerformedAfter (0), performedAfterAhead);

            // The next period is performed by the pull that needs its first frame: upsampled,
            // before that pull's frame is written, so what is left of the period is the pulls
            // before it; downsampled, a pull can write its frame and then read past the end, and
            // that frame counts as performed.
            const int before = live.framesBeforeNextPeriod();
            const int performedNow = live.framesPerformedAfter (0);
            int quiet = 0;
            while (! pullOne())
                ASSERT_LE (++quiet, 4 * engine.ksmps);
            EXPECT_LE (before, quiet);
            EXPECT_LE (quiet - before, (int) std::ceil (hostRate / 44100.0));
            if (upsampled)
                EXPECT_EQ (performedNow, quiet);
            else
                EXPECT_TRUE (performedNow == quiet || performedNow == quiet + 1) << performedNow << " " << quiet;
        }
    }
}

// A note claims its table's voice for the region's duration, and not at all for a table without
// a sample.
TEST (LiveSequencerEngine, NotesClaimTheirTableOnlyWithASample)
{
    CsoundEngine engine;
    startCounter (engine, 44100.0);
    LiveSequencerEngine live (engine);
    engine.sampleFrames[3][2] = 44100;

    LockBytes locks {};
    SequencerNote note;
    note.track = 3;
    note.tableSlot = 2;
    note.velocity = 100;
    note.locks = &locks;
    live.playNote (note);
    const auto end = engine.voiceEnds[3][2].load();
    EXPECT_EQ (end, (std::int64_t) ((1.0 + 0.25) * 44100.0) + 1);

    note.tableSlot = 5; // empty table
    live.playNote (note);
    EXPECT_EQ (engine.voiceEnds[3][5].load(), 0);

    // A looping region lasts the loop.
    note.tableSlot = 2;
    note.region.flags = 2;
    note.loopSeconds = 4.0;
    engine.sampleFrames[3][2] = 1000;
    live.playNote (note);
    EXPECT_EQ (engine.voiceEnds[3][2].load(), (std::int64_t) ((4.0 + 0.25) * 44100.0) + 1);

    // Half of a sample: its frames decide the length.
    engine.sampleFrames[4][0] = 88200;
    note.track = 4;
    note.tableSlot = 0;
    note.region = { 0.25f, 0.75f, 0 };
    live.playNote (note);
    EXPECT_EQ (engine.voiceEnds[4][0].load(), (std::int64_t) ((1.0 + 0.25) * 44100.0) + 1);
}
} // namespace

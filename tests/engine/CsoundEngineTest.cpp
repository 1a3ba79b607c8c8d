#include "engine/CsoundEngine.h"
#include "MessageLoop.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using grovik::CsoundEngine;

// How often a thread of this process gave up the processor of its own accord (every sleep counts
// once), as Linux counts it; -1 once the thread is gone.
long voluntarySwitchesOf (long threadId)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (threadId) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::stol (line.substr (key.size()));
    return -1;
}

// A small orchestra that makes the engine's bookkeeping visible: instr 50 counts its notes and
// checks that they arrive in order; instr 60 writes a constant into the analyser tap.
juce::String probeCsd (int ksmps)
{
    return juce::String (R"(<CsoundSynthesizer>
<CsOptions>
</CsOptions>
<CsInstruments>
sr = 44100
ksmps = )") + juce::String (ksmps) + R"(
nchnls = 2
0dbfs = 1
chn_k "count", 3
chn_k "outOfOrder", 3
chn_a "eqtapout", 2
giExpected init 0
instr 50
  if p4 != giExpected then
    chnset 1, "outOfOrder"
  endif
  giExpected = p4 + 1
  icount chnget "count"
  chnset icount + 1, "count"
  turnoff
endin
instr 60
  chnset a(0.5), "eqtapout"
  outs a(0.25), a(-0.25)
endin
</CsInstruments>
<CsScore>
i60 0 1000
e
</CsScore>
</CsoundSynthesizer>
)";
}

// Compiles the probe with options like the live ones and marks the engine running (what the
// engine-started command does on the audio thread).
void startProbe (CsoundEngine& engine, int ksmps = 32)
{
    ASSERT_TRUE (engine.csound.isValid());
    engine.csound.SetHostImplementedAudioIO (true);
    for (const char* option : { "-n", "-+rtaudio=null", "-+rtmidi=null" })
        ASSERT_EQ (engine.csound.SetOption (option), 0);
    ASSERT_EQ (engine.csound.CompileCSD (probeCsd (ksmps).toRawUTF8(), 1, 0), 0);
    ASSERT_EQ (engine.csound.Start(), 0);
    engine.ksmps = engine.csound.GetKsmps();
    engine.channels = 2;
    engine.running = true;
}

int channelInt (CsoundEngine& engine, const char* name)
{
    return static_cast<int> (engine.csound.GetControlChannel (name));
}

TEST (CsoundEngine, OpcodeFolderIsPrivateAndSetOnceForTheProcess)
{
    CsoundEngine first;
    const auto folder = grovik::Csound::getOpcodeFolder();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (juce::File (brindlex::test::privateRoot())));
    EXPECT_EQ (juce::String (std::getenv ("CS_USER_PLUGINDIR")), folder.getFullPathName());

    // A second engine (the offline one, another plug-in instance) leaves the variable alone.
    ::setenv ("CS_USER_PLUGINDIR", "/changed/by/test", 1);
    CsoundEngine second;
    EXPECT_TRUE (second.csound.isValid());
    EXPECT_STREQ (std::getenv ("CS_USER_PLUGINDIR"), "/changed/by/test");
    ::setenv ("CS_USER_PLUGINDIR", folder.getFullPathName().toRawUTF8(), 1);
}

TEST (CsoundEngine, LoadsNoExternalOpcodeLibraries)
{
    // `fractalnoise` lives in one of the system's opcode libraries, `oscili` is built in.
    const auto csd = [] (const char* body) {
        return juce::String ("<CsoundSynthesizer>\n<CsInstruments>\nsr = 44100\nksmps = 32\nnchnls = 2\n0dbfs = 1\n"
                             "instr 1\n") + body + "\nouts a1, a1\nendin\n</CsInstruments>\n<CsScore>\ne\n</CsScore>\n</CsoundSynthesizer>\n";
    };
    CsoundEngine builtIn;
    EXPECT_EQ (builtIn.csound.CompileCSD (csd ("a1 oscili 0.1, 440").toRawUTF8(), 1, 0), 0);
    CsoundEngine external;
    EXPECT_NE (external.csound.CompileCSD (csd ("a1 fractalnoise 0.1, 1").toRawUTF8(), 1, 0), 0);
}

// A reset may skip an instance nothing was given since its last reset, so every call that leaves
// something behind has to count as use: after it, the reset must still bring the probe up as on a
// fresh instance (its own ksmps, no stray channel, no stray table).
TEST (CsoundEngine, ResetLeavesNothingOfWhatTheInstanceWasGiven)
{
    struct Use
    {
        const char* what;
        std::function<void (grovik::Csound&)> give;
    };
    const Use uses[] = {
        { "nothing", [] (grovik::Csound&) {} },
        { "an option", [] (grovik::Csound& c) { c.SetOption ("--ksmps=64"); } },
        { "a channel value", [] (grovik::Csound& c) { c.SetControlChannel ("leftover", 1.0); } },
        { "a channel pointer", [] (grovik::Csound& c) { c.GetControlChannelPointer ("leftover"); } },
        { "an orchestra", [] (grovik::Csound& c) { c.CompileOrc ("sr = 44100\nksmps = 64\ngi7 ftgen 7, 0, 16, 10, 1\n"); } },
        { "a score event", [] (grovik::Csound& c) { c.EventString ("f 7 0 16 10 1", 0); } },
        { "a start", [] (grovik::Csound& c) {
              c.SetOption ("--ksmps=64");
              c.CompileCSD (probeCsd (16).toRawUTF8(), 1, 0);
              c.Start();
              c.CompileOrc ("gi7 ftgen 7, 0, 16, 10, 1\n");
              c.SetControlChannel ("leftover", 1.0);
          } },
    };
    for (const auto& use : uses)
    {
        CsoundEngine engine;
        use.give (engine.csound);
        engine.csound.Reset();
        startProbe (engine, 32);
        EXPECT_EQ (engine.csound.GetKsmps(), 32) << use.what;
        const auto channels = engine.csound.ListChannels();
        EXPECT_TRUE (std::none_of (channels.begin(), channels.end(), [] (const auto& c) { return c.name == "leftover"; }))
            << use.what;
        EXPECT_EQ (engine.csound.TableLength (7), -1) << use.what;
        // And the instance works as a fresh one does.
        engine.queueScoreLine ("i 50 0 0.01 0");
        engine.performStep();
        EXPECT_EQ (channelInt (engine, "count"), 1) << use.what;
    }
}

TEST (CsoundEngine, DoesNothingWhileNotRunning)
{
    CsoundEngine engine;
    startProbe (engine);
    engine.running = false;
    engine.queueScoreLine ("i 50 0 0.01 0");
    EXPECT_EQ (engine.performStep(), 0);
    EXPECT_EQ (engine.framesPerformed.load(), 0);
    EXPECT_EQ (engine.pendingScoreLines(), 1);
    EXPECT_FALSE (engine.isPerforming());
}

TEST (CsoundEngine, HandsOverAtMostSixteenLinesPerPeriodInOrder)
{
    CsoundEngine engine;
    startProbe (engine);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE (engine.queueScoreLine (("i 50 0 0.01 " + std::to_string (i)).c_str()));

    const int expectedCounts[] = { 16, 32, 40, 40 };
    for (int period = 0; period < 4; ++period)
    {
        EXPECT_EQ (engine.performStep(), 0);
        EXPECT_EQ (channelInt (engine, "count"), expectedCounts[period]) << period;
        EXPECT_EQ (engine.framesPerformed.load(), 32 * (period + 1));
    }
    EXPECT_EQ (channelInt (engine, "outOfOrder"), 0);
}

TEST (CsoundEngine, LoadsAtMostOneTablePerPeriod)
{
    CsoundEngine engine;
    startProbe (engine);
    for (int t = 101; t <= 103; ++t)
        ASSERT_TRUE (engine.queueScoreLine (("f " + std::to_string (t) + " 0 1024 10 1").c_str()));
    ASSERT_TRUE (engine.queueScoreLine ("i 50 0 0.01 0"));

    engine.performStep();
    EXPECT_EQ (engine.csound.TableLength (101), 1024);
    EXPECT_EQ (engine.csound.TableLength (102), -1);
    engine.performStep();
    EXPECT_EQ (engine.csound.TableLength (102), 1024);
    EXPECT_EQ (engine.csound.TableLength (103), -1);
    EXPECT_EQ (channelInt (engine, "count"), 0); // lines keep their order behind the loads
    engine.performStep();
    EXPECT_EQ (engine.csound.TableLength (103), 1024);
    EXPECT_EQ (channelInt (engine, "count"), 1);
}

TEST (CsoundEngine, LoadsAtMostOneTablePerAudioBlock)
{
    CsoundEngine engine;
    startProbe (engine);
    for (int t = 101; t <= 103; ++t)
        ASSERT_TRUE (engine.queueScoreLine (("f " + std::to_string (t) + " 0 1024 10 1").c_str()));

    // A host block of 256 frames is eight periods: only the first table load goes through.
    ASSERT_TRUE (engine.beginAudioSection());
    for (int period = 0; period < 8; ++period)
        engine.performStep();
    engine.endAudioSection();
    EXPECT_EQ (engine.csound.TableLength (101), 1024);
    EXPECT_EQ (engine.csound.TableLength (102), -1);

    ASSERT_TRUE (engine.beginAudioSection());
    engine.performStep();
    engine.performStep();
    engine.endAudioSection();
    EXPECT_EQ (engine.csound.TableLength (102), 1024);
    EXPECT_EQ (engine.csound.TableLength (103), -1);

    // Outside an audio section (the offline render) the per-period rule alone applies.
    engine.performStep();
    EXPECT_EQ (engine.csound.TableLength (103), 1024);
}

TEST (CsoundEngine, ScoreLineQueueHolds511AndDropsTheRest)
{
    CsoundEngine engine;
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE (engine.queueScoreLine ("i 50 0 0.01 0")) << i;
    EXPECT_FALSE (engine.queueScoreLine ("i 50 0 0.01 0"));
    EXPECT_EQ (engine.pendingScoreLines(), 511);

    // A line longer than a ScoreLine is cut to 511 characters, not refused or overrun.
    CsoundEngine other;
    const std::string longLine (700, 'x');
    EXPECT_TRUE (other.queueScoreLine (longLine.c_str()));
}

TEST (CsoundEngine, ClaimingAVoiceRaisesItsTableAndCapsTheOthers)
{
    CsoundEngine engine;
    engine.framesPerformed = 1000;
    for (int table = 0; table < 8; ++table)
        engine.voiceEnds[0][static_cast<size_t> (table)] = 100000;
    engine.voiceEnds[0][5] = 5000; // already earlier than the cap: left alone
    engine.voiceEnds[1][0] = 100000;

    engine.claimVoiceSlot (0, 3, 1.0);
    EXPECT_EQ (engine.voiceEnds[0][3].load(), 100000); // never lowered by its own claim

    engine.voiceEnds[0][3] = 0;
    engine.claimVoiceSlot (0, 3, 1.0);
    EXPECT_EQ (engine.voiceEnds[0][3].load(), 1000 + 55125 + 1);
    for (int table : { 0, 1, 2, 4, 6, 7 })
        EXPECT_EQ (engine.voiceEnds[0][static_cast<size_t> (table)].load(), 12026) << table;
    EXPECT_EQ (engine.voiceEnds[0][5].load(), 5000);
    EXPECT_EQ (engine.voiceEnds[1][0].load(), 100000); // other tracks untouched

    engine.claimVoiceSlot (12, 0, 1.0); // out of range: ignored
    engine.claimVoiceSlot (0, 8, 1.0);
}

TEST (CsoundEngine, AnalyserTapFollowsTheTappedTrackAtEveryLivePeriod)
{
    // Every period the live engine may run at is tapped whole.
    for (const int period : { 32, 64, 128 })
    {
        SCOPED_TRACE (testing::Message() << "periods of " << period);
        CsoundEngine engine;
        startProbe (engine, period);
        std::vector<float> out (1024);
        engine.performStep();
        EXPECT_EQ (engine.readAudioFifo (out.data(), 1024), 0); // no track tapped

        engine.eqTapTrack = 2;
        engine.performStep();
        engine.performStep();
        ASSERT_EQ (engine.readAudioFifo (out.data(), 1024), 2 * period);
        for (int i = 0; i < 2 * period; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) i], 0.5f);
        EXPECT_EQ (engine.readAudioFifo (out.data(), 1024), 0);
    }
    {
        CsoundEngine engine;
        startProbe (engine, 2 * CsoundEngine::maxTapPeriod); // longer than the tap holds: never tapped
        engine.eqTapTrack = 0;
        float out[256] = {};
        engine.performStep();
        EXPECT_EQ (engine.framesPerformed.load(), 2 * CsoundEngine::maxTapPeriod);
        EXPECT_EQ (engine.readAudioFifo (out, 256), 0);
    }
}

TEST (CsoundEngine, ResetWaitsForIdleAndTheEngineCanStartAgain)
{
    CsoundEngine engine;
    startProbe (engine);
    engine.queueScoreLine ("i 50 0 0.01 0");

    // An audio section in progress holds the reset back until it ends.
    ASSERT_TRUE (engine.beginAudioSection());
    std::atomic<bool> resetDone { false };
    std::atomic<long> resetterId { 0 };
    std::thread resetter ([&] {
        resetterId = (long) syscall (SYS_gettid);
        engine.resetWhenIdle();
        resetDone = true;
    });
    brindlex::test::waitUntil ([&] { return resetterId.load() != 0; }, "the resetting thread");
    // A wait round sleeps 1 ms at a time, 201 times: more sleeps than that and the reset has
    // gone round at least once without giving up.
    const long switchesBefore = voluntarySwitchesOf (resetterId.load());
    brindlex::test::waitUntil (
        [&] { return resetDone.load() || voluntarySwitchesOf (resetterId.load()) >= switchesBefore + 250; },
        "the reset's first wait round over");
    EXPECT_FALSE (resetDone.load());
    EXPECT_FALSE (engine.running.load());
    engine.endAudioSection();
    resetter.join();
    EXPECT_TRUE (resetDone.load());
    EXPECT_FALSE (engine.beginAudioSection()); // not running: the section is refused

    EXPECT_EQ (engine.pendingScoreLines(), 0); // lines for the old instance are gone
    startProbe (engine);
    const double* spout = nullptr;
    engine.performStep();
    engine.performStep(); // the orchestra's constant output ramps in over the first period
    spout = engine.csound.GetSpout();
    ASSERT_NE (spout, nullptr);
    EXPECT_DOUBLE_EQ (spout[0], 0.25);
    EXPECT_DOUBLE_EQ (spout[1], -0.25);
}
} // namespace

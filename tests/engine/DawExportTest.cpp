// Exports through a host that behaves like a DAW (DawHostSupport.h), with the real processor and
// engine at 48 kHz (the engine at 44.1 kHz): the hits land on their frames whatever the host's
// cycles and play head, and one project exports the same audio whatever the host's timing (how
// long the plug-in waited before the start, when the message thread's timer ticks, which thread
// restored the state).

#include "DawHostSupport.h"
#include "MessageLoop.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace
{
using namespace brindlex::test;
using grovik::GrovikAudioProcessor;

constexpr double dawRate = 48000.0;

// A factory preset as a host state: loaded into a processor and saved by it.
juce::MemoryBlock factoryPresetState (const juce::String& name)
{
    GrovikAudioProcessor author;
    auto& presets = author.getProjectStateService().getPresetService();
    const int index = presets.getFactoryPresetNames().indexOf (name);
    if (index < 0 || ! presets.loadFactoryPreset (index) || ! author.waitForSampleLoads (brindlex::test::defaultWaitMs))
        return {};
    juce::MemoryBlock state;
    author.getStateInformation (state);
    return state;
}

enum class Restore
{
    beforePrepare,
    afterPrepare,
    fromTheHostsThread,
};

struct ExportRun
{
    Restore restore = Restore::beforePrepare;
    // The message loop runs while the host's audio thread plays, as in a DAW (the timer ticks
    // wherever it happens to); otherwise the export plays on this thread with no message handled.
    bool messagesRun = false;
    bool timerBeforeExport = false;
};

juce::AudioBuffer<float> exportProject (const juce::MemoryBlock& state, const DawExport& how, double seconds,
                                        const ExportRun& run = {})
{
    GrovikAudioProcessor p;
    const auto restore = [&] { p.setStateInformation (state.getData(), (int) state.getSize()); };
    if (run.restore == Restore::beforePrepare)
        restore();
    p.prepareToPlay (how.rate, how.cycle);
    if (run.restore == Restore::afterPrepare)
        restore();
    if (run.restore == Restore::fromTheHostsThread)
    {
        std::atomic<bool> restored { false };
        std::thread host ([&] { restore(); restored = true; });
        pumpUntil ([&] { return restored.load(); }, "the state restored on the host's thread");
        host.join();
    }
    if (run.timerBeforeExport)
        static_cast<juce::Timer&> (p).timerCallback();
    if (! run.messagesRun)
        return playExport (p, how, seconds);

    juce::AudioBuffer<float> out;
    std::atomic<bool> finished { false };
    std::thread audio ([&] { out = playExport (p, how, seconds); finished = true; });
    pumpUntil ([&] { return finished.load(); }, "the export on the host's audio thread", 120000);
    audio.join();
    return out;
}

// A fingerprint of the audio's bits, for comparing exports made in different processes.
std::uint64_t fingerprint (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (const auto byte : juce::MemoryBlock (audio.getReadPointer (c), (size_t) audio.getNumSamples() * sizeof (float)))
            hash = (hash ^ (std::uint8_t) byte) * 1099511628211ull;
    return hash;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = a.getNumSamples() == b.getNumSamples() ? 0.0f : 1.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}
} // namespace

// Rim shots on three sixteenths of every bar, exported through hosts that break their cycles of
// 1024 frames into pieces, keep their beat position on a grid of 1/1920 beat (a quarter of a
// millisecond at 120 bpm), give only a sample count or only a beat position, start the plug-in's
// timeline its latency before beat 0, or start the transport in the middle of a cycle: every hit
// lands within a frame of where a host with whole cycles and exact positions puts it.
TEST (DawExport, EveryHitLandsOnItsFrameWhateverTheHostsCyclesAndPlayHead)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][1] = everyBar ({ 1, 6, 11 });
    const auto state = makeHostState (wanted);
    const double seconds = 4.0;
    const auto reference = findOnsets (monoOf (exportProject (state, DawExport {}, seconds)), dawRate);
    ASSERT_EQ (reference.size(), 6u);

    struct Case
    {
        const char* name;
        std::function<void (DawExport&)> host;
    };
    const Case cases[] = {
        { "pieces of 1 to 300 frames", [] (DawExport& h) { h.pieces = randomPieces (1024, 300, 1); } },
        { "cycles split at a few points", [] (DawExport& h) { h.pieces = randomPieces (1024, 900, 2); } },
        { "beat position on a grid", [] (DawExport& h) { h.beatGrid = 1.0 / 1920.0; } },
        { "beat position on a grid, pieces", [] (DawExport& h) { h.beatGrid = 1.0 / 1920.0; h.pieces = randomPieces (1024, 500, 3); } },
        { "sample count only", [] (DawExport& h) { h.fields = DawPlayHead::Fields::samplesOnly; } },
        { "sample count only, pieces", [] (DawExport& h) { h.fields = DawPlayHead::Fields::samplesOnly; h.pieces = randomPieces (1024, 400, 4); } },
        { "beat position only", [] (DawExport& h) { h.fields = DawPlayHead::Fields::beatsOnly; } },
        { "timeline from the latency before beat 0", [] (DawExport& h) { h.lead = 63; } },
        { "start inside a cycle, latency lead, pieces",
          [] (DawExport& h) { h.stoppedFrames = 500; h.lead = 63; h.pieces = randomPieces (1024, 200, 5); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DawExport how;
        c.host (how);
        const auto onsets = findOnsets (monoOf (exportProject (state, how, seconds)), dawRate);
        ASSERT_EQ (onsets.size(), reference.size());
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_LE (std::abs (onsets[i] - reference[i]), 1) << "hit " << i << " on " << onsets[i] << ", wanted "
                                                               << reference[i];
    }
}

// A host may start the export the moment the plug-in is prepared, or after it has run stopped
// for a while. The engine's output is resampled from 44.1 kHz to the host's 48 kHz, and the master
// EQ of the preset (+2 dB low) glides to its setting after a prepare: neither may leave the
// export depending on how long the plug-in waited.
TEST (DawExport, AnExportSoundsTheSameHoweverLongThePlugInWaitedBeforeIt)
{
    ASSERT_TRUE (installFactorySamples());
    const auto state = factoryPresetState ("Techno Song 2");
    ASSERT_GT (state.getSize(), 0u);
    DawExport waited;
    waited.stoppedFrames = 48000;
    const auto reference = exportProject (state, waited, 4.0);
    for (const int idle : { 0, 1024, 2048, 4096, 4608 })
    {
        SCOPED_TRACE (testing::Message() << idle << " frames stopped before the start");
        DawExport how;
        how.stoppedFrames = idle;
        // Far below anything a 24-bit file holds: the master EQ's filters take the same signal in a
        // different order of blocks.
        EXPECT_LT (largestDifference (exportProject (state, how, 4.0), reference), 1.0e-6f);
    }
}

// The project's swing amount comes from the host's "Swing" parameter and the FX lanes follow a
// change of the rack; the processor's timer passes both on. A host that restores its state and
// exports at once, before any tick, gets the swing and the lanes from the first hit on.
TEST (DawExport, ARestoredStateSwingsAndPlaysItsLanesFromTheFirstBlock)
{
    ASSERT_TRUE (installFactorySamples());
    for (const char* preset : { "Techno Song 2", "Hip-Hop Song 1" })
    {
        SCOPED_TRACE (preset);
        const auto state = factoryPresetState (preset);
        ASSERT_GT (state.getSize(), 0u);
        ExportRun ticked;
        ticked.timerBeforeExport = true;
        const auto afterATick = exportProject (state, DawExport {}, 4.0, ticked);
        EXPECT_EQ (largestDifference (exportProject (state, DawExport {}, 4.0), afterATick), 0.0f);
    }
}

// The same project exported again and again, with the host's audio thread playing while the
// message thread runs its timer, and the state restored before or after the prepare or from the
// host's own thread: every export of one way is the same audio, sample for sample, and the ways
// differ by nothing a file could hold. BRINDLEX_EXPORT_RUNS=n exports each way n times more (the
// printed fingerprints compare processes).
TEST (DawExport, TheSameProjectExportsIdenticallyRunToRun)
{
    ASSERT_TRUE (installFactorySamples());
    const int moreRuns = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("BRINDLEX_EXPORT_RUNS", "1").getIntValue());
    for (const char* preset : { "Techno Song 2", "Drum'n'Bass Song 2" })
    {
        SCOPED_TRACE (preset);
        const auto state = factoryPresetState (preset);
        ASSERT_GT (state.getSize(), 0u);
        DawExport how;
        how.pieces = randomPieces (1024, 700, 6);
        ExportRun run;
        run.messagesRun = true;
        const auto first = exportProject (state, how, 5.0, run);
        for (const auto restore : { Restore::beforePrepare, Restore::afterPrepare, Restore::fromTheHostsThread })
        {
            run.restore = restore;
            const auto once = exportProject (state, how, 5.0, run);
            EXPECT_LT (largestDifference (once, first), 1.0e-6f) << "restored in way " << (int) restore;
            int differing = 0;
            for (int again = 0; again < moreRuns; ++again)
                differing += largestDifference (exportProject (state, how, 5.0, run), once) == 0.0f ? 0 : 1;
            EXPECT_EQ (differing, 0) << "restored in way " << (int) restore;
            std::printf ("%s restored in way %d: %d of %d more exports differ; fingerprint %016llx\n", preset, (int) restore,
                         differing, moreRuns, (unsigned long long) fingerprint (once));
        }
    }
}

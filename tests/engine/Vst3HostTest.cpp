// Loads the built Brindlex.vst3 through JUCE's own VST3 hosting, as a DAW would, and plays it:
// what the host sees, a restored beat in time with the host transport at several rates and block
// sizes, pad switching from MIDI at the next bar, and MIDI out of a MIDI-routed track.

#include "Vst3HostSupport.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>

namespace
{
using namespace brindlex::test;

TEST (Vst3Host, SeesTheInstrumentAHostExpects)
{
    auto hosted = loadPlugin (48000.0, 512);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;

    EXPECT_EQ (plugin.getName(), "Brindlex");
    const auto description = plugin.getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Vemor");
    EXPECT_EQ (description.version, "2.0.0");
    EXPECT_TRUE (description.isInstrument);

    int hostParameters = 0;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            ++hostParameters;
    EXPECT_EQ (hostParameters, 425);

    EXPECT_EQ (plugin.getBusCount (true), 0);
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_TRUE (plugin.producesMidi());

    plugin.prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin.getLatencySamples(), 63);
    plugin.releaseResources();
}

TEST (Vst3Host, ARestoredBeatPlaysOnTheSixteenthGridAtEveryRateAndBlockSize)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    // Rim shots on sixteenths with room between them for each onset to stand alone.
    wanted.notes[0][1] = everyBar ({ 1, 6, 11 });
    const auto state = makeHostState (wanted);

    struct Case
    {
        double rate;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        { 44100.0, { 64 } },
        { 48000.0, { 512 } },
        { 96000.0, { 1024 } },
        { 48000.0, { 64, 1024, 100, 333, 512, 77 } },
        // Below the engine's rate one host sample spans more than one engine frame.
        { 22050.0, { 256 } },
        { 32000.0, { 333, 64 } },
    };

    double maxLate = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, first block " + juce::String (c.blocks[0]));
        auto hosted = loadPlugin (c.rate, c.blocks[0]);
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
        auto& plugin = *hosted.instance;
        TestPlayHead head;
        plugin.setPlayHead (&head);
        int maxBlock = 0;
        for (int b : c.blocks)
            maxBlock = std::max (maxBlock, b);
        plugin.prepareToPlay (c.rate, maxBlock);
        setState (plugin, state);

        const auto r = play (plugin, head, c.rate, c.blocks, 8.0);
        EXPECT_TRUE (r.allFinite);
        const auto onsets = onsetSeconds (r, c.rate, plugin.getLatencySamples());
        std::vector<int> steps;
        for (double t : onsets)
        {
            const int step = (int) std::floor (t / 0.125 + 0.25);
            steps.push_back (step);
            // Engine notes start at an engine period's boundary (32 frames at 44.1 kHz), so a hit
            // may come a little after its step, but never before it and never 1 ms late.
            const double late = t - step * 0.125;
            EXPECT_GE (late, 0.0) << "onset at " << t << " s";
            EXPECT_LT (late, 0.001) << "onset at " << t << " s";
            maxLate = std::max (maxLate, late);
        }
        EXPECT_EQ (steps, (std::vector<int> { 1, 6, 11, 17, 22, 27, 33, 38, 43, 49, 54, 59 }));
        plugin.releaseResources();
        plugin.setPlayHead (nullptr);
    }
    std::printf ("Latest onset after its step: %.3f ms\n", maxLate * 1000.0);
}

// A host that bounces right after loading a project asks for the downbeat in its very first
// block: the plug-in has its engine and its tables ready when prepareToPlay returns.
TEST (Vst3Host, TheFirstBlockPlaysTheHitsOfStepZero)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 8 });
    wanted.notes[0][2] = everyBar ({ 0 });
    const auto state = makeHostState (wanted);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto hosted = loadPlugin (rate, 512);
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
        auto& plugin = *hosted.instance;
        TestPlayHead head;
        head.sampleRate = rate;
        plugin.setPlayHead (&head);
        setState (plugin, state);
        plugin.prepareToPlay (rate, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        // Silent up to the reported latency, then the hits.
        const int latency = plugin.getLatencySamples();
        EXPECT_LT (buffer.getMagnitude (0, 0, latency), 1.0e-4f);
        EXPECT_GT (buffer.getMagnitude (0, latency, 512 - latency), 0.1f);
        plugin.releaseResources();
        plugin.setPlayHead (nullptr);
    }
}

TEST (Vst3Host, APadNoteSwitchesPadsAtTheNextBar)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][1] = everyBar ({ 0, 6, 12 });
    wanted.notes[1][1] = everyBar ({ 2, 9 });
    wanted.midiMode = true;
    const auto state = makeHostState (wanted);

    const double rate = 48000.0;
    auto hosted = loadPlugin (rate, 256);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, 256);
    setState (plugin, state);

    // The second pad's note (37) in the middle of the second bar (bars last 2 s).
    const auto noteAt = (juce::int64) (2.9 * rate);
    const auto r = play (plugin, head, rate, { 256 }, 6.0,
                         { { noteAt, juce::MidiMessage::noteOn (1, 37, (juce::uint8) 100) },
                           { noteAt + 2000, juce::MidiMessage::noteOff (1, 37) } });

    std::vector<int> firstPadSteps, secondPadSteps;
    for (double t : onsetSeconds (r, rate, plugin.getLatencySamples()))
    {
        const int step = (int) std::lround (t / 0.125);
        (t < 4.0 ? firstPadSteps : secondPadSteps).push_back (step);
    }
    // The first two bars play the first pad to their end, the third bar the second pad.
    EXPECT_EQ (firstPadSteps, (std::vector<int> { 0, 6, 12, 16, 22, 28 }));
    EXPECT_EQ (secondPadSteps, (std::vector<int> { 34, 41 }));
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

TEST (Vst3Host, AMidiRoutedTrackSendsItsNotesAtTheirSamples)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][2] = everyBar ({ 0, 8 });
    wanted.midiRoutedTracks[2] = 10;
    const auto state = makeHostState (wanted);

    const double rate = 48000.0;
    const std::vector<int> blockSizes { 512, 100, 2048, 333 };
    auto hosted = loadPlugin (rate, 2048);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, 2048);
    setState (plugin, state);

    // A minute and a half, long enough for any drift in the play position to show.
    const double seconds = 90.0;
    const auto r = play (plugin, head, rate, blockSizes, seconds);
    std::vector<juce::int64> ons, offs;
    for (const auto& [at, message] : r.midi)
    {
        EXPECT_EQ (message.getChannel(), 10);
        EXPECT_EQ (message.getNoteNumber(), 38); // the snare's note
        (message.isNoteOn() ? ons : offs).push_back (at);
    }

    // The blocks as the host played them, and the sample after the last one.
    std::vector<juce::int64> blockStarts;
    juce::int64 end = 0;
    for (size_t k = 0; end < (juce::int64) (seconds * rate); end += blockSizes[k++ % blockSizes.size()])
        blockStarts.push_back (end);

    // Half a bar apart: 1 s at 120 bpm, 4 ticks a sample, so every note falls exactly on a sample
    // and must go out on that sample, however far into the run. Each note ends 250 ticks (1/384
    // beat) before the next one starts; it is released one sample before the first sample that
    // reaches its end, or on that sample when it starts a block.
    std::vector<juce::int64> expectedOns, expectedOffs;
    for (juce::int64 k = 0; k * 48000 < end; ++k)
    {
        expectedOns.push_back (k * 48000);
        const auto endTick = (k + 1) * 192000 - 250;
        const auto due = (endTick * 48000 + 192000 - 1) / 192000; // ticks x rate / ticks per second, rounded up
        if (due < end)
            expectedOffs.push_back (std::binary_search (blockStarts.begin(), blockStarts.end(), due) ? due : due - 1);
    }
    EXPECT_EQ (ons, expectedOns);
    EXPECT_EQ (offs, expectedOffs);

    // The routed track makes no sound.
    float peak = 0.0f;
    for (float v : r.mono)
        peak = std::max (peak, std::abs (v));
    EXPECT_LT (peak, 0.001f);
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

// Rolled locks and FX lanes reach the engine: a beat with rolled locks and a rolled Tape stop
// event, played with FX on and with FX muted, sounds the same until the event and differently
// where the lane holds it; the rolled locks change the sound against the plain beat.
TEST (Vst3Host, RolledLocksAndFxLanesSoundWhereTheLanesHoldThem)
{
    ASSERT_TRUE (installFactorySamples());
    auto service = grovik::ProjectStateService::create (nullptr);
    for (int s = 0; s < grovik::numSteps; ++s)
        service->setStepActive (4, s, true, true); // hats on every step
    for (int s = 0; s < grovik::numSteps; s += 4)
        service->setStepActive (0, s, true, true); // kick on the beats
    const auto plain = saveHostState (*service);

    // Only row 3 (Tape stop) may take the rolled FX; low levels put a short event at a bar end.
    for (int row = 0; row < 3; ++row)
        service->setHeld (grovik::keys::heldFxRows, row, 4, true);
    grovik::TrackLockBases base {};
    for (auto& b : base)
        b.values[grovik::lockDecay] = 1.0f;
    service->generateLocksAndFx (0, 6, 2024, base, true, 1.0f, 1.0f, 0.0f, 0.0f);
    const auto lanes = service->getFxLanes (0);
    int firstFx = 0;
    while (firstFx < grovik::numSteps && lanes.get (3, firstFx) == 0)
        ++firstFx;
    int eventEnd = firstFx;
    while (eventEnd < grovik::numSteps && lanes.get (3, eventEnd) != 0)
        ++eventEnd;
    ASSERT_GE (firstFx, 16) << "a Tape stop event at a bar end";
    ASSERT_LT (firstFx, grovik::numSteps);
    ASSERT_NE (service->getStepLocks (0), grovik::locks::Lane {});
    const auto rolled = saveHostState (*service);
    service->setFxMuted (true);
    const auto muted = saveHostState (*service);

    const double rate = 48000.0;
    auto hosted = loadPlugin (rate, 512);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, 512);
    const auto render = [&] (const juce::MemoryBlock& state) {
        setState (plugin, state);
        return play (plugin, head, rate, { 512 }, (eventEnd + 2) * 0.125);
    };
    const auto withFx = render (rolled);
    const auto withoutFx = render (muted);
    const auto withoutLocks = render (plain);
    ASSERT_TRUE (withFx.allFinite && withoutFx.allFinite);

    // The renders are compared by their loudness per step, not sample by sample: where a hit
    // starts depends on the engine's 32-frame period, which need not line up alike in two runs.
    const auto stepRms = [rate] (const Rendered& r, int step) {
        const auto first = (size_t) (step * 0.125 * rate), last = std::min ((size_t) ((step + 1) * 0.125 * rate), r.mono.size());
        double sum = 0.0;
        for (size_t i = first; i < last; ++i)
            sum += (double) r.mono[i] * r.mono[i];
        return last > first ? std::sqrt (sum / (double) (last - first)) : 0.0;
    };
    const auto relativeChange = [&stepRms] (const Rendered& a, const Rendered& b, int step) {
        const double x = stepRms (a, step), y = stepRms (b, step);
        return std::abs (x - y) / std::max ({ x, y, 1e-6 });
    };
    double before = 0.0, during = 0.0, locksHeard = 0.0;
    for (int step = 0; step < firstFx; ++step)
        before = std::max (before, relativeChange (withFx, withoutFx, step));
    for (int step = firstFx; step < eventEnd; ++step)
        during = std::max (during, relativeChange (withFx, withoutFx, step));
    for (int step = 0; step < firstFx; ++step)
        locksHeard = std::max (locksHeard, relativeChange (withoutFx, withoutLocks, step));
    std::printf ("Tape stop on steps %d..%d: loudness changes by %.3f before it, %.3f during it; locks change it by %.3f\n",
                 firstFx, eventEnd - 1, before, during, locksHeard);
    EXPECT_LT (before, 0.1);
    EXPECT_GT (during, 0.3);
    EXPECT_GT (locksHeard, 0.2) << "the rolled locks are heard";

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}
} // namespace

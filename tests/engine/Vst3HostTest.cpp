// Loads the built Brindlex.vst3 through JUCE's own VST3 hosting, as a DAW would, and plays it:
// what the host sees, a restored beat in time with the host transport at several rates and block
// sizes, pad switching from MIDI at the next bar, MIDI out of a MIDI-routed track, each factory kit
// and its own samples heard through the state, rolled locks and FX lanes, the state saved after a
// Generate playing the generated beat, and a kit generated from a sound folder playing the files
// it picked; a step clicked in its editor marking the session modified; and a knob held in its
// editor when the host hides its window.

#include "Vst3HostSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/KitCandidates.h"
#include "library/KitFiles.h"
#include "model/ProjectTree.h"
#include "WavFixture.h"
#include "ui/GestureCounter.h"
#include "ui/WindowedSupport.h"
#include "ui/theme/ShownOnScreen.h"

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

// Spectral centroid (Hz) of `count` samples from `start`, Hann-windowed, by a plain DFT.
double hostSpectralCentroid (const std::vector<float>& x, size_t start, size_t count, double rate)
{
    double weighted = 0.0, total = 0.0;
    const double pi = juce::MathConstants<double>::pi;
    for (size_t k = 1; k < count / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < count && start + n < x.size(); ++n)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) n / (double) (count - 1));
            const double phase = 2.0 * pi * (double) (k * n) / (double) count;
            re += w * x[start + n] * std::cos (phase);
            im -= w * x[start + n] * std::sin (phase);
        }
        const double magnitude = std::sqrt (re * re + im * im);
        weighted += magnitude * (double) k * rate / (double) count;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// Seconds from `start` until the sound stays 30 dB below its peak, looking no further than `end`.
double hostRingTime (const std::vector<float>& x, size_t start, size_t end, double rate)
{
    float peak = 0.0f;
    for (size_t i = start; i < end && i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    size_t last = start;
    for (size_t i = start; i < end && i < x.size(); ++i)
        if (std::abs (x[i]) > peak * 0.0316f)
            last = i;
    return (double) (last - start) / rate;
}

TEST (Vst3Host, EachFactoryKitLoadedThroughTheStateSoundsItsOwnKick)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 8 });
    const auto beat = makeHostState (wanted);

    // The states a host would hold after the user loaded each kit: the beat, then the kit.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> states;
    {
        grovik::GrovikAudioProcessor p;
        p.setStateInformation (beat.getData(), (int) beat.getSize());
        states.emplace_back ("no kit", juce::MemoryBlock());
        p.getStateInformation (states.back().second);
    }
    std::vector<std::unique_ptr<juce::XmlElement>> kits;
    juce::StringArray kitNames;
    for (const auto& entry : grovik::kit::listKits())
        if (entry.isFactory)
        {
            kits.push_back (grovik::kit::loadKitXml (entry));
            ASSERT_NE (kits.back(), nullptr);
            kitNames.add (entry.name);
        }
    ASSERT_EQ (kits.size(), 3u);

    // Each kit as it comes, and the same kit with the next kit's kick sample in place of its own:
    // everything but the kick's file is the kit's, so only the file can tell the two apart.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> swapped;
    for (size_t k = 0; k < kits.size(); ++k)
    {
        grovik::GrovikAudioProcessor p;
        p.setStateInformation (beat.getData(), (int) beat.getSize());
        p.loadKit (*kits[k], kitNames[(int) k], false);
        states.emplace_back (kitNames[(int) k], juce::MemoryBlock());
        p.getStateInformation (states.back().second);

        const auto otherKick = kits[(k + 1) % kits.size()]->getChildByName ("Track")->getStringAttribute ("sample");
        const auto& store = p.getSampleStore();
        int option = 0;
        for (int n = 1; n <= store.factoryOptionCount[0]; ++n)
            if (juce::File (store.factoryOptionPath (0, n)).getFileNameWithoutExtension() == otherKick)
                option = n;
        ASSERT_GT (option, 0) << otherKick;
        ASSERT_NE (option, store.sampleOption[0]);
        p.selectTrackSampleOption (0, option);
        swapped.emplace_back (kitNames[(int) k] + " with " + otherKick, juce::MemoryBlock());
        p.getStateInformation (swapped.back().second);
    }
    ASSERT_EQ (states.size(), 4u);
    for (auto& s : swapped)
        states.push_back (std::move (s));

    const double rate = 48000.0;
    std::vector<double> centroids, lengths;
    std::vector<std::vector<float>> firstKicks; // the first 100 ms of each kick
    for (const auto& [name, state] : states)
    {
        SCOPED_TRACE (name);
        const auto hosted = playStateInHost (state, rate, { 512 }, 1.2);
        ASSERT_TRUE (hosted.error.isEmpty()) << hosted.error;
        const auto& r = hosted.rendered;
        EXPECT_TRUE (r.allFinite);
        const auto onsets = findOnsets (r.mono, rate);
        ASSERT_GE (onsets.size(), 1u);
        // The first kick is on the downbeat, the second half a bar (one second) later; a kit's
        // own kick has died away enough before it to be heard as a new hit.
        EXPECT_LT (std::abs ((double) (onsets[0] - hosted.latency)), 0.002 * rate);
        if (centroids.size() < 4)
        {
            EXPECT_GE (onsets.size(), 2u);
        }
        const auto beforeNextKick = (size_t) onsets[0] + (size_t) (0.95 * rate);
        float peak = 0.0f;
        for (size_t i = (size_t) onsets[0]; i < (size_t) onsets[0] + 4096 && i < r.mono.size(); ++i)
            peak = std::max (peak, std::abs (r.mono[i]));
        EXPECT_GT (peak, 0.05f);
        centroids.push_back (hostSpectralCentroid (r.mono, (size_t) onsets[0], 4096, rate));
        lengths.push_back (hostRingTime (r.mono, (size_t) onsets[0], beforeNextKick, rate));
        const auto from = r.mono.begin() + (std::ptrdiff_t) onsets[0];
        firstKicks.emplace_back (from, from + (std::ptrdiff_t) std::min<size_t> ((size_t) (0.1 * rate), (size_t) (r.mono.end() - from)));
        std::printf ("Kick with %s: centroid %.0f Hz, rings %.0f ms\n", name.toRawUTF8(), centroids.back(),
                     lengths.back() * 1000.0);
    }

    // Every kit's kick sounds unlike the others' and unlike the fresh project's: brighter or
    // darker, or ringing longer or shorter, by a margin an ear notices.
    auto differ = [] (double x, double y) { return std::abs (x - y) > 0.15 * std::min (x, y); };
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            EXPECT_TRUE (differ (centroids[a], centroids[b]) || differ (lengths[a], lengths[b]))
                << states[a].first << " and " << states[b].first;

    // Each kit with another kick file, all its settings kept, plays another waveform: what is
    // heard is the kit's own sample, not only its settings.
    for (size_t k = 1; k < 4; ++k)
    {
        const auto& own = firstKicks[k];
        const auto& other = firstKicks[k + 3];
        double ownEnergy = 0.0, difference = 0.0;
        for (size_t i = 0; i < std::min (own.size(), other.size()); ++i)
        {
            ownEnergy += (double) own[i] * own[i];
            difference += ((double) own[i] - other[i]) * ((double) own[i] - other[i]);
        }
        std::printf ("%s: the other kick differs by %.0f%% of the kit's own\n", states[k + 3].first.toRawUTF8(),
                     100.0 * std::sqrt (difference / ownEnergy));
        EXPECT_GT (difference, 0.25 * ownEnergy) << states[k].first << " and " << states[k + 3].first;
    }
}

// Rolled locks and FX lanes reach the engine: the processor's Generate with only the lock and
// FX layers rolls locks and a Tape stop event into a beat; played with FX on and with FX muted,
// it sounds the same until the event and differently where the lane holds it; the rolled locks
// change the sound against the plain beat.
TEST (Vst3Host, RolledLocksAndFxLanesSoundWhereTheLanesHoldThem)
{
    ASSERT_TRUE (installFactorySamples());
    auto roller = std::make_unique<grovik::GrovikAudioProcessor>();
    roller->seedAlgorithms (2024);
    auto& service = roller->getProjectStateService();
    for (int s = 0; s < grovik::numSteps; ++s)
        service.setStepActive (4, s, true, true); // hats on every step
    for (int s = 0; s < grovik::numSteps; s += 4)
        service.setStepActive (0, s, true, true); // kick on the beats
    const auto plain = saveHostState (service);

    // Only row 3 (Tape stop) may take the rolled FX; low levels put a short event at a bar end.
    // Locks at high density and tension.
    for (int row = 0; row < 3; ++row)
        service.setHeld (grovik::keys::heldFxRows, row, 4, true);
    service.getProjectStateTree().setProperty (grovik::keys::padLayers, 6, nullptr); // locks and FX, no notes
    for (const bool tension : { false, true })
    {
        service.setGenerationLevel (1, tension, grovik::levelHigh);
        service.setGenerationLevel (2, tension, grovik::levelLow);
    }
    ASSERT_TRUE (roller->startBeatGeneration());
    ASSERT_EQ (service.getUndoManager().getUndoDescription(), "Generate");
    const auto lanes = service.getFxLanes (0);
    int firstFx = 0;
    while (firstFx < grovik::numSteps && lanes.get (3, firstFx) == 0)
        ++firstFx;
    int eventEnd = firstFx;
    while (eventEnd < grovik::numSteps && lanes.get (3, eventEnd) != 0)
        ++eventEnd;
    ASSERT_GE (firstFx, 16) << "a Tape stop event at a bar end";
    ASSERT_LT (firstFx, grovik::numSteps);
    ASSERT_NE (service.getStepLocks (0), grovik::locks::Lane {});
    const auto rolled = saveHostState (service);
    service.setFxMuted (true);
    const auto muted = saveHostState (service);
    roller.reset();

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

TEST (Vst3Host, AStateSavedAfterAGeneratePlaysTheGeneratedBeat)
{
    ASSERT_TRUE (installFactorySamples());

    // Generate in this process as the editor's button does, every track sending MIDI, and keep
    // the host state the processor saves afterwards.
    grovik::BeatNotes beat;
    std::array<int, 12> trackNotes {};
    juce::MemoryBlock state;
    {
        auto generating = std::make_unique<grovik::GrovikAudioProcessor>();
        auto& project = generating->getProjectStateService();
        project.setPromptGenre (project.getSelectedPromptId(), "Drum'n'Bass");
        for (int t = 0; t < 12; ++t)
        {
            project.setTrackMidiRouting (t, true);
            trackNotes[(size_t) t] = project.getTrackPitch (t);
        }
        ASSERT_TRUE (generating->startBeatGeneration());
        ASSERT_TRUE (waitForGeneration (*generating));
        beat = project.getBeatSlot (0)->events;
        generating->getStateInformation (state);
    }
    ASSERT_FALSE (beat[0].empty());

    const double rate = 48000.0;
    auto hosted = loadPlugin (rate, 1024);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, 1024);
    setState (plugin, state);

    // The whole eight bars (16 s at 120 bpm) and the start of their repeat.
    const auto r = play (plugin, head, rate, { 512, 333, 1024 }, 18.0);
    std::vector<std::pair<juce::int64, int>> noteOns;
    for (const auto& [at, message] : r.midi)
        if (message.isNoteOn())
            noteOns.emplace_back (at, message.getNoteNumber());
    EXPECT_FALSE (noteOns.empty());
    for (const auto& problem : compareNoteOnsWithBeat (noteOns, beat, trackNotes, 0, (juce::int64) (18.0 * rate), 6000))
        ADD_FAILURE() << problem;
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}
// The pitch (Hz, to 2 Hz) whose Hann-windowed DFT magnitude is largest over `count` samples from
// `start`, searched from `low` to `high`.
double strongestPitch (const std::vector<float>& x, size_t start, size_t count, double rate, double low, double high)
{
    const double pi = juce::MathConstants<double>::pi;
    double best = 0.0, bestMagnitude = -1.0;
    for (double hz = low; hz <= high; hz += 2.0)
    {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < count && start + n < x.size(); ++n)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) n / (double) (count - 1));
            const double phase = 2.0 * pi * hz * (double) n / rate;
            re += w * x[start + n] * std::cos (phase);
            im -= w * x[start + n] * std::sin (phase);
        }
        const double magnitude = re * re + im * im;
        if (magnitude > bestMagnitude)
            bestMagnitude = magnitude, best = hz;
    }
    return best;
}

// A kit generated in this process from a sound folder of tuned hits, kept in the host state the
// processor saves, is heard in the hosted plug-in: every kick and snare sounds at the pitch of the
// file the generator picked for its track, not at the other file's.
TEST (Vst3Host, AKitGeneratedFromASoundFolderPlaysThePickedFiles)
{
    ASSERT_TRUE (installFactorySamples());
    const auto folder = juce::File (privateRoot()).getChildFile ("host sound folder");
    folder.deleteRecursively();
    std::map<juce::String, double> pitchOf;
    const std::pair<const char*, double> sounds[] = {
        { "Kicks/Kick Deep.wav", 110.0 }, { "Kicks/Kick Round.wav", 170.0 },
        { "Snares/Snare Low.wav", 900.0 }, { "Snares/Snare High.wav", 1400.0 },
    };
    for (const auto& [name, hz] : sounds)
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (writeWavFile (file, decayingSine (hz)));
        pitchOf[file.getFullPathName()] = hz;
    }

    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 8 });
    wanted.notes[0][2] = everyBar ({ 4, 12 });
    const auto beat = makeHostState (wanted);

    // Two kits, drawn until the kick differs, so the test hears that the pick decides the sound.
    std::vector<std::pair<std::array<double, 2>, juce::MemoryBlock>> kits;
    {
        grovik::GrovikAudioProcessor p;
        p.setStateInformation (beat.getData(), (int) beat.getSize());
        auto& service = p.getKitFolderService();
        service.useFactory = false;
        service.setFolder (folder.getFullPathName());
        grovik::kit::seedThreadRandomForTesting (7);
        for (int attempt = 0; attempt < 40 && kits.size() < 2; ++attempt)
        {
            bool done = false;
            p.generateKit ([&done] (int) { done = true; });
            ASSERT_TRUE (pumpUntil ([&done] { return done; }, "the generated kit"));
            const auto kick = p.getSampleStore().customPath[0], snare = p.getSampleStore().customPath[2];
            ASSERT_EQ (pitchOf.count (kick), 1u) << kick;
            ASSERT_EQ (pitchOf.count (snare), 1u) << snare;
            if (! kits.empty() && kits.front().first[0] == pitchOf[kick])
                continue;
            kits.push_back ({ { pitchOf[kick], pitchOf[snare] }, {} });
            p.getStateInformation (kits.back().second);
        }
    }
    ASSERT_EQ (kits.size(), 2u);

    const double rate = 48000.0;
    for (const auto& [pitches, state] : kits)
    {
        SCOPED_TRACE ("kick " + juce::String (pitches[0]) + " Hz, snare " + juce::String (pitches[1]) + " Hz");
        // Kick, snare, kick, snare: half a second apart at 120 bpm.
        const auto hosted = playStateInHost (state, rate, { 512 }, 1.7);
        ASSERT_TRUE (hosted.error.isEmpty()) << hosted.error;
        const auto& r = hosted.rendered;
        EXPECT_TRUE (r.allFinite);
        const auto onsets = findOnsets (r.mono, rate);
        ASSERT_GE (onsets.size(), 4u);
        for (size_t hit = 0; hit < 4; ++hit)
        {
            const double wantedHz = pitches[hit % 2];
            const double heard = strongestPitch (r.mono, (size_t) onsets[hit], 4096, rate, 60.0, 2000.0);
            EXPECT_NEAR (heard, wantedHz, 0.05 * wantedHz) << "hit " << hit;
            std::printf ("Generated kit, hit %zu: file %.0f Hz, heard %.0f Hz\n", hit, wantedHz, heard);
        }
    }
}
// What the host side hears of the plug-in's sessions: reports that its state changed outside the
// parameters (JUCE's VST3 wrapper sends them as IComponentHandler2::setDirty, which JUCE's
// hosting hands to the instance's listeners, on whichever thread the plug-in reports from).
struct SessionWatch final : juce::AudioProcessorListener
{
    std::atomic<int> modified { 0 };
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++modified;
    }
};

// The pointer as a person moves it, through the window system (xdotool): the plug-in's editor
// takes it in its own window, embedded in the host's.
void pointer (juce::StringArray actions)
{
    actions.insert (0, "xdotool");
    juce::ChildProcess xdotool;
    // No "--sync": with the pointer already there it would wait for a move that never comes.
    // Waited for as long as any condition of the tests: on a busy machine it may start late, and
    // one killed before it acted would leave a press out.
    if (xdotool.start (actions) && ! xdotool.waitForProcessToFinish (brindlex::test::defaultWaitMs))
    {
        ADD_FAILURE() << "xdotool " << actions.joinIntoString (" ") << " did not finish";
        xdotool.kill();
    }
}

// Moves the pointer onto `at` (from the pixel below, so that it moves even when it is there
// already) and runs the message loop until the editor has taken in its arrival. A window the
// window system shows can still miss a press that comes before that: one pressed then goes
// nowhere, and one pressed again later would be a second edit.
bool movePointerOnto (juce::Component& editor, juce::Point<int> at)
{
    pointer ({ "mousemove", juce::String (at.x), juce::String (at.y + 1) });
    pointer ({ "mousemove", juce::String (at.x), juce::String (at.y) });
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    return pumpUntil ([&] { return editor.isMouseOver (true) && mouse.getScreenPosition().roundToInt() == at; },
                      "the editor to see the pointer come to " + at.toString().toStdString());
}

// A DAW shows the plug-in's editor and the user clicks a step in it: the session counts as
// modified (a DAW then asks before quitting without saving). The host's own restore before it
// does not count.
TEST (WindowedVst3Host, AStepClickedInTheEditorMarksTheSessionModified)
{
    ASSERT_TRUE (installHostXErrorHandler());
    auto hosted = loadPlugin (48000.0, 512);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    SessionWatch session;
    plugin.addListener (&session);
    plugin.prepareToPlay (48000.0, 512);
    setState (plugin, makeHostState ({}));
    // What the restore posted has run and did not mark the session.
    drainMessages ("the messages the host's restore posted");
    drainMessages ("what those posted");
    EXPECT_EQ (session.modified.load(), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The kick's first step, at its design position in the editor (the step editor at 20, 78, its
    // rows at 28, 44, the first step 131 into a row, 17 pixels square), scaled to the size the
    // editor opens at (the last size a user chose). Clicked once, when the plug-in's window is
    // shown and has the pointer: a second click would be a second edit.
    const juce::Point<double> design (20 + 28 + 131 + 8, 78 + 44 + 11 * 226 / 12 + 8);
    ASSERT_TRUE (pumpUntil ([&] { return grovik::isShownOnScreen (*editor); }, "the plug-in's window shown"));
    const auto target = editor->getScreenPosition()
                        + juce::Point<int> ((int) (design.x * editor->getWidth() / 1074.0),
                                            (int) (design.y * editor->getHeight() / 563.0));
    ASSERT_TRUE (movePointerOnto (*editor, target));
    pointer ({ "click", "1" });
    const bool heard = pumpUntil ([&] { return session.modified.load() > 0; },
                                  "the host to hear that a clicked step changed the project");
    EXPECT_TRUE (heard);

    editor.reset();
    plugin.removeListener (&session);
    plugin.releaseResources();
}

// A DAW that only hides the plug-in's window when it is closed (the editor lives on): MASTER LOW
// is held in the editor when the host hides its window, and the release goes elsewhere. The
// gesture the host heard begin ends then, once. The hand, still holding the button while the
// window comes back, moves on and lets go: nothing is written. A new press drags again.
TEST (WindowedVst3Host, AKnobHeldWhenTheHostHidesItsWindowEndsItsGestureThere)
{
    ASSERT_TRUE (installHostXErrorHandler());
    auto hosted = loadPlugin (48000.0, 512);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    plugin.prepareToPlay (48000.0, 512);
    GestureCounter gestures { plugin };
    int low = -1;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == "MASTER LOW")
            low = parameter->getParameterIndex();
    ASSERT_GE (low, 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The knob's middle at its design position in the editor (740, 391), scaled to the size the
    // editor opens at, and points above it.
    const auto knobPoint = [&editor] (int up) {
        return editor->getScreenPosition()
               + juce::Point<int> ((int) (740.0 * editor->getWidth() / 1074.0),
                                   (int) (391.0 * editor->getHeight() / 563.0) - up);
    };
    const auto knobAt = [&knobPoint] (int up) {
        const auto at = knobPoint (up);
        return juce::StringArray { "mousemove", juce::String (at.x), juce::String (at.y) };
    };
    // Pressed once the plug-in's window is shown and has the pointer, and held until the host
    // hears the gesture begin, however long that takes: a second press would begin a second
    // gesture. Then moved up with the button held until the host hears a value.
    const auto pressAndTurn = [&] (int pressesBefore) {
        pumpUntil ([&] { return grovik::isShownOnScreen (*editor); }, "the plug-in's window shown");
        pointer (juce::StringArray { "mouseup", "1" });
        movePointerOnto (*editor, knobPoint (0));
        pointer (juce::StringArray { "mousedown", "1" });
        pumpUntil ([&] { return gestures.beginsOf[low] > pressesBefore; }, "the host to hear MASTER LOW's gesture begin");
        const int written = gestures.writesTo[low];
        pointer (knobAt (10));
        pointer (knobAt (20));
        pumpUntil ([&] { return gestures.writesTo[low] > written; }, "the host to hear MASTER LOW turned");
    };

    pressAndTurn (0);
    ASSERT_EQ (gestures.beginsOf[low], 1) << gestures.describe();
    editor->setVisible (false);
    pumpUntil ([&] { return gestures.stillOpen().empty(); }, "the held gesture ended once the host hid its window");
    EXPECT_TRUE (gestures.balanced()) << gestures.describe();
    const int writtenWhenHidden = gestures.writes;

    editor->setVisible (true);
    pumpUntil ([&] { return grovik::isShownOnScreen (*editor); }, "the host's window shown again");
    pointer (knobAt (40));
    pointer (knobAt (60));
    pointer (juce::StringArray { "mouseup", "1" });
    // The next press comes to the editor after those moves and that release: by its gesture's
    // begin they have been taken in.
    pressAndTurn (1);
    ASSERT_EQ (gestures.writesWhenBegun.size(), 2u);
    EXPECT_EQ (gestures.writesWhenBegun.back(), writtenWhenHidden) << "written after the host hid its window";
    pointer (juce::StringArray { "mouseup", "1" });
    pumpUntil ([&] { return gestures.stillOpen().empty(); }, "the second gesture ended at its release");
    EXPECT_TRUE (gestures.balanced()) << gestures.describe();

    editor.reset();
    plugin.releaseResources();
}
} // namespace

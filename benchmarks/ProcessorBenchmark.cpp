// The real processor as a host runs it at 48 kHz in blocks of 128 frames (or the size given), playing a dense beat:
// all twelve tracks, step locks, FX-lane effects and all three send buses busy, through the
// engine, the sequencer and the master bus. Prints:
// Block times are the audio thread's processing (CPU) time.
//   - the first block after prepareToPlay (the engine, the orchestra and the tables are ready
//     before it, so it plays the downbeat);
//   - the steady state: the real-time factor (audio time over processing time) and the worst
//     block after the first, as a share of the block's duration;
//   - a kit change of all twelve tracks, made on another thread while the blocks run: the worst
//     block while it lasts;
//   - every send effect switched in on both slots of all three buses at once while the beat
//     plays: the worst block and the pages the audio thread touched for the first time in the
//     blocks (a restarted effect that clears or maps fresh memory stalls its block); and, as
//     medians over the rounds (what a switch costs, where a loaded machine's random stalls decide
//     the worst of all), each round's worst block, and the worst block of the 50 ms after a change
//     against that of the round's last 50 ms, where nothing switches;
//   - the per-block profile: the median, 99th percentile and worst steady block, and the worst
//     few blocks of the steady section and the kit change with what happened in them (where in
//     the bar, the notes and FX-lane steps sent to the engine, whether a kit change was under way);
// and writes the first 16 seconds of the output as "processor-render.wav" and the send-effect
// switches as "switch-render.wav", for listening and for comparing renders of two builds. Two runs
// give the same samples up to the kit change (printed: where it began), whose loads land in
// whichever blocks the other thread finishes them in.
//
// usage: brindlex_bench_ProcessorBenchmark [seconds of steady play] [output folder] [dry|sends] [host block size]
//        [engine period in frames (default: the processor's choice for the block size)]
//        ("switches" plays as "sends"; it only changes what callgrind counts)
//
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no ...) only the steady blocks'
// processBlock calls are counted: instrumentation starts with the steady section and collection
// is switched on just around each of its processBlock calls (not the benchmark's own timing and
// copying), so the instruction count is a deterministic measure of a steady block's cost,
// unaffected by the machine's load. With "switches" in place of "sends", callgrind counts the
// send-effect switch rounds' processBlock calls instead (what all the switches cost, to compare
// with as many steady blocks). Without the valgrind headers the benchmark builds and runs the
// same, untraced.

#include "BenchSupport.h"
#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/GrovikAudioProcessor.h"
#include "model/ProgramFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define BRINDLEX_START_COUNTING() CALLGRIND_START_INSTRUMENTATION
 #define BRINDLEX_STOP_COUNTING() CALLGRIND_STOP_INSTRUMENTATION
 #define BRINDLEX_TOGGLE_COUNTED() CALLGRIND_TOGGLE_COLLECT
 #define BRINDLEX_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
 #define BRINDLEX_START_COUNTING() do {} while (false)
 #define BRINDLEX_STOP_COUNTING() do {} while (false)
 #define BRINDLEX_TOGGLE_COUNTED() do {} while (false)
 #define BRINDLEX_UNDER_VALGRIND() false
#endif

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
// Host block size: 128 unless the fourth argument gives another.
int blockSize = 128;
constexpr double bpm = 124.0;
double blockSeconds = blockSize / rate;
// The engine's period in frames when given (0: the one the processor chooses for the block size).
int periodFrames = 0;
// Under callgrind: count the send-effect switch rounds rather than the steady blocks.
bool countSwitches = false;

class PlayingHead final : public juce::AudioPlayHead
{
public:
    juce::int64 position = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double) position / rate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }
};

// The dense beat: the same bar eight times over, with a lock on every beat of every track and
// two FX lanes at work in every bar.
juce::MemoryBlock denseBeatState()
{
    auto service = grovik::ProjectStateService::create (nullptr);
    brindlex::bench::addDenseBeatHits (*service);
    for (int bar = 0; bar < 8; ++bar)
    {
        service->setFxLaneSteps (0, 0, { { bar * 16 + 6, 1 }, { bar * 16 + 7, 1 } }, "Repeat");
        service->setFxLaneSteps (0, 2, { { bar * 16 + 13, 2 } }, "Bitrot");
    }
    juce::MemoryBlock block;
    if (auto xml = service->createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

// One timed block of the profile.
struct BlockRecord
{
    double took = 0.0;      // processing time, seconds
    juce::int64 frame = 0;  // the host position at its start
    int notes = 0;          // notes sent to the engine (with those started ahead of the next block)
    int notesAhead = 0;
    int fxSteps = 0;
    bool kitChange = false;
};

void printProfile (std::vector<BlockRecord> records, int steadyBlocks)
{
    if (steadyBlocks <= 0)
        return;
    std::vector<double> steady;
    for (int b = 0; b < steadyBlocks; ++b)
        steady.push_back (records[(size_t) b].took);
    std::sort (steady.begin(), steady.end());
    const auto percent = [] (double seconds) { return seconds / blockSeconds * 100.0; };
    const auto at = [&] (double q) { return steady[std::min (steady.size() - 1, (size_t) (q * (double) steady.size()))]; };
    std::printf ("steady blocks: p50 %.3f ms = %.0f %%, p99 %.3f ms = %.0f %%, max %.3f ms = %.0f %%\n", at (0.5) * 1000.0,
                 percent (at (0.5)), at (0.99) * 1000.0, percent (at (0.99)), steady.back() * 1000.0, percent (steady.back()));

    std::sort (records.begin(), records.end(), [] (const BlockRecord& a, const BlockRecord& b) { return a.took > b.took; });
    const double framesPerStep = rate * 60.0 / bpm / 4.0;
    std::printf ("worst blocks (position as bar.step of the eight-bar beat; notes = sent to the engine, ahead = of those, started for the next block):\n");
    for (size_t k = 0; k < std::min<size_t> (8, records.size()); ++k)
    {
        const auto& r = records[k];
        const auto step = (juce::int64) ((double) r.frame / framesPerStep);
        std::printf ("  %.3f ms = %3.0f %%  at %lld.%02lld (+%.0f frames)  notes %d (ahead %d)  fx steps %d%s\n", r.took * 1000.0,
                     percent (r.took), (long long) (step / 16 % 8) + 1, (long long) (step % 16) + 1,
                     (double) r.frame - (double) step * framesPerStep, r.notes, r.notesAhead, r.fxSteps,
                     r.kitChange ? "  during the kit change" : "");
    }
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

using brindlex::bench::threadCpuSeconds;
using brindlex::bench::threadMinorFaults;

bool writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[2] = { left.data(), right.data() };
    return writer->writeFromFloatArrays (channels, 2, (int) left.size());
}

int run (double steadySeconds, const juce::File& out, bool sends)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! brindlex::bench::installFactorySamples())
    {
        std::fprintf (stderr, "factory samples could not be installed\n");
        return 1;
    }

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    processor->setEnginePeriodFrames (periodFrames);
    const auto beat = denseBeatState();
    processor->setStateInformation (beat.getData(), (int) beat.getSize());
    auto& parameters = processor->getParameters();
    for (size_t t = 0; t < (size_t) grovik::numTracks && sends; ++t)
    {
        parameters.macroB[t]->setValueNotifyingHost (0.3f);
        parameters.macroC[t]->setValueNotifyingHost (0.2f);
        parameters.filter[t]->setValueNotifyingHost (0.25f);
    }
    PlayingHead head;
    processor->setPlayHead (&head);

    const auto prepareStart = Clock::now();
    const auto prepareCpuStart = threadCpuSeconds();
    const auto prepareFaultsStart = threadMinorFaults();
    processor->prepareToPlay (rate, blockSize);
    const double prepareSeconds = secondsSince (prepareStart);
    const double prepareCpuSeconds = threadCpuSeconds() - prepareCpuStart;
    const long prepareFaults = threadMinorFaults() - prepareFaultsStart;
    const auto stages = processor->getLastEngineStartStages();
    const int enginePeriod = processor->getLiveEngine().ksmps;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    std::vector<float> left, right;
    const auto renderFrames = (size_t) (16.0 * rate);
    left.reserve (renderFrames + (size_t) blockSize);
    right.reserve (renderFrames + (size_t) blockSize);
    bool counted = false;
    // The profile: steady blocks first, then those of the kit change (room made here, not while timing).
    std::vector<BlockRecord> records;
    bool recording = false, inKitChange = false;
    records.reserve ((size_t) (steadySeconds / blockSeconds) + (size_t) (60.0 / blockSeconds));
    auto& scheduler = processor->getScheduler();
    // The wall-clock time of the worst block of the kit change too: a block that waits (for the
    // engine's lock while another thread makes a table) costs no processing time.
    double worstWall = 0.0;
    // Minor page faults inside processBlock, summed while counting them is switched on.
    bool countFaults = false;
    long blockFaults = 0;
    auto block = [&]
    {
        midi.clear();
        const int notesBefore = scheduler.notesSent.load(), aheadBefore = scheduler.notesStartedAhead.load(),
                  fxBefore = scheduler.fxStepsSent.load();
        const auto wallStart = Clock::now();
        const auto start = threadCpuSeconds();
        const long faultsBefore = countFaults ? threadMinorFaults() : 0;
        if (counted)
            BRINDLEX_TOGGLE_COUNTED();
        processor->processBlock (buffer, midi);
        if (counted)
            BRINDLEX_TOGGLE_COUNTED();
        const double took = threadCpuSeconds() - start;
        if (countFaults)
            blockFaults += threadMinorFaults() - faultsBefore;
        if (recording && records.size() < records.capacity())
            records.push_back ({ took, head.position, scheduler.notesSent.load() - notesBefore,
                                 scheduler.notesStartedAhead.load() - aheadBefore, scheduler.fxStepsSent.load() - fxBefore,
                                 inKitChange });
        worstWall = std::max (worstWall, secondsSince (wallStart));
        if (left.size() < renderFrames)
            for (int i = 0; i < blockSize; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
        head.position += blockSize;
        return took;
    };

    const double first = block();
    worstWall = 0.0;
    float firstPeak = buffer.getMagnitude (0, 0, blockSize);

    // Steady play: the first two seconds create the voices and delay lines, the rest is timed.
    const auto warmUpBlocks = (int) (2.0 / blockSeconds);
    for (int b = 0; b < warmUpBlocks; ++b)
        block();
    const auto blocks = (int) (steadySeconds / blockSeconds);
    double total = 0.0, worst = 0.0;
    if (! countSwitches)
    {
        BRINDLEX_START_COUNTING();
        counted = true;
    }
    recording = true;
    for (int b = 0; b < blocks; ++b)
    {
        const double took = block();
        total += took;
        worst = std::max (worst, took);
    }
    if (counted)
    {
        counted = false;
        BRINDLEX_STOP_COUNTING();
    }

    // Send-effect switches: each round gives all three buses the next effect in slot A and the
    // one after it in slot B (so every type starts on both slots), then plays half a second,
    // long enough for the fade-out, the restart and the new effects' first writes.
    double worstSwitch = 0.0;
    int switchRounds = 0;
    // Each round's worst block: their median shows what a switch costs where one busy moment of
    // a loaded machine decides the worst of all rounds.
    std::vector<double> roundWorst;
    // Every round's block times, by the block's place in its round: the median over the rounds of
    // each place picks out the blocks a switch itself costs (the fade, the effects' restart) from
    // a loaded machine's random ones.
    std::vector<std::vector<double>> roundTimes;
    std::vector<float> switchLeft, switchRight;
    const bool switchEffects = sends && (countSwitches || ! BRINDLEX_UNDER_VALGRIND());
    const auto linesOfNewEffectsMapped = [&parameters, &engine = processor->getLiveEngine()]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        for (;;)
        {
            bool mapped = true;
            for (int bus = 0; bus < 3; ++bus)
            {
                const auto settings = grovik::sendBusSettings (parameters, bus);
                for (int slot = 0; slot < 2; ++slot)
                    mapped = mapped && (! grovik::sendSlotUsesLines (settings, slot) || engine.sendSlotLinesMapped (2 * bus + slot));
            }
            if (mapped || std::chrono::steady_clock::now() > deadline)
                return mapped;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    };
    if (switchEffects)
    {
        if (countSwitches)
        {
            BRINDLEX_START_COUNTING();
            counted = true;
        }
        const int typesA = parameters.sendEffect[0u]->choices.size();
        const int typesB = parameters.sendSlotEffect[0u]->choices.size();
        countFaults = true;
        for (int round = 0; round <= typesB; ++round, ++switchRounds)
        {
            // Made on another thread, as the editor makes them on the message thread: a slot's
            // first Delay, Tape echo or Reverse has its lines mapped off the audio thread (by the
            // processor's mapping thread here), never in a block.
            std::thread switcher ([&]
            {
                for (size_t bus = 0; bus < 3; ++bus)
                {
                    parameters.sendEffect[bus]->setValueNotifyingHost (parameters.sendEffect[bus]->convertTo0to1 ((float) ((round + 1) % typesA)));
                    parameters.sendSlotEffect[bus]->setValueNotifyingHost (parameters.sendSlotEffect[bus]->convertTo0to1 ((float) ((round + 1) % typesB)));
                }
            });
            switcher.join();
            // The editor's switch returns with the lines mapped; here the round starts once the
            // mapping thread has mapped them, so every switch lands in the round's first block in
            // every run and two runs' renders compare sample by sample.
            if (! linesOfNewEffectsMapped())
                std::printf ("round %d: the send lines were not mapped within 10 s\n", round);
            roundWorst.push_back (0.0);
            roundTimes.emplace_back();
            for (int b = 0; b < (int) (0.5 / blockSeconds); ++b)
            {
                const double took = block();
                worstSwitch = std::max (worstSwitch, took);
                roundWorst.back() = std::max (roundWorst.back(), took);
                roundTimes.back().push_back (took);
                for (int i = 0; i < blockSize; ++i)
                {
                    switchLeft.push_back (buffer.getSample (0, i));
                    switchRight.push_back (buffer.getSample (1, i));
                }
            }
        }
        countFaults = false;
        if (counted)
        {
            counted = false;
            BRINDLEX_STOP_COUNTING();
        }
    }
    // A kit change of every track, on another thread, twice (to the second option and back),
    // while the blocks go on.
    double worstDuringChange = 0.0, changeSeconds = 0.0;
    int changeBlocks = 0;
    const double worstWallBeforeChange = worstWall;
    worstWall = 0.0;
    // Under valgrind the kit change would take many minutes and count nothing: it is left out.
    const bool changeKit = ! BRINDLEX_UNDER_VALGRIND();
    const double kitChangeBegins = (double) head.position / rate;
    inKitChange = true;
    for (int option : { 2, 1 })
    {
        if (! changeKit)
            break;
        std::atomic<bool> done { false };
        const auto changeStart = Clock::now();
        std::thread kit ([&]
        {
            for (int t = 0; t < grovik::numTracks; ++t)
                processor->selectTrackSampleOption (t, option);
            processor->waitForSampleLoads();
            done = true;
        });
        // Until the loads are made and a second more (a load the engine takes later shows there).
        int after = 0;
        while (! done || after < (int) (1.0 / blockSeconds))
        {
            if (done)
                ++after;
            worstDuringChange = std::max (worstDuringChange, block());
            ++changeBlocks;
        }
        kit.join();
        changeSeconds = std::max (changeSeconds, secondsSince (changeStart));
    }
    recording = false;

    while (left.size() < renderFrames)
        block();

    processor->releaseResources();
    processor->setPlayHead (nullptr);

    const double steadyAudio = blocks * blockSeconds;
    std::printf ("host blocks of %d frames at %.0f Hz, engine periods of %d frames\n", blockSize, rate, enginePeriod);
    std::printf ("prepareToPlay: %.1f ms (%.1f ms of processing on its thread, %ld pages touched first)\n",
                 prepareSeconds * 1000.0, prepareCpuSeconds * 1000.0, prepareFaults);
    std::printf ("engine start stages (ms): text %.1f, reset %.1f, compile %.1f, start %.1f, tables %.1f, warm-up %.1f; total %.1f\n",
                 stages.text, stages.reset, stages.compile, stages.start, stages.tables, stages.warmUp,
                 stages.total());
    std::printf ("first block: %.3f ms = %.0f %% of the block's %.3f ms; its peak %.3f\n", first * 1000.0,
                 first / blockSeconds * 100.0, blockSeconds * 1000.0, firstPeak);
    std::printf ("steady: %.1f s of audio (%d blocks) in %.3f s: real-time factor %.1f (%.2f %% of a core); worst block %.3f ms = %.0f %%\n",
                 steadyAudio, blocks, total, steadyAudio / total, total / steadyAudio * 100.0, worst * 1000.0,
                 worst / blockSeconds * 100.0);
    if (changeKit)
    {
        std::printf ("kit change of 12 tracks (twice, %d blocks, loads took up to %.0f ms): worst block %.3f ms = %.0f %%\n",
                     changeBlocks, changeSeconds * 1000.0, worstDuringChange * 1000.0, worstDuringChange / blockSeconds * 100.0);
        std::printf ("  it began %.2f s into the output: the renders of two runs compare sample by sample before that\n",
                     kitChangeBegins);
    }
    else
        std::printf ("kit change left out under valgrind\n");
    if (switchEffects)
    {
        std::printf ("send-effect switches (%d rounds, all three buses at once): worst block %.3f ms = %.0f %%, pages touched first in the blocks %ld\n",
                     switchRounds, worstSwitch * 1000.0, worstSwitch / blockSeconds * 100.0, blockFaults);
        std::sort (roundWorst.begin(), roundWorst.end());
        const double medianRound = roundWorst.empty() ? 0.0 : roundWorst[roundWorst.size() / 2];
        std::printf ("  the median round's worst block %.3f ms = %.0f %%\n", medianRound * 1000.0, medianRound / blockSeconds * 100.0);
        auto medianOf = [] (std::vector<double> v) {
            std::sort (v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        // The worst block of the 50 ms after each change (the control read, the fade, the
        // effects' restart and their first periods) against the worst of as many blocks at the
        // round's end, where nothing switches: medians over the rounds.
        const auto window = (size_t) std::max (1.0, 0.05 / blockSeconds);
        std::vector<double> afterChange, atEnd;
        for (const auto& r : roundTimes)
        {
            const auto n = std::min (window, r.size());
            afterChange.push_back (*std::max_element (r.begin(), r.begin() + (long) n));
            atEnd.push_back (*std::max_element (r.end() - (long) n, r.end()));
        }
        const double switching = medianOf (afterChange), quiet = medianOf (atEnd);
        std::printf ("  the worst block of the 50 ms after a change, median over the rounds %.3f ms = %.0f %%; of the rounds' last 50 ms %.3f ms = %.0f %%\n",
                     switching * 1000.0, switching / blockSeconds * 100.0, quiet * 1000.0, quiet / blockSeconds * 100.0);
    }
    printProfile (records, blocks);
    std::printf ("wall clock (includes waiting for a core on a busy machine): worst block before the change %.3f ms, during it %.3f ms\n",
                 worstWallBeforeChange * 1000.0, worstWall * 1000.0);

    out.createDirectory();
    const auto file = out.getChildFile ("processor-render.wav");
    if (writeWav (file, left, right))
        std::printf ("render written to %s\n", file.getFullPathName().toRawUTF8());
    if (! switchLeft.empty() && writeWav (out.getChildFile ("switch-render.wav"), switchLeft, switchRight))
        std::printf ("switch render written\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 30.0;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 2 ? argv[2] : "processor-benchmark");
    // "dry": no track sends to the buses and no send-effect switches.
    const bool sends = ! (argc > 3 && juce::String (argv[3]) == "dry");
    countSwitches = argc > 3 && juce::String (argv[3]) == "switches";
    if (argc > 4)
    {
        blockSize = juce::jlimit (1, 8192, std::atoi (argv[4]));
        blockSeconds = blockSize / rate;
    }
    if (argc > 5)
        periodFrames = juce::jlimit (1, grovik::CsoundEngine::maxTapPeriod, std::atoi (argv[5]));

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const int result = run (seconds, out, sends);
    root.deleteRecursively();
    return result;
}

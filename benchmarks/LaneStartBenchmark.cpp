// FX-lane effects starting while the real processor plays the dense beat (all twelve tracks, step
// locks, the three send buses busy) as a host runs it at 48 kHz: what each start costs the audio
// thread. Every lane effect type plays in one of three passes (four rows, four types a pass), its
// four presets spread over controls and lengths, one preset a bar, the runs one to twelve steps
// long, with the tempo falling bar by bar from 150 to 40 bpm (Tape stop's line is longest at slow
// tempos). Each pass is a fresh processor, measured from its first block, so the first start of
// each preset on each engine is in the figures.
//
// Prints per pass the first block on its own (it starts the lanes of step 1), then per tempo: the
// worst block (processing time of the audio thread, as a share of
// the block's duration), the worst block without a lane step, and what the audio thread asked of
// the system: pages it touched for the first time (minor faults) and heap calls.
//
// usage: brindlex_bench_LaneStartBenchmark [host block size] [engine period in frames]

#include "BenchSupport.h"
#include "engine/CsoundEngine.h"
#include "engine/GrovikAudioProcessor.h"
#include "model/ProgramFolders.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <sys/resource.h>
#include <vector>

// Heap calls of the threads that switched counting on: the global allocation functions of this
// program forward to the C library and count on such a thread only.
namespace
{
thread_local bool countingHeap = false;
std::atomic<long> heapCalls { 0 };

inline void noteHeapCall() noexcept
{
    if (countingHeap)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteHeapCall();
    return __libc_malloc (size);
}
void* calloc (size_t n, size_t size)
{
    noteHeapCall();
    return __libc_calloc (n, size);
}
void* realloc (void* p, size_t size)
{
    noteHeapCall();
    return __libc_realloc (p, size);
}
void free (void* p)
{
    if (p != nullptr)
        noteHeapCall();
    __libc_free (p);
}
}

void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
#endif

namespace
{
constexpr double rate = 48000.0;
int blockSize = 128;
int periodFrames = 0;

// A host whose tempo changes between blocks: the beat position runs on from where it was.
class TempoHead final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    juce::int64 position = 0;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int frames)
    {
        position += frames;
        ppq += frames / rate * bpm / 60.0;
    }
};

using Preset = std::array<float, grovik::numFxParams>;

// Four presets per type: short and long lengths, both directions and modes, the controls' ends.
std::array<Preset, grovik::numFxPresets> presetsFor (int fxType)
{
    switch (fxType)
    {
        case grovik::fxRepeat:   return { { { 0.125f, 0, 0, 1, 0 }, { 1, 1, 7, 0.5f, 0 }, { 4, 0, -12, 0, -6 }, { 6, 1, 12, 1, 0 } } };
        case grovik::fxTapeStop: return { { { 1, 0, 0, 0, 0 }, { 5, 0.5f, 1, 0, 0 }, { 11, 1, 0, 0, -6 }, { 16, 0.3f, 1, 0, 0 } } };
        case grovik::fxPitch:    return { { { -12, 12, 1, 0, 0 }, { 0, -12, 0.5f, 0, 0 }, { 12, 0, 1, 0, -6 }, { 5, 5, 0.2f, 0, 0 } } };
        case grovik::fxVolume:   return { { { 0, 1, 0, 0.5f, 0 }, { 1, 0, 1, 0.3f, 0 }, { 0, 0.2f, 1, 0, -6 }, { 1, 1, 0, 0.9f, 0 } } };
        case grovik::fxChopper:  return { { { 0.125f, 0.1f, 1, 0, 0 }, { 1, 0.5f, 0.5f, 1, 0 }, { 4, 0.9f, 1, 0.5f, -6 }, { 6, 0.3f, 0, 0, 0 } } };
        case grovik::fxBitrot:   return { { { 2, 16, 0, 1, 0 }, { 16, 2, 1, 0.5f, 0 }, { 8, 8, 0.5f, 1, -6 }, { 4, 12, 0.2f, 0.3f, 0 } } };
        case grovik::fxMouth:    return { { { 0, 4, 0, 1, 0 }, { 4, 0, 1, 0.5f, 0 }, { 2, 2, 0.5f, 1, -6 }, { 1, 3, 0.2f, 0.3f, 0 } } };
        case grovik::fxFilter:   return { { { 0, 0, 1, 0, 0 }, { 1, 1, 0, 1, 0 }, { 0, 0.5f, 0.5f, 1, -6 }, { 1, 0.2f, 0.8f, 0.3f, 0 } } };
        case grovik::fxRingMod:  return { { { 0, 0, 1, 1, 0 }, { 1, 1, 0, 0.5f, 0 }, { 0, 0.5f, 0.5f, 0.3f, -6 }, { 1, 0.2f, 0.8f, 1, 0 } } };
        default: return {};
    }
}

// The dense beat with four rows of the given types: in bar b, row r plays preset (b + r) % 4 + 1
// from step 3r for 1, 3, 6 or 12 steps.
juce::MemoryBlock laneBeatState (const std::array<int, grovik::numFxRows>& types)
{
    auto service = grovik::ProjectStateService::create (nullptr);
    brindlex::bench::addDenseBeatHits (*service);

    // A type sits on one row at most: a row holding a type another row needs moves to a free one first.
    for (int row = 0; row < grovik::numFxRows; ++row)
    {
        service->setFxRowEnabled (row, true);
        const auto rack = service->getFxRack();
        const int type = types[(size_t) row];
        const auto holder = std::find (rack.rowFx.begin(), rack.rowFx.end(), type);
        if (holder != rack.rowFx.end() && holder - rack.rowFx.begin() != row)
            for (int spare = 0; spare < grovik::numFxTypes; ++spare)
                if (std::find (rack.rowFx.begin(), rack.rowFx.end(), spare) == rack.rowFx.end()
                    && std::find (types.begin(), types.end(), spare) == types.end())
                {
                    service->setFxRowEffect ((int) (holder - rack.rowFx.begin()), spare);
                    break;
                }
        service->setFxRowEffect (row, type);
    }
    if (service->getFxRack().rowFx != types)
        std::fprintf (stderr, "the rows did not take their types\n");
    for (int row = 0; row < grovik::numFxRows; ++row)
    {
        const auto presets = presetsFor (types[(size_t) row]);
        for (int preset = 0; preset < grovik::numFxPresets; ++preset)
            for (int param = 0; param < grovik::numFxParams; ++param)
                service->setFxPresetParam (types[(size_t) row], preset, param, presets[(size_t) preset][(size_t) param], false);
        std::vector<grovik::FxStepEdit> edits;
        for (int bar = 0; bar < 8; ++bar)
        {
            static constexpr int runs[] = { 1, 3, 6, 12 };
            const int run = runs[(bar / 2 + row) % 4];
            for (int s = 0; s < run; ++s)
                edits.push_back ({ bar * 16 + 3 * row + s, (std::uint8_t) ((bar + row) % 4 + 1) });
        }
        service->setFxLaneSteps (0, row, edits, "Lanes");
    }
    juce::MemoryBlock block;
    if (auto xml = service->createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

using brindlex::bench::threadCpuSeconds;
using brindlex::bench::threadMinorFaults;

// A block that faulted, used the heap or ran over its time.
struct Notable
{
    double took = 0.0;
    double ppq = 0.0;
    int laneSteps = 0;
    long faults = 0, heap = 0;
};

struct Section
{
    double worst = 0.0, worstWithoutLaneSteps = 0.0;
    long faults = 0, heap = 0, faultBlocks = 0;
    int laneSteps = 0;
};

void runPass (const std::array<int, grovik::numFxRows>& types)
{
    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    processor->setEnginePeriodFrames (periodFrames);
    const auto state = laneBeatState (types);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    auto& parameters = processor->getParameters();
    for (size_t t = 0; t < (size_t) grovik::numTracks; ++t)
    {
        parameters.macroB[t]->setValueNotifyingHost (0.3f);
        parameters.macroC[t]->setValueNotifyingHost (0.2f);
        parameters.filter[t]->setValueNotifyingHost (0.25f);
    }
    TempoHead head;
    processor->setPlayHead (&head);
    const auto prepareStart = threadCpuSeconds();
    processor->prepareToPlay (rate, blockSize);
    const double prepareMs = (threadCpuSeconds() - prepareStart) * 1000.0;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    auto& scheduler = processor->getScheduler();
    const double blockSeconds = blockSize / rate;
    static constexpr double tempos[] = { 150.0, 100.0, 60.0, 40.0 };
    std::array<Section, 4> sections {};
    std::vector<Notable> notable;
    Notable first;
    bool firstBlock = true;
    notable.reserve (64);
    float peak = 0.0f;
    for (size_t s = 0; s < 4; ++s)
    {
        head.bpm = tempos[s];
        auto& section = sections[s];
        // Two bars at each tempo, to the block.
        const auto blocks = (int) (2 * 4 * 60.0 / head.bpm * rate / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            const int fxBefore = scheduler.fxStepsSent.load();
            const long faultsBefore = threadMinorFaults();
            heapCalls = 0;
            const double start = threadCpuSeconds();
            countingHeap = true;
            processor->processBlock (buffer, midi);
            countingHeap = false;
            const double took = threadCpuSeconds() - start;
            const long faults = threadMinorFaults() - faultsBefore;
            const int fx = scheduler.fxStepsSent.load() - fxBefore;
            if (firstBlock)
            {
                // Printed on its own: it also sets up the pass's playback.
                first = { took, head.ppq, fx, faults, heapCalls.load() };
                firstBlock = false;
                head.advance (blockSize);
                continue;
            }
            section.worst = std::max (section.worst, took);
            if (fx == 0)
                section.worstWithoutLaneSteps = std::max (section.worstWithoutLaneSteps, took);
            section.faults += faults;
            section.faultBlocks += faults > 0 ? 1 : 0;
            section.heap += heapCalls.load();
            section.laneSteps += fx;
            if ((faults > 0 || heapCalls.load() > 0 || took > blockSeconds) && notable.size() < notable.capacity())
                notable.push_back ({ took, head.ppq, fx, faults, heapCalls.load() });
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
            head.advance (blockSize);
        }
    }
    processor->releaseResources();
    processor->setPlayHead (nullptr);

    std::printf ("rows:");
    for (int type : types)
        std::printf (" %s,", grovik::fxTypeName (type).toRawUTF8());
    std::printf (" prepareToPlay %.0f ms of processing, peak %.2f\n", prepareMs, peak);
    std::printf ("  first block: %.3f ms = %.0f %%, lane steps %d, page faults %ld, heap calls %ld\n", first.took * 1000.0,
                 first.took / blockSeconds * 100.0, first.laneSteps, first.faults, first.heap);
    for (size_t s = 0; s < 4; ++s)
    {
        const auto& section = sections[s];
        std::printf ("  %3.0f bpm: worst block %.3f ms = %3.0f %% (without lane steps %3.0f %%), lane steps %d, "
                     "page faults %ld in %ld blocks, heap calls %ld\n",
                     tempos[s], section.worst * 1000.0, section.worst / blockSeconds * 100.0,
                     section.worstWithoutLaneSteps / blockSeconds * 100.0, section.laneSteps, section.faults,
                     section.faultBlocks, section.heap);
    }
    std::printf ("  blocks that faulted, used the heap or ran over (bar.step of the eight bars):\n");
    for (const auto& n : notable)
    {
        const auto step = (long) (n.ppq * 4.0);
        std::printf ("    %d.%02ld: %.3f ms = %3.0f %%, lane steps %d, page faults %ld, heap calls %ld\n", (int) (step / 16 % 8) + 1,
                     step % 16 + 1, n.took * 1000.0, n.took / blockSeconds * 100.0, n.laneSteps, n.faults, n.heap);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        blockSize = juce::jlimit (1, 8192, std::atoi (argv[1]));
    if (argc > 2)
        periodFrames = juce::jlimit (1, grovik::CsoundEngine::maxTapPeriod, std::atoi (argv[2]));

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        if (! brindlex::bench::installFactorySamples())
        {
            std::fprintf (stderr, "factory samples could not be installed\n");
            result = 1;
        }
        else
        {
            std::printf ("host blocks of %d frames at %.0f Hz\n", blockSize, rate);
            using namespace grovik;
            runPass ({ fxRepeat, fxTapeStop, fxPitch, fxVolume });
            runPass ({ fxChopper, fxBitrot, fxMouth, fxFilter });
            runPass ({ fxRingMod, fxTapeStop, fxRepeat, fxPitch });
        }
    }
    root.deleteRecursively();
    return result;
}

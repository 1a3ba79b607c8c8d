// How long a send slot's first switch to an effect that keeps its input in the slot's long lines
// (bus 1: Room -> Delay) takes to reach the engine. The real processor plays the dense beat with
// all three send buses busy at 48 kHz, in blocks of 128 paced in real time on a thread of their
// own; the engine's bus-1 channels are read after every block. The switch, with a bus-1 volume
// change in the same block, is made before block 400:
//   - on the audio thread, as a host's automation arrives inside its process call, while the
//     message thread runs its loop (idle), then the slot's second switch to a Delay there;
//   - on the audio thread while the message thread is busy for 500 ms (a DAW's GUI at work),
//     running no message;
//   - on the message thread, as the editor makes it.
// Prints for each round the blocks from the switch's block until the engine had the Delay and
// the volume (0: in the switch's block).
//
// usage: brindlex_bench_SendSwitchBenchmark [rounds]

#include "BenchSupport.h"
#include "engine/CsoundEngine.h"
#include "engine/GrovikAudioProcessor.h"
#include "engine/SendEffects.h"
#include "model/ProgramFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr double bpm = 124.0;
constexpr int switchBlock = 400;
constexpr int blocks = switchBlock + 300;
constexpr int secondSwitchBack = switchBlock + 200;
constexpr int secondSwitch = switchBlock + 250;
constexpr float switchedVolume = -12.0f;

class PlayingHead final : public juce::AudioPlayHead
{
public:
    std::atomic<juce::int64> position { 0 };
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position.load());
        info.setPpqPosition ((double) position.load() / rate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }
};

juce::MemoryBlock denseBeatState()
{
    auto service = grovik::ProjectStateService::create (nullptr);
    brindlex::bench::addDenseBeatHits (*service);
    juce::MemoryBlock block;
    if (auto xml = service->createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

enum class Mode
{
    audioThreadIdleMessageThread,
    audioThreadBusyMessageThread,
    messageThread
};

struct Result
{
    int delayLate = -1;       // blocks from the switch's block to the first that had the Delay
    int volumeLate = -1;      // the same for the volume
    int secondDelayLate = -1; // the slot's second switch to a Delay (audio thread, idle message thread)
};

int firstFrom (const std::vector<double>& values, int from, double wanted)
{
    for (int b = from; b < (int) values.size(); ++b)
        if (values[(size_t) b] == wanted)
            return b - from;
    return -1;
}

Result measure (Mode mode, const juce::MemoryBlock& state)
{
    grovik::GrovikAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& parameters = processor.getParameters();
    for (size_t t = 0; t < (size_t) grovik::numTracks; ++t)
    {
        parameters.macroB[t]->setValueNotifyingHost (0.3f);
        parameters.macroC[t]->setValueNotifyingHost (0.2f);
        parameters.filter[t]->setValueNotifyingHost (0.25f);
    }
    PlayingHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);
    auto& engine = processor.getMutableLiveEngine();
    auto* effect = parameters.sendEffect[0];
    auto* volume = parameters.sendVolume[0];
    const auto toDelay = [effect] { effect->setValueNotifyingHost (effect->convertTo0to1 ((float) grovik::sendEffectDelay)); };
    const auto toRoom = [effect] { effect->setValueNotifyingHost (effect->convertTo0to1 ((float) grovik::sendEffectRoom)); };

    std::vector<double> types ((size_t) blocks), volumes ((size_t) blocks);
    std::atomic<int> played { 0 };
    std::atomic<int> messageSwitchBlock { -1 };
    const bool onAudioThread = mode != Mode::messageThread;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        const auto blockTime = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate));
        auto next = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            if (onAudioThread && b == switchBlock)
            {
                toDelay();
                volume->setValueNotifyingHost (volume->convertTo0to1 (switchedVolume));
            }
            if (onAudioThread && b == secondSwitchBack)
                toRoom();
            if (onAudioThread && b == secondSwitch)
                toDelay();
            midi.clear();
            processor.processBlock (buffer, midi);
            head.position += blockSize;
            types[(size_t) b] = engine.csound.GetControlChannel ("sendtype1");
            volumes[(size_t) b] = engine.csound.GetControlChannel ("sendvol1");
            played.store (b + 1);
            next = std::max (next + blockTime, Clock::now());
            std::this_thread::sleep_until (next);
        }
    });

    auto* messages = juce::MessageManager::getInstance();
    bool busyDone = false;
    while (played.load() < blocks)
    {
        if (mode == Mode::audioThreadBusyMessageThread && ! busyDone && played.load() >= switchBlock - 5)
        {
            // Busy for 500 ms from just before the switch: no message, no timer.
            const auto until = Clock::now() + std::chrono::milliseconds (500);
            volatile double sink = 0.0;
            while (Clock::now() < until)
                sink = sink + 1.0;
            busyDone = true;
        }
        if (mode == Mode::messageThread && messageSwitchBlock.load() < 0 && played.load() >= switchBlock)
        {
            // Between two blocks, as the editor's combo box does it.
            messageSwitchBlock = played.load();
            toDelay();
            volume->setValueNotifyingHost (volume->convertTo0to1 (switchedVolume));
        }
        messages->runDispatchLoopUntil (1);
    }
    audio.join();
    processor.releaseResources();
    processor.setPlayHead (nullptr);

    const int from = mode == Mode::messageThread ? messageSwitchBlock.load() : switchBlock;
    Result result;
    result.delayLate = firstFrom (types, from, (double) grovik::sendEffectDelay);
    result.volumeLate = firstFrom (volumes, from, (double) switchedVolume);
    if (onAudioThread)
        result.secondDelayLate = firstFrom (types, secondSwitch, (double) grovik::sendEffectDelay);
    return result;
}

void print (const char* what, const std::vector<Result>& results, bool second)
{
    std::printf ("%s:\n", what);
    for (const auto& r : results)
    {
        std::printf ("  Delay after %d block(s) (%.1f ms), volume after %d", r.delayLate, r.delayLate * blockSize / rate * 1000.0,
                     r.volumeLate);
        if (second)
            std::printf (", the slot's second switch to a Delay after %d", r.secondDelayLate);
        std::printf ("\n");
    }
}

int run (int rounds)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! brindlex::bench::installFactorySamples())
    {
        std::fprintf (stderr, "factory samples could not be installed\n");
        return 1;
    }
    const auto state = denseBeatState();
    std::vector<Result> idle, busy, message;
    for (int r = 0; r < rounds; ++r)
    {
        idle.push_back (measure (Mode::audioThreadIdleMessageThread, state));
        busy.push_back (measure (Mode::audioThreadBusyMessageThread, state));
        message.push_back (measure (Mode::messageThread, state));
    }
    std::printf ("bus 1 Room -> Delay with a bus-1 volume change, blocks of %d at %.0f Hz paced in real time "
                 "(-1: not within %d blocks)\n", blockSize, rate, blocks - switchBlock);
    print ("on the audio thread, message thread idle", idle, true);
    print ("on the audio thread, message thread busy for 500 ms", busy, false);
    print ("on the message thread", message, false);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const int result = run (rounds);
    root.deleteRecursively();
    return result;
}

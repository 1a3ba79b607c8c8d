// The processor as a host drives it at the edges of real time: the first block after
// prepareToPlay, a release before the next block, host tempi that cannot time a step, host rates
// below the engine's, parameter automation without a message loop, and host state calls from a
// thread of the host's own.

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/SendEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

// The processor's host parameters (its own getParameters gives the named table).
const juce::Array<juce::AudioProcessorParameter*>& hostParameters (juce::AudioProcessor& p)
{
    return p.getParameters();
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

// A kick on every quarter note of pad 0.
juce::MemoryBlock kickOnTheBeatState()
{
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 4, 8, 12 });
    return makeHostState (wanted);
}

// The first block a host asks for plays the downbeat: the engine, the orchestra and every
// table are ready when prepareToPlay returns, whichever comes first, the state or the prepare.
TEST (ProcessorRealTime, TheFirstBlockAfterPrepareToPlayPlaysTheDownbeat)
{
    ASSERT_TRUE (installFactorySamples());
    const auto state = kickOnTheBeatState();
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool stateFirst : { true, false })
        {
            SCOPED_TRACE (juce::String (rate) + (stateFirst ? " Hz, state before prepare" : " Hz, prepare before state"));
            GrovikAudioProcessor p;
            TestPlayHead head;
            head.sampleRate = rate;
            p.setPlayHead (&head);
            if (stateFirst)
                setState (p, state);
            p.prepareToPlay (rate, 512);
            if (! stateFirst)
                setState (p, state);

            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            // The hit starts after the reported latency (63 samples) and within its first period.
            EXPECT_GT (peakOf (buffer), 0.1f);
            p.releaseResources();
            p.setPlayHead (nullptr);
        }
}

// A host that starts its transport after a silent stop (blocks that end inside an engine period)
// hears the downbeat where it comes right after prepareToPlay, at every live period: the
// start is news no earlier block could prepare for, so the silent rest of the period is dropped.
TEST (ProcessorRealTime, ADownbeatAfterASilentStopIsOnItsFrameAtEveryPeriod)
{
    ASSERT_TRUE (installFactorySamples());
    const auto state = kickOnTheBeatState();
    for (const double rate : { 44100.0, 48000.0 })
        for (const int period : { 32, 64, 128 })
        {
            std::vector<juce::int64> firstOnsets;
            for (const bool stoppedFirst : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, periods of " << period << (stoppedFirst ? ", after a stop" : ""));
                GrovikAudioProcessor p;
                p.setEnginePeriodFrames (period);
                TestPlayHead head;
                head.sampleRate = rate;
                p.setPlayHead (&head);
                p.prepareToPlay (rate, 512);
                setState (p, state);
                juce::AudioBuffer<float> buffer (2, 512);
                // 37 stopped blocks of 333 frames leave the engine inside a period at both rates
                // and every period.
                head.playing = ! stoppedFirst;
                for (int b = 0; stoppedFirst && b < 37; ++b)
                {
                    juce::MidiBuffer midi;
                    buffer.setSize (2, 333, false, false, true);
                    p.processBlock (buffer, midi);
                    ASSERT_LT (peakOf (buffer), 1.0e-6f);
                }
                head.playing = true;
                std::vector<float> mono;
                for (int b = 0; b < 8; ++b)
                {
                    juce::MidiBuffer midi;
                    buffer.setSize (2, b % 2 == 0 ? 512 : 333, false, false, true);
                    p.processBlock (buffer, midi);
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
                    head.samplePosition += buffer.getNumSamples();
                }
                const auto onsets = findOnsets (mono, rate);
                ASSERT_FALSE (onsets.empty());
                firstOnsets.push_back (onsets.front());
                p.releaseResources();
                p.setPlayHead (nullptr);
            }
            // Within one engine frame (the resampler keeps its phase across the dropped frames).
            EXPECT_NEAR ((double) firstOnsets[1], (double) firstOnsets[0], std::ceil (rate / 44100.0))
                << rate << " Hz, periods of " << period;
        }
}

// A host may release the plug-in and process again before it prepares it: nothing may switch on
// the engine it released.
TEST (ProcessorRealTime, ABlockAfterReleaseLeavesTheReleasedEngineOff)
{
    ASSERT_TRUE (installFactorySamples());
    GrovikAudioProcessor p;
    setState (p, kickOnTheBeatState());
    TestPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 256);
    p.releaseResources();

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        p.processBlock (buffer, midi);
        head.samplePosition += 256;
    }
    EXPECT_FALSE (p.getLiveEngine().running.load());
    EXPECT_LT (peakOf (buffer), 1.0e-6f);

    // Prepared again, it plays.
    head.samplePosition = 0;
    p.prepareToPlay (48000.0, 256);
    p.processBlock (buffer, midi);
    EXPECT_GT (peakOf (buffer), 0.1f);
    p.releaseResources();
    p.setPlayHead (nullptr);
}

// The processor time the calling thread has used, in seconds: what a block that runs away
// spends, whatever share of a busy machine the test gets.
double processorSecondsOfThisThread()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// A tempo that cannot time a step stops the beat (the block still ends, promptly); any tempo a
// host can really have plays.
TEST (ProcessorRealTime, AHostTempoThatCannotTimeAStepStopsTheBeatInsteadOfRunningAway)
{
    ASSERT_TRUE (installFactorySamples());
    struct Case
    {
        double bpm;
        bool plays;
    };
    const Case cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
        { -std::numeric_limits<double>::infinity(), false },
        { 0.0, false },
        { -120.0, false },
        { 1.0e-9, false },
        { 999.0, true },
        { 120.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("host tempo " + juce::String (c.bpm));
        GrovikAudioProcessor p;
        setState (p, kickOnTheBeatState());
        TestPlayHead head;
        head.bpm = c.bpm;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        bool finite = true;
        const double started = processorSecondsOfThisThread();
        for (int block = 0; block < 94; ++block) // one second
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            peak = std::max (peak, peakOf (buffer));
            for (int i = 0; i < 512; ++i)
                finite = finite && std::isfinite (buffer.getSample (0, i));
            // Not the tempo's own ppq: a host with a broken tempo still counts its samples.
            head.samplePosition += 512;
        }
        const double seconds = processorSecondsOfThisThread() - started;
        EXPECT_TRUE (finite);
        EXPECT_LT (seconds, 20.0);
        if (c.plays)
            EXPECT_GT (peak, 0.1f);
        else
            EXPECT_LT (peak, 1.0e-6f);
        EXPECT_EQ (p.transportPlaying.load(), c.plays);
        p.releaseResources();
        p.setPlayHead (nullptr);
    }
}

// A host whose tempo drops out (not a number) for stretches while its position runs on: the
// beat plays on at the tempo the host had, and the hit on which the tempo comes back plays on its
// beat like every other, whether the change falls on a block's first sample or inside a block.
// Half-second stretches at 120 bpm, so every change lies on a quarter-note kick.
TEST (ProcessorRealTime, AHostTempoThatDropsOutForAWhileKeepsEveryHitOnItsBeat)
{
    ASSERT_TRUE (installFactorySamples());
    class FlickeringTempoHead final : public juce::AudioPlayHead
    {
    public:
        double sampleRate = 48000.0;
        juce::int64 samplePosition = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            const bool valid = (samplePosition / (juce::int64) (0.5 * sampleRate)) % 2 == 0;
            info.setBpm (valid ? 120.0 : std::numeric_limits<double>::quiet_NaN());
            info.setTimeInSamples (samplePosition);
            info.setPpqPosition ((double) samplePosition / sampleRate * 2.0);
            info.setIsPlaying (true);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }
    };
    for (const int blockSize : { 480, 512 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        const double rate = 48000.0;
        GrovikAudioProcessor p;
        setState (p, kickOnTheBeatState());
        FlickeringTempoHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, blockSize);

        std::vector<float> mono;
        juce::AudioBuffer<float> buffer (2, blockSize);
        while (mono.size() < (size_t) (4.2 * rate))
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
            head.samplePosition += blockSize;
        }
        std::vector<double> beats;
        for (auto at : findOnsets (mono, rate))
            beats.push_back ((double) (at - p.getLatencySamples()) / rate / 0.5);
        ASSERT_EQ (beats.size(), 9u) << ::testing::PrintToString (beats);
        for (size_t i = 0; i < beats.size(); ++i)
            EXPECT_NEAR (beats[i], (double) i, 0.003) << i;
        p.releaseResources();
        p.setPlayHead (nullptr);
    }
}

// Live notes start on their own frame inside the engine's period, not on the period's first
// frame after it: at the engine's rate, with host blocks whose periods all start inside them,
// kicks a beat apart at a tempo that puts them on every offset within a period start exactly the
// samples apart their beats are, to a frame. (The first kick rings into the second: from the
// second on, every kick follows the same ring, so each is found the same way.)
TEST (ProcessorRealTime, LiveNotesStartOnTheirOwnFrameInsideThePeriod)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 4, 8, 12 });
    const auto state = makeHostState (wanted);
    const double bpm = 123.0;
    // Above 44.1 kHz the engine's frames are resampled to the host's, and a host block that is
    // not a whole number of engine periods ends inside one (its notes are started ahead).
    struct Case
    {
        juce::int64 rate;
        int blockSize;
    };
    for (const auto c : { Case { 44100, 128 }, Case { 44100, 1024 }, Case { 48000, 128 }, Case { 48000, 333 },
                          Case { 96000, 128 }, Case { 96000, 333 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.blockSize);
        const double rate = (double) c.rate;
        GrovikAudioProcessor p;
        setState (p, state);
        TestPlayHead head;
        head.sampleRate = rate;
        head.bpm = bpm;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, c.blockSize);

        std::vector<float> mono;
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        while (mono.size() < (size_t) (5.5 * rate))
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int i = 0; i < c.blockSize; ++i)
                mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
            head.samplePosition += c.blockSize;
        }
        p.releaseResources();
        p.setPlayHead (nullptr);

        // The first sample whose position reaches each beat (a beat is 60 / 123 s).
        std::vector<juce::int64> beats;
        for (juce::int64 beat = 0; beat < 11; ++beat)
            beats.push_back ((beat * 60 * c.rate + 122) / 123);
        const auto onsets = findOnsets (mono, rate);
        ASSERT_GE (onsets.size(), beats.size());
        // Every kick as far from its beat as the others, within one engine frame.
        const double engineFrame = std::ceil (rate / 44100.0);
        std::set<juce::int64> offsets;
        for (size_t i = 2; i < beats.size(); ++i)
        {
            EXPECT_NEAR ((double) (onsets[i] - beats[i]), (double) (onsets[1] - beats[1]), engineFrame) << "kick " << i;
            offsets.insert (beats[i] * 44100 / c.rate % 32);
        }
        EXPECT_GE (offsets.size(), 6u); // the kicks fall on many frames of their periods
    }
}

// Below the engine's 44.1 kHz one host sample spans more than one engine frame: the output
// follows the engine instead of holding one value.
TEST (ProcessorRealTime, HostRatesBelowTheEnginesPlayTheBeatOnItsGrid)
{
    ASSERT_TRUE (installFactorySamples());
    for (const double rate : { 22050.0, 32000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        GrovikAudioProcessor p;
        setState (p, kickOnTheBeatState());
        TestPlayHead head;
        head.sampleRate = rate;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, 256);

        std::vector<float> mono;
        juce::AudioBuffer<float> buffer (2, 256);
        while (mono.size() < (size_t) (2.0 * rate))
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
            head.samplePosition += 256;
        }
        // Quarter notes at 120 bpm: a hit every half second, each one on its beat.
        std::vector<double> beats;
        for (auto at : findOnsets (mono, rate))
            beats.push_back ((double) (at - p.getLatencySamples()) / rate / 0.5);
        ASSERT_GE (beats.size(), 4u) << ::testing::PrintToString (beats);
        for (size_t i = 0; i < beats.size(); ++i)
            EXPECT_NEAR (beats[i], (double) i, 0.01);
        p.releaseResources();
        p.setPlayHead (nullptr);
    }
}

// An offline bounce runs no message loop: automation the host writes before a block reaches the
// engine in that block. The plug-in's wrapper sets a parameter the host automates through its
// notifying setter, as the editor does. Each change comes after a run of quiet blocks (which
// send nothing), between host blocks of a few frames to a whole period, and for a track's, a
// send bus's and an LFO's channel; a value set back to an earlier one arrives too.
TEST (ProcessorRealTime, ParameterChangesReachTheEngineInTheBlockAfterThem)
{
    GrovikAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto& parameters = p.getParameters();
    auto& csound = p.getMutableLiveEngine().csound;
    struct Case
    {
        juce::RangedAudioParameter* parameter;
        const char* channel;
        float plain;
    };
    const Case cases[] = {
        { parameters.volume[2], "volume3", -18.0f },
        { parameters.pan[0], "pan1", 0.5f },
        { parameters.decay[11], "decay12", 0.25f },
        { parameters.sendVolume[1], "sendvol2", -12.0f },
        { parameters.lfoDepth[4], "lfoDepth5", 0.75f },
        { parameters.volume[2], "volume3", 0.0f },
    };
    for (const int blockSize : { 1, 7, 32, 256 })
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.channel << " in blocks of " << blockSize);
            for (int b = 0; b < 5; ++b)
                p.processBlock (buffer, midi);
            const float before = (float) csound.GetControlChannel (c.channel);
            // Away from the value first (so each block size sees a change), then to it.
            const float away = c.parameter->convertFrom0to1 (c.parameter->convertTo0to1 (c.plain) < 0.5f ? 0.9f : 0.1f);
            c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (away));
            p.processBlock (buffer, midi);
            EXPECT_NEAR (csound.GetControlChannel (c.channel), away, 0.01);
            EXPECT_NE (before, away);
            c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (c.plain));
            p.processBlock (buffer, midi);
            EXPECT_NEAR (csound.GetControlChannel (c.channel), c.plain, 0.01);
        }
    }
    p.releaseResources();
}

// The share of a block's whole pages that are in memory (-1 when it cannot be told).
double residentShare (const double* values, int count)
{
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto begin = (reinterpret_cast<std::uintptr_t> (values) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t> (values + count) & ~(page - 1);
    if (values == nullptr || end <= begin)
        return -1.0;
    std::vector<unsigned char> pages ((end - begin) / page);
    if (::mincore (reinterpret_cast<void*> (begin), end - begin, pages.data()) != 0)
        return -1.0;
    const auto resident = std::count_if (pages.begin(), pages.end(), [] (unsigned char p) { return (p & 1) != 0; });
    return (double) resident / (double) pages.size();
}

// The lesser resident share of a send slot's two lines.
double slotLinesResident (grovik::CsoundEngine& engine, int slot)
{
    const auto lines = engine.sendSlotLines (slot);
    return std::min (residentShare (lines[0].values, lines[0].count), residentShare (lines[1].values, lines[1].count));
}

// Seconds of a send slot's input are kept in two long lines, which only a Delay, a Tape echo or a
// Reverse writes and reads. A prepared instance holds in memory the lines of the slots whose
// effects use them, and a slot whose effect changes to one of those has its lines in memory
// when the change returns: the audio thread then never maps a page of them, and the slots that
// never hold such an effect cost no memory.
TEST (ProcessorRealTime, OnlyTheSendSlotsWhoseEffectsKeepTheirInputHoldTheirLinesInMemory)
{
    GrovikAudioProcessor p;
    auto& parameters = p.getParameters();
    // Bus 1 starts with a Room, bus 2 with a Reverb, bus 3 with a Delay; no slot B.
    ASSERT_EQ (parameters.sendEffect[2]->getIndex(), (int) grovik::sendEffectDelay);
    p.prepareToPlay (48000.0, 128);
    auto& engine = p.getMutableLiveEngine();
    for (int slot = 0; slot < grovik::CsoundEngine::sendSlots; ++slot)
    {
        SCOPED_TRACE (testing::Message() << "send slot " << slot);
        const auto lines = engine.sendSlotLines (slot);
        ASSERT_NE (lines[0].values, nullptr);
        ASSERT_NE (lines[1].values, nullptr);
        ASSERT_GT (lines[0].count, 100000);
        const bool delay = slot == 4;
        EXPECT_EQ (engine.sendSlotLinesMapped (slot), delay);
        if (delay)
            EXPECT_GT (slotLinesResident (engine, slot), 0.99);
        else
            EXPECT_LT (slotLinesResident (engine, slot), 0.05) << "the effects' start touches a few pages, no more";
    }

    // Slot B of bus 1 takes a Reverse (choice 0 is off), slot A of bus 2 a Tape echo.
    parameters.sendSlotEffect[0]->setValueNotifyingHost (parameters.sendSlotEffect[0]->convertTo0to1 ((float) grovik::sendEffectReverse + 1));
    parameters.sendEffect[1]->setValueNotifyingHost (parameters.sendEffect[1]->convertTo0to1 ((float) grovik::sendEffectTapeEcho));
    for (const int slot : { 1, 2 })
    {
        EXPECT_TRUE (engine.sendSlotLinesMapped (slot)) << "slot " << slot;
        EXPECT_GT (slotLinesResident (engine, slot), 0.99) << "slot " << slot;
    }
    EXPECT_LT (slotLinesResident (engine, 0), 0.05) << "a Room never needs its slot's lines";

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (engine.csound.GetControlChannel ("sendtypeb1"), grovik::sendEffectReverse + 1.0);
    EXPECT_EQ (engine.csound.GetControlChannel ("sendtype2"), (double) grovik::sendEffectTapeEcho);
    p.releaseResources();
}

// The real processor playing a kick that feeds all three send buses, prepared at 48 kHz for
// blocks of 128, whose blocks run on a thread of their own as a host's do.
class SendSwitchRig
{
public:
    static constexpr int blockSize = 128;

    // `before` runs on the message thread before the prepare (effects the start maps for).
    explicit SendSwitchRig (const std::function<void (grovik::ProcessorParameters&)>& before = {})
    {
        setState (processor, kickOnTheBeatState());
        auto& parameters = processor.getParameters();
        parameters.macroB[0]->setValueNotifyingHost (0.5f);
        parameters.macroC[0]->setValueNotifyingHost (0.5f);
        parameters.filter[0]->setValueNotifyingHost (0.5f);
        if (before)
            before (parameters);
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, blockSize);
    }

    ~SendSwitchRig()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    // Plays blocks on a thread of their own, each at least a block's time after the one before,
    // until `play` (block index), called on that thread after each block, returns false. Before
    // each block that thread calls `beforeBlock` (block index). Meanwhile this thread, the
    // message thread, runs its loop, or with `messageThreadBlocked` waits for the audio thread
    // and runs no message and no timer.
    void playOnAudioThread (bool messageThreadBlocked, const std::function<void (int)>& beforeBlock,
                            const std::function<bool (int)>& play)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&]
        {
            const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                std::chrono::duration<double> (blockSize / 48000.0));
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            for (int b = 0;; ++b)
            {
                beforeBlock (b);
                midi.clear();
                processor.processBlock (buffer, midi);
                head.samplePosition += blockSize;
                if (! play (b))
                    break;
                next = std::max (next + blockTime, std::chrono::steady_clock::now());
                std::this_thread::sleep_until (next);
            }
            done = true;
        });
        if (! messageThreadBlocked)
            pumpUntil ([&done] { return done.load(); }, "the audio thread's blocks");
        audio.join();
    }

    GrovikAudioProcessor processor;
    TestPlayHead head;
};

// A host hands the plug-in its automation inside its process call, on the thread that runs the
// block, while a DAW's message thread may be busy for long stretches. A send slot's first switch
// to a Delay, a Tape echo or a Reverse needs the slot's long lines in memory, which the audio
// thread never maps: the processor's mapping thread, woken by the change, maps them at once,
// whether the message thread runs its loop or is blocked. The switch reaches the engine in the
// first block that starts after that, never before: here the host's next block comes once the
// lines are mapped (how long that takes in real time, a block or two of 128 frames, is the
// send-switch benchmark's measure; a test paced by the clock would fail on a loaded machine),
// so the switch plays in the next block at the latest. Only that slot waits: the bus's volume and low cut and
// its other slot's control, changed in the same block, reach the engine with that block. Offline,
// where the host waits for every block, the switch plays in the next block.
TEST (ProcessorRealTime, ASwitchTheHostMakesOnTheAudioThreadReachesTheEngineWithinTwoBlocks)
{
    ASSERT_TRUE (installFactorySamples());
    struct Case
    {
        const char* what;
        bool messageThreadBlocked;
        int bus;
        bool slotB;
        int effect;
    };
    // Bus 1 starts with a Room, bus 2 with a Reverb, bus 3 with a Delay (its lines mapped at the
    // start); no slot B. The third case switches slot A of a bus whose slot B holds a Reverse.
    const Case cases[] = {
        { "bus 1's slot A to a Delay, the message thread blocked", true, 0, false, grovik::sendEffectDelay },
        { "bus 2's slot B to a Reverse, the message thread running its loop", false, 1, true, grovik::sendEffectReverse },
        { "bus 2's slot A to a Tape echo, the message thread blocked", true, 1, false, grovik::sendEffectTapeEcho },
    };
    constexpr int switchBlock = 100;
    // Blocks played after the switch's.
    constexpr int blocksAfter = 15;
    // How long the next block waits for the lines to be mapped at most: as long as any condition
    // of the tests, since the mapping thread may get a small share of a busy machine. Only a
    // mapping that never comes meets it.
    constexpr double deadlineMs = defaultWaitMs;
    using BusValues = std::array<double, grovik::channelsPerSendBus>;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto n = (size_t) c.bus;
        const int slot = 2 * c.bus + (c.slotB ? 1 : 0);
        const size_t typeChannel = c.slotB ? 3 : 0;
        const double wantedType = c.slotB ? c.effect + 1.0 : (double) c.effect;

        // One attempt on a freshly prepared processor: the blocks from the switch's until the
        // engine had the effect (-1: not within the deadline).
        const auto attempt = [&]
        {
            SendSwitchRig rig ([&c] (grovik::ProcessorParameters& parameters)
            {
                if (c.bus == 1 && ! c.slotB)
                    parameters.sendSlotEffect[1]->setValueNotifyingHost (
                        parameters.sendSlotEffect[1]->convertTo0to1 ((float) grovik::sendEffectReverse + 1));
            });
            auto& parameters = rig.processor.getParameters();
            auto& engine = rig.processor.getMutableLiveEngine();
            EXPECT_FALSE (engine.sendSlotLinesMapped (slot));
            const float volume = -12.0f;
            const float lowCut = 0.3f;
            const float otherSlotA = 0.8f;

            std::vector<BusValues> read;
            std::vector<char> mappedBefore, mappedAfter;
            read.reserve (4096);
            mappedBefore.reserve (4096);
            mappedAfter.reserve (4096);
            int reached = -1;
            rig.playOnAudioThread (c.messageThreadBlocked,
                [&] (int b)
                {
                    if (b == switchBlock + 1)
                    {
                        const auto waitFrom = juce::Time::getMillisecondCounterHiRes();
                        while (! engine.sendSlotLinesMapped (slot) && juce::Time::getMillisecondCounterHiRes() - waitFrom < deadlineMs)
                            std::this_thread::sleep_for (std::chrono::microseconds (200));
                    }
                    mappedBefore.push_back (engine.sendSlotLinesMapped (slot) ? 1 : 0);
                    if (b != switchBlock)
                        return;
                    // As a host's automation arrives: in the block's own call, before the block.
                    if (c.slotB)
                    {
                        parameters.sendSlotEffect[n]->setValueNotifyingHost (parameters.sendSlotEffect[n]->convertTo0to1 ((float) c.effect + 1));
                        parameters.sendA[n]->setValueNotifyingHost (otherSlotA);
                    }
                    else
                    {
                        parameters.sendEffect[n]->setValueNotifyingHost (parameters.sendEffect[n]->convertTo0to1 ((float) c.effect));
                        parameters.sendSlotA[n]->setValueNotifyingHost (otherSlotA);
                    }
                    parameters.sendVolume[n]->setValueNotifyingHost (parameters.sendVolume[n]->convertTo0to1 (volume));
                    parameters.sendLowCut[n]->setValueNotifyingHost (lowCut);
                },
                [&] (int b)
                {
                    BusValues values {};
                    for (size_t i = 0; i < values.size(); ++i)
                        values[i] = engine.csound.GetControlChannel (grovik::sendBusChannelNames[n * grovik::channelsPerSendBus + i]);
                    read.push_back (values);
                    mappedAfter.push_back (engine.sendSlotLinesMapped (slot) ? 1 : 0);
                    if (reached < 0 && b >= switchBlock && values[typeChannel] == wantedType)
                        reached = b;
                    return b < switchBlock + blocksAfter;
                });

            // The switch waits for its lines only: it reaches the engine with the first block that
            // starts after they are mapped, and never before.
            const auto wanted = grovik::sendBusChannelValues (grovik::sendBusSettings (parameters, c.bus));
            EXPECT_EQ (wanted[typeChannel], wantedType);
            for (size_t b = (size_t) switchBlock; b < read.size(); ++b)
            {
                const bool shown = read[b][typeChannel] == wantedType;
                if (shown)
                {
                    EXPECT_TRUE (mappedAfter[b]) << "block " << b << " played the effect before its lines were mapped";
                }
                if (mappedBefore[b])
                {
                    EXPECT_TRUE (shown) << "block " << b << " started with the lines mapped but kept the old effect";
                }
            }
            // Everything of the bus but the switched slot's type and controls, in the switch's block.
            const size_t heldFrom = c.slotB ? 3 : 0, heldTo = c.slotB ? 7 : 3;
            EXPECT_NEAR (read[(size_t) switchBlock][9], volume, 0.01) << "the bus's volume";
            for (size_t i = 0; i < wanted.size(); ++i)
            {
                if (i < heldFrom || i >= heldTo)
                {
                    EXPECT_NEAR (read[(size_t) switchBlock][i], wanted[i], 1e-6)
                        << grovik::sendBusChannelNames[n * grovik::channelsPerSendBus + i] << " in the switch's block";
                }
            }
            if (reached >= 0)
            {
                EXPECT_GT (slotLinesResident (engine, slot), 0.99);
                for (size_t i = 0; i < wanted.size(); ++i)
                    EXPECT_NEAR (read.back()[i], wanted[i], 1e-6) << grovik::sendBusChannelNames[n * grovik::channelsPerSendBus + i];
            }
            return reached < 0 ? -1 : reached - switchBlock;
        };

        // The switch's own block when the mapping thread was quicker than the rest of the host's
        // call, else the next.
        const int late = attempt();
        EXPECT_TRUE (late == 0 || late == 1) << "blocks until the switch reached the engine: " << late
                                             << " (-1: never, its lines were not mapped)";
    }

    // Offline, the same kind of change plays in the next block, mapped or not.
    SendSwitchRig rig;
    auto& parameters = rig.processor.getParameters();
    auto& engine = rig.processor.getMutableLiveEngine();
    rig.processor.setNonRealtime (true);
    ASSERT_FALSE (engine.sendSlotLinesMapped (5));
    double offlineType = 0.0;
    rig.playOnAudioThread (false,
        [&] (int b)
        {
            if (b == 1)
                parameters.sendSlotEffect[2]->setValueNotifyingHost (parameters.sendSlotEffect[2]->convertTo0to1 ((float) grovik::sendEffectDelay + 1));
        },
        [&] (int b)
        {
            offlineType = engine.csound.GetControlChannel ("sendtypeb3");
            return b < 1;
        });
    EXPECT_EQ (offlineType, grovik::sendEffectDelay + 1.0);
    waitUntil ([&engine] { return engine.sendSlotLinesMapped (5); }, "the offline Delay's lines to be mapped");
}

// A Linux host calls the state functions from its own thread while the plug-in's message loop
// runs on another: when the call returns, everything is restored, and a block rendered at once
// plays the restored settings.
TEST (ProcessorRealTime, AHostStateSetFromTheHostsThreadIsCompleteWhenTheCallReturns)
{
    BeatSpec wanted;
    wanted.notes[5][3] = { 2, 3 };
    GrovikAudioProcessor source;
    setState (source, makeHostState (wanted));
    source.getProjectStateService().setSelectedBeatSlot (5);
    auto& sourceParameters = source.getParameters();
    sourceParameters.volume[2]->setValueNotifyingHost (sourceParameters.volume[2]->convertTo0to1 (-9.0f));
    sourceParameters.pan[7]->setValueNotifyingHost (sourceParameters.pan[7]->convertTo0to1 (-0.5f));
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // What the state restores to, restored here on the message thread.
    GrovikAudioProcessor reference;
    setState (reference, state);
    std::vector<float> expected;
    for (auto* parameter : hostParameters (reference))
        expected.push_back (parameter->getValue());
    const auto expectedVolume = reference.getParameters().volume[2]->get();

    GrovikAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    // Everything the restore announces is announced before the host's call returns: a beat
    // announcement arriving later would rebuild the playing pad's snapshot while the host already
    // plays, and cut its sounding MIDI notes short.
    struct Announcements : grovik::ProjectStateService::Listener
    {
        std::atomic<int> count { 0 };
        void onDidRestoreProjectState() override { ++count; }
        void onDidChangeBeat (int) override { ++count; }
        void onDidChangeTrackEvents (int, int) override { ++count; }
        void onDidChangeFx (int) override { ++count; }
        void onDidChangeStepLocks (int) override { ++count; }
        void onDidChangePadNames() override { ++count; }
        void onDidChangeSwing() override { ++count; }
        void onDidChangePresetName() override { ++count; }
    } announcements;
    p.getProjectStateService().addListener (&announcements);
    int announcedByReturn = -1;

    std::vector<float> restored;
    float restoredPad = 0.0f;
    double volumeInEngine = 0.0;
    std::atomic<bool> done { false };
    juce::MemoryBlock savedAgain;
    std::thread host ([&]
    {
        setState (p, state);
        announcedByReturn = announcements.count.load();
        for (auto* parameter : hostParameters (p))
            restored.push_back (parameter->getValue());
        restoredPad = p.getParameters().pad->get();
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        volumeInEngine = p.getMutableLiveEngine().csound.GetControlChannel ("volume3");
        p.getStateInformation (savedAgain);
        done = true;
    });
    pumpUntil ([&done] { return done.load(); }, "the host thread's restore, block and save");
    host.join();
    drainMessages ("what the restore posted");
    p.getProjectStateService().removeListener (&announcements);

    EXPECT_GT (announcedByReturn, 0);
    EXPECT_EQ (announcements.count.load(), announcedByReturn);
    EXPECT_EQ (restored, expected);
    EXPECT_EQ (restoredPad, 6.0f); // pad 5, counted from 1
    EXPECT_NEAR (volumeInEngine, expectedVolume, 0.01);
    ASSERT_NE (p.getProjectStateService().getBeatSlot (5), nullptr);
    EXPECT_EQ (p.getProjectStateService().getBeatSlot (5)->events[3].size(), 2u);

    // The save made on the host's thread holds the same project.
    GrovikAudioProcessor q;
    setState (q, savedAgain);
    ASSERT_NE (q.getProjectStateService().getBeatSlot (5), nullptr);
    EXPECT_EQ (q.getProjectStateService().getBeatSlot (5)->events[3].size(), 2u);
    p.releaseResources();
}
} // namespace

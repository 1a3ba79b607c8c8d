// How fast the orchestra answers, measured in frames of output, at each engine period the live
// engine can run with (32, 64 or 128 frames): a control change reaching a voice or a send bus, an
// LFO taken onto a track and its rate, a choke's fade and an FX-lane effect's crossfade must take
// the same time in milliseconds whatever the period, give or take one period.
#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace grovik;

constexpr double controlTestRate = 44100.0;

// A tone at a quarter of the sample rate (0, 0.5, 0, -0.5, ...): any two neighbouring output
// frames hold one peak, so the larger of them is the voice's gain at that frame.
juce::File quarterToneWav (int frames)
{
    juce::AudioBuffer<float> quarter (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const float v = (i % 4 == 1) ? 0.5f : (i % 4 == 3 ? -0.5f : 0.0f);
        quarter.setSample (0, i, v);
        quarter.setSample (1, i, v);
    }
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile ("rates-quarter.wav");
    return brindlex::test::writeWavFile (file, quarter) ? file : juce::File();
}

// The live engine at one period, with its output kept frame by frame.
class EngineAtPeriod
{
public:
    explicit EngineAtPeriod (int periodFrames) : period (periodFrames)
    {
        const auto result = startLiveEngine (engine, buildLiveCsd (period), controlTestRate, period);
        EXPECT_TRUE (result.ok) << result.error;
        EXPECT_EQ (engine.ksmps, period);
        engine.running = true;
        set ("tempo", 120.0);
        set ("lfoLive", 0.0); // LFOs on the engine's own clock
    }

    void set (const std::string& name, double value) { engine.setControlChannel (name.c_str(), value); }

    int now() const { return (int) left.size(); }

    // Whole periods covering at least `frames`.
    void perform (int frames)
    {
        for (int done = 0; done < frames; done += period)
        {
            engine.performStep();
            ++periods;
            const double* spout = engine.csound.GetSpout();
            for (int i = 0; i < period; ++i)
            {
                left.push_back (spout[2 * i]);
                right.push_back (spout[2 * i + 1]);
            }
        }
    }
    void performSeconds (double seconds) { perform ((int) std::ceil (seconds * controlTestRate)); }
    // On to the next period whose count, modulo four, is `phase`: changes made at each of four
    // such phases meet every phase of controls read every fourth period, or every second.
    void alignTo (int phase)
    {
        while (periods % 4 != phase)
            perform (1);
    }

    // The gain of the quarter tone around frame i.
    double level (int i) const { return std::max (std::abs (left[(size_t) i]), std::abs (left[(size_t) i + 1])); }
    double levelBefore (int frame) const
    {
        double sum = 0.0;
        for (int i = frame - 64; i < frame; ++i)
            sum += level (i);
        return sum / 64.0;
    }
    // Frames from `from` to the first frame whose level has crossed `threshold` (falling), or -1.
    int fallsBelow (int from, double threshold) const
    {
        for (int i = from; i + 1 < now(); ++i)
            if (level (i) < threshold)
                return i - from;
        return -1;
    }

    int loadQuarterTone (int track)
    {
        const int frames = 44100;
        const auto file = quarterToneWav (frames);
        const int table = sampleTableNumber (track, 0);
        ScoreLine line;
        EXPECT_TRUE (buildTableLoadLine (table, file.getFullPathName(), line));
        EXPECT_TRUE (engine.queueScoreLine (line));
        engine.performStep();
        engine.sampleFrames[(size_t) track][0] = frames;
        return table;
    }

    // A looping, steady note on track 1 at the centre at `volumeDb`, settled.
    void steadyNote (int table)
    {
        quiet();
        set ("volume1", volumeDb);
        set ("pan1", 0.0);
        sendChokeEvent (engine, 0);
        alignTo (0);
        sendNoteEvent (engine, makeNoteEvent (0, 10.0, 127, table, { 0, 44100, 0, 1, 0 }, {}));
        performSeconds (0.1);
    }

    void quiet()
    {
        for (int t = 0; t < 12; ++t)
            sendChokeEvent (engine, t);
        sendFxStopEvent (engine);
        performSeconds (0.03);
    }

    const int period;
    int periods = 0;
    // The sample's peak is full scale: the track plays below the output's soft ceiling even when
    // a bus doubles it.
    double volumeDb = -6.0;
    CsoundEngine engine;
    std::vector<double> left, right;
};

// The quickest and the slowest answer: frames from a change to the moment its effect is half
// done (or, for what does not depend on when it is asked, one time for both).
struct Answer
{
    int fastest = -1;
    int slowest = -1;
};

// A change made at each phase of the 128-frame control reads, both of a voice (counted from its
// note's start) and of the stages that always run. `change` makes it, `halfway` gives
// the level at which it is half done from the level before it, `undo` takes it back.
template <typename Change, typename Halfway, typename Undo>
Answer answerOverPhases (EngineAtPeriod& e, int table, Change change, Halfway halfway, Undo undo)
{
    Answer answer { 1 << 30, -1 };
    for (int phase = 0; phase < 4; ++phase)
    {
        e.steadyNote (table);
        e.alignTo (phase);
        const int from = e.now();
        const double before = e.levelBefore (from);
        EXPECT_GT (before, 0.1);
        change (phase);
        e.performSeconds (0.06);
        const int frames = e.fallsBelow (from, halfway (before));
        EXPECT_GE (frames, 0) << "phase " << phase << ": the change never reached the sound";
        answer.fastest = std::min (answer.fastest, frames);
        answer.slowest = std::max (answer.slowest, frames);
        undo (phase);
    }
    return answer;
}

std::map<std::string, Answer> measureAt (int period)
{
    EngineAtPeriod e (period);
    std::map<std::string, Answer> frames;
    const int table = e.loadQuarterTone (0);
    const double minus12 = std::pow (10.0, -12.0 / 20.0);

    // The track's volume, read every 128 frames and ramped over one period.
    frames["volume -12 dB reaches the voice"] = answerOverPhases (
        e, table, [&] (int) { e.set ("volume1", e.volumeDb - 12.0); }, [&] (double b) { return b * (1.0 + minus12) / 2.0; },
        [&] (int) { e.set ("volume1", e.volumeDb); });

    // A send bus whose effect passes its input (Ring mod at mix 0) doubles the track; its volume
    // taken to silence leaves the dry track, through its 5 ms glide.
    e.set ("sendtype1", 15.0);
    e.set ("senda1", 100.0);
    e.set ("sendb1", 0.0);
    e.set ("sendvol1", 0.0);
    e.set ("macroB1", 1.0);
    e.volumeDb = -12.0;
    e.steadyNote (table);
    e.performSeconds (0.1);
    frames["send bus volume to silence"] = answerOverPhases (
        e, table, [&] (int) { e.set ("sendvol1", -120.0); }, [&] (double b) { return b * 0.75; },
        [&] (int) { e.set ("sendvol1", 0.0); });
    e.set ("macroB1", 0.0);
    e.volumeDb = -6.0;

    // An LFO given the track: a square wave at full depth holds the pan hard right (the left side
    // falls silent), through its 3 ms softening. Each phase takes a fresh LFO.
    for (int lfo = 1; lfo <= 4; ++lfo)
    {
        const auto n = std::to_string (lfo);
        e.set ("lfoShape" + n, 3.0);
        e.set ("lfoRate" + n, 32.0); // 16 s at 120 bpm: the first half holds +1
        e.set ("lfoDepth" + n, 1.0);
        e.set ("lfoTarget" + n, 4.0);
        e.set ("lfoTrack" + n, 0.0);
    }
    frames["LFO taken onto the track moves its pan"] = answerOverPhases (
        e, table, [&] (int phase) { e.set ("lfoTrack" + std::to_string (phase + 1), 1.0); },
        [&] (double b) { return b * 0.5; }, [&] (int phase) { e.set ("lfoTrack" + std::to_string (phase + 1), 0.0); });

    // The LFO's rate: a square wave of a quarter beat (125 ms at 120 bpm) on the pan, timed over
    // four of its cycles by the left side's falls.
    {
        e.steadyNote (table);
        e.set ("lfoShape1", 3.0);
        e.set ("lfoRate1", 0.25);
        e.set ("lfoTrack1", 1.0);
        e.performSeconds (0.1);
        const int from = e.now();
        e.performSeconds (0.75);
        std::vector<int> falls;
        bool low = e.level (from) < 0.05;
        for (int i = from; i + 1 < e.now(); ++i)
        {
            const bool nowLow = e.level (i) < 0.05;
            if (nowLow && ! low)
                falls.push_back (i);
            low = nowLow;
        }
        EXPECT_GE (falls.size(), 5u);
        if (falls.size() >= 5)
        {
            const int cycle = (falls[4] - falls[0]) / 4;
            frames["LFO cycle of 125 ms (mean of four)"] = { cycle, cycle };
        }
        e.set ("lfoTrack1", 0.0);
    }

    // A choke: from its period's first frame until the voice is silent (a 5 ms fade).
    {
        e.steadyNote (table);
        const int from = e.now();
        const double before = e.levelBefore (from);
        sendChokeEvent (e.engine, 0);
        e.performSeconds (0.03);
        const int gone = e.fallsBelow (from, before * 0.01);
        frames["choke fades the voice out"] = { gone, gone };
    }

    // An FX-lane Volume cut to silence: its 4 ms crossfade in, half done.
    {
        e.steadyNote (table);
        const int from = e.now();
        const double before = e.levelBefore (from);
        sendFxLaneEvent (e.engine, makeFxLaneEvent (3, 0.0, 0.125, 1, false, 1, { 1.0f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.0));
        e.performSeconds (0.03);
        const int half = e.fallsBelow (from, before * 0.5);
        frames["FX-lane effect crossfades in"] = { half, half };
    }
    e.quiet();
    return frames;
}
} // namespace

TEST (ControlRates, EachAnswerTakesTheSameTimeAtEveryPeriod)
{
    const auto reference = measureAt (32);
    // What each answer may take at most (frames at 44.1 kHz), beyond one period: the next control
    // read (within 128 frames) and the change's own ramp, glide or fade.
    const std::map<std::string, int> bounds {
        { "volume -12 dB reaches the voice", 128 },
        { "send bus volume to silence", 128 + 221 },
        { "LFO taken onto the track moves its pan", 2 * 128 + 133 },
        { "LFO cycle of 125 ms (mean of four)", 5513 },
        { "choke fades the voice out", 221 },
        { "FX-lane effect crossfades in", 177 },
    };
    ASSERT_EQ (reference.size(), bounds.size());
    EXPECT_NEAR (reference.at ("LFO cycle of 125 ms (mean of four)").slowest, 5512, 32);
    for (const int period : { 32, 64, 128 })
    {
        const auto measured = period == 32 ? reference : measureAt (period);
        ASSERT_EQ (measured.size(), bounds.size()) << "periods of " << period;
        for (const auto& [what, answer] : measured)
        {
            SCOPED_TRACE (testing::Message() << "periods of " << period << ": " << what);
            std::printf ("period %3d: %-40s %4d .. %4d frames\n", period, what.c_str(), answer.fastest, answer.slowest);
            EXPECT_GE (answer.fastest, 0);
            EXPECT_LE (answer.slowest, bounds.at (what) + period);
            // Neither slower nor quicker than with periods of 32 frames by more than a period.
            EXPECT_LE (answer.slowest, reference.at (what).slowest + period);
            EXPECT_GE (answer.fastest, reference.at (what).fastest - period);
        }
    }
}

// What the orchestra does to the sound: every send effect in both slots, every FX-lane effect
// with its four default presets, channels at their extremes, LFO modulation and how long a
// voice keeps its table.
#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/SendEffects.h"
#include "model/FxModel.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using namespace grovik;

// A drum-like fixture: a pitched thump with a noise burst, decaying over `frames`, peaking near
// full scale like the factory samples do.
juce::File writeHitWav (const juce::String& name, int frames, bool sustained = false)
{
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile (name);

    juce::AudioBuffer<float> buffer (2, frames);
    std::uint32_t noise = 12345u;
    for (int i = 0; i < frames; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const float n = (static_cast<float> (noise >> 8) / 8388608.0f) - 1.0f;
        const float t = static_cast<float> (i) / 44100.0f;
        const float env = sustained ? 1.0f : std::exp (-t * 12.0f);
        const float tone = std::sin (2.0f * juce::MathConstants<float>::pi * 180.0f * t);
        buffer.setSample (0, i, 0.85f * env * (0.7f * tone + 0.3f * n));
        buffer.setSample (1, i, 0.85f * env * (0.7f * tone - 0.3f * n));
    }
    return brindlex::test::writeWavFile (file, buffer) ? file : juce::File();
}

// One render: the interleaved output of every period.
struct Take
{
    std::vector<double> samples;
    bool finite() const
    {
        for (const double v : samples)
            if (! std::isfinite (v))
                return false;
        return true;
    }
    double peak() const
    {
        double p = 0.0;
        for (const double v : samples)
            p = std::max (p, std::abs (v));
        return p;
    }
    double rms() const
    {
        double s = 0.0;
        for (const double v : samples)
            s += v * v;
        return samples.empty() ? 0.0 : std::sqrt (s / static_cast<double> (samples.size()));
    }
    // RMS of the sample-by-sample difference to another take of the same length.
    double rmsDifference (const Take& other) const
    {
        double s = 0.0;
        const size_t n = std::min (samples.size(), other.samples.size());
        for (size_t i = 0; i < n; ++i)
            s += (samples[i] - other.samples[i]) * (samples[i] - other.samples[i]);
        return n == 0 ? 0.0 : std::sqrt (s / static_cast<double> (n));
    }
};

// The summed magnitudes of the left and the right side of a take.
std::pair<double, double> sideSums (const Take& take)
{
    double l = 0.0, r = 0.0;
    for (size_t i = 0; i + 1 < take.samples.size(); i += 2)
    {
        l += std::abs (take.samples[i]);
        r += std::abs (take.samples[i + 1]);
    }
    return { l, r };
}

class OrchestraSound : public ::testing::Test
{
protected:
    void SetUp() override { startWithPeriods (livePeriodFrames); }

    // The engine started (again) with periods of `frames` (the live engine runs 32, 64 or 128,
    // exports 128).
    void startWithPeriods (int frames)
    {
        const auto result = startLiveEngine (engine, buildLiveCsd (frames), 44100.0, frames);
        ASSERT_TRUE (result.ok) << result.error;
        engine.running = true;
        set ("tempo", 120.0);
        set ("lfoLive", 2.0);
    }

    void set (const char* name, double value) { engine.setControlChannel (name, value); }
    void set (const std::string& name, double value) { set (name.c_str(), value); }

    int load (int track, const juce::File& wav, int frames)
    {
        const int table = sampleTableNumber (track, 0);
        ScoreLine line;
        EXPECT_TRUE (buildTableLoadLine (table, wav.getFullPathName(), line));
        EXPECT_TRUE (engine.queueScoreLine (line));
        engine.performStep();
        engine.sampleFrames[static_cast<size_t> (track)][0] = frames;
        return table;
    }

    void note (int track, int table, double seconds, const RegionFrameValues& region = { 0, 0, 0, 0, 0 },
               const std::array<float, 15>& locks = {})
    {
        sendChokeEvent (engine, track);
        sendNoteEvent (engine, makeNoteEvent (track, seconds, 127, table, region, locks));
    }

    Take perform (double seconds)
    {
        Take take;
        const int periods = static_cast<int> (seconds * 44100.0 / engine.ksmps);
        take.samples.reserve (static_cast<size_t> (periods * 2 * engine.ksmps));
        for (int p = 0; p < periods; ++p)
        {
            engine.performStep();
            const double* spout = engine.csound.GetSpout();
            take.samples.insert (take.samples.end(), spout, spout + 2 * engine.ksmps);
        }
        return take;
    }

    // LFO 1 as a square wave on a track's pan (0: no track), a period of 4 beats (2 s at 120 bpm),
    // following the host's beat position.
    void squarePanLfo (double track)
    {
        set ("lfoShape1", 3.0);
        set ("lfoRate1", 4.0);
        set ("lfoDepth1", 1.0);
        set ("lfoTrack1", track);
        set ("lfoTarget1", 4.0);
        set ("lfoLive", 1.0);
        set ("lfoPatternBeats", 16.0);
    }

    // Every voice, send tail and lane effect of the last case has ended and faded.
    void quiet()
    {
        for (int t = 0; t < 12; ++t)
            sendChokeEvent (engine, t);
        sendFxStopEvent (engine);
        perform (0.05);
    }

    CsoundEngine engine;
};

struct SendCase
{
    int type;
    const char* name;
};

TEST_F (OrchestraSound, EverySendEffectInEitherSlotReturnsFiniteAudibleSoundUnderFullScale)
{
    const int frames = 8820;
    const int table = load (0, writeHitWav ("hit.wav", frames), frames);
    set ("macroB1", 1.0); // track 1 sends fully to bus 1
    set ("sendtype1", 0.0);
    set ("sendvol1", -120.0); // bus silent: the reference is the dry hit alone
    perform (0.05);
    note (0, table, 0.2);
    const Take dry = perform (0.45);
    ASSERT_TRUE (dry.finite());
    ASSERT_GT (dry.rms(), 0.02);
    set ("sendvol1", 0.0);

    for (int slot = 0; slot < 2; ++slot)
    {
        for (int type = 0; type < 16; ++type)
        {
            SCOPED_TRACE (testing::Message() << "slot " << (slot == 0 ? "A" : "B") << ", effect " << type);
            const auto defaults = sendEffectDefaults (type);
            const auto values = sendEffectToEngine (type, defaults.a, defaults.b);
            const auto low = sendEffectToEngine (type, 0.0f, 0.0f);
            const auto high = sendEffectToEngine (type, 1.0f, 1.0f);
            const bool colouring = type == 3 || type == 6 || type == 15;
            const char* p1 = slot == 0 ? "senda1" : "sendab1";
            const char* p2 = slot == 0 ? "sendb1" : "sendbb1";

            quiet();
            if (slot == 0)
            {
                set ("sendtypeb1", 0.0);
                set ("sendtype1", values.code);
                set ("sendvol1", 0.0);
            }
            else
            {
                // Slot B: in parallel beside a silenced slot A, or (for the colouring effects)
                // in series after a room, as the program sends them.
                set ("sendtype1", 0.0);
                set ("senda1", 0.6);
                set ("sendb1", 0.7);
                set ("sendkeepb1", colouring ? 0.0 : 1.0);
                set ("sendvol1", colouring ? 0.0 : -120.0);
                set ("sendtypeb1", values.code + 1.0);
                set ("sendvolb1", 0.0);
            }
            set (p1, values.p1);
            set (p2, values.p2);
            perform (0.05); // the slots restart on a type change

            note (0, table, 0.2);
            const Take wet = perform (0.45);
            EXPECT_TRUE (wet.finite());
            EXPECT_LE (wet.peak(), 1.0);
            EXPECT_GT (wet.rmsDifference (dry), 0.003) << "the bus adds nothing";

            // The ends of both values' ranges, moved while sound runs through the bus.
            for (const auto& extreme : { low, high })
            {
                set (p1, extreme.p1);
                set (p2, extreme.p2);
                note (0, table, 0.2);
                const Take edge = perform (0.15);
                EXPECT_TRUE (edge.finite());
                EXPECT_LE (edge.peak(), 1.0);
            }
        }
    }
}

TEST_F (OrchestraSound, ChangingABusEffectDropsTheOldTailInsteadOfBringingItBack)
{
    const int frames = 8820;
    const int table = load (0, writeHitWav ("hit.wav", frames), frames);
    set ("macroB1", 1.0);
    set ("sendvol1", 0.0);
    set ("sendtype1", 1.0); // a long reverb
    set ("senda1", 0.99);
    set ("sendb1", 10000.0);
    perform (0.05);
    note (0, table, 0.2);
    perform (0.3);
    const double tail = perform (0.1).rms();
    ASSERT_GT (tail, 0.01) << "the reverb rings on after the hit";

    // To the delay and straight back: the reverb starts empty, its old tail does not return.
    set ("sendtype1", 2.0);
    set ("senda1", 0.5);
    set ("sendb1", 0.5);
    perform (0.05);
    set ("sendtype1", 1.0);
    set ("senda1", 0.99);
    set ("sendb1", 10000.0);
    perform (0.05);
    const Take after = perform (0.1);
    EXPECT_TRUE (after.finite());
    EXPECT_LT (after.rms(), tail * 0.01);
}

TEST_F (OrchestraSound, EveryLaneEffectWithEachDefaultPresetChangesTheMixAndStaysFinite)
{
    const int frames = 22050;
    const int table = load (0, writeHitWav ("tone.wav", frames, true), frames);
    const double step = 0.125; // 120 bpm
    const double lead = liveFxLeadSeconds (44100.0);
    const RegionFrameValues loop { 0, static_cast<double> (frames), 0, 1, 0 };

    auto render = [&] (int fxType, int preset, const FxRackState& rack) {
        quiet();
        note (0, table, 2.0, loop);
        perform (0.02);
        if (fxType >= 0)
        {
            const auto& params = rack.presets[static_cast<size_t> (fxType)][static_cast<size_t> (preset)];
            // One event per step of a four-step run, as the sequencer sends them.
            sendFxLaneEvent (engine, makeFxLaneEvent (fxType, 0.0, step, 4, false, preset + 1, params, lead));
            Take take = perform (step);
            for (int s = 1; s < 4; ++s)
            {
                sendFxLaneEvent (engine, makeFxLaneEvent (fxType, 0.0, step, 4 - s, true, preset + 1, params, lead));
                const Take more = perform (step);
                take.samples.insert (take.samples.end(), more.samples.begin(), more.samples.end());
            }
            return take;
        }
        return perform (4 * step);
    };

    const auto rack = makeDefaultFxRack();
    const Take reference = render (-1, 0, rack);
    ASSERT_TRUE (reference.finite());
    ASSERT_GT (reference.rms(), 0.05);

    for (int type = 0; type < 9; ++type)
        for (int preset = 0; preset < 4; ++preset)
        {
            SCOPED_TRACE (testing::Message() << "FX type " << type << ", preset " << preset + 1);
            const Take take = render (type, preset, rack);
            EXPECT_TRUE (take.finite());
            EXPECT_LE (take.peak(), 1.0);
            EXPECT_GT (take.rms(), 0.005);
            EXPECT_GT (take.rmsDifference (reference), 0.002) << "the effect leaves the mix as it was";
        }
}

TEST_F (OrchestraSound, LaneEffectsEndWithTheirRunOrAStopAndContinuationsDoNotRestartThem)
{
    const int frames = 22050;
    const int table = load (0, writeHitWav ("tone.wav", frames, true), frames);
    const RegionFrameValues loop { 0, static_cast<double> (frames), 0, 1, 0 };
    const std::array<float, 5> stop { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // tape stop over one step
    const double step = 0.125;

    note (0, table, 4.0, loop);
    perform (0.05);
    const double before = perform (0.1).rms();
    sendFxLaneEvent (engine, makeFxLaneEvent (1, 0.0, step, 3, false, 1, stop, 0.0));
    perform (step + 0.02);
    // Stopped tape: silent for the rest of the run, continuations included.
    sendFxLaneEvent (engine, makeFxLaneEvent (1, 0.0, step, 2, true, 1, stop, 0.0));
    EXPECT_LT (perform (0.08).rms(), before * 0.05);
    sendFxLaneEvent (engine, makeFxLaneEvent (1, 0.0, step, 1, true, 1, stop, 0.0));
    EXPECT_LT (perform (0.08).rms(), before * 0.05);
    // The run is over: the mix is back.
    perform (0.1);
    EXPECT_GT (perform (0.1).rms(), before * 0.8);

    // A stop ends a running effect at once.
    sendFxLaneEvent (engine, makeFxLaneEvent (1, 0.0, step, 16, false, 1, stop, 0.0));
    perform (step + 0.05);
    EXPECT_LT (perform (0.05).rms(), before * 0.05);
    sendFxStopEvent (engine);
    perform (0.02);
    EXPECT_GT (perform (0.1).rms(), before * 0.8);
}

// A lane effect whose value moves over its run starts from its run's first value, not from 0,
// which would make its first milliseconds depend on the period's length, and it leaves the mix
// before its own first frame alone: a Volume lane held at unity leaves the mix exactly as it is,
// whether it engages at once or after its lead, on whichever frame of the period it starts.
TEST_F (OrchestraSound, ALaneEffectThatLeavesTheMixAloneChangesNothingFromItsFirstFrame)
{
    const int frames = 22050;
    const auto tone = writeHitWav ("tone.wav", frames, true);
    const RegionFrameValues loop { 0, static_cast<double> (frames), 0, 1, 0 };
    const std::array<float, 5> unity { 0.0f, 1.0f, 1.0f, 0.5f, 0.0f }; // a fade from 1 to 1 at 0 dB
    const double step = 0.125;

    struct Case
    {
        int period;
        double lead;
        int startFrame; // in its period
    };
    const double lead = liveFxLeadSeconds (44100.0);
    const Case cases[] = { { 32, 0.0, 0 }, { 32, 0.0, 20 }, { 32, lead, 7 }, { 128, 0.0, 0 }, { 128, 0.0, 90 }, { 128, lead, 45 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "periods of " << c.period << ", lead " << c.lead << " s, from frame " << c.startFrame);
        if (c.period != engine.ksmps)
        {
            ASSERT_NO_FATAL_FAILURE (startWithPeriods (c.period));
        }
        const int table = load (0, tone, frames);
        const auto render = [&] (bool withLane)
        {
            quiet();
            perform (0.6);
            auto p = makeNoteEvent (0, 2.0, 127, table, loop, {});
            p[1] = liveEventStartSeconds (0, engine.ksmps);
            sendNoteEvent (engine, p);
            perform (0.05);
            if (withLane)
                sendFxLaneEvent (engine, makeFxLaneEvent (3, liveEventStartSeconds (c.startFrame, engine.ksmps), step, 2,
                                                          false, 1, unity, c.lead));
            return perform (step);
        };
        const Take plain = render (false);
        const Take laned = render (true);
        ASSERT_GT (plain.rms(), 0.05);
        EXPECT_LT (laned.rmsDifference (plain), 1.0e-9);
    }
}

TEST_F (OrchestraSound, EveryChannelAtZeroAtItsExtremesAndBeyondGivesFiniteOutput)
{
    const int frames = 8820;
    const auto wav = writeHitWav ("hit.wav", frames);
    std::vector<int> tables;
    for (int t = 0; t < 12; ++t)
        tables.push_back (load (t, wav, frames));

    TrackChannelNames names;
    buildTrackChannelNames (names);
    // Range of every per-track word, in the order of trackChannelWords.
    const std::array<std::pair<double, double>, channelsPerTrack> trackRanges { {
        { -120, 6 }, { 0, 1 }, { -1, 1 }, { -1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0.05, 1 },
        { -1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 2 }, { 0, 0.95 },
        { 40, 16000 }, { -12, 12 }, { 0.5, 8 }, { 40, 16000 }, { -12, 12 }, { 0.5, 8 },
        { 40, 16000 }, { -12, 12 }, { 0.5, 8 }, { 40, 16000 }, { -12, 12 }, { 0.5, 8 },
        { 40, 16000 }, { -12, 12 }, { 0.5, 8 } } };
    const std::array<std::pair<double, double>, channelsPerSendBus> busRanges { {
        { 0, 15 }, { 0, 5000 }, { 0, 16000 }, { 0, 16 }, { 0, 5000 }, { 0, 16000 }, { 0, 1 },
        { 0, 1000 }, { 0, 20000 }, { -40, 6 }, { -40, 6 } } };
    const std::array<std::pair<double, double>, channelsPerLfo> lfoRanges { {
        { 0, 4 }, { 0.25, 32 }, { 0, 1 }, { 0, 12 }, { 0, 10 } } };
    const std::array<std::pair<double, double>, 6> globalRanges { {
        { 0, 12 }, { 0, 12 }, { 20, 300 }, { 0, 2 }, { 0, 64 }, { 0, 64 } } };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0 = all zero, 1 = every minimum, 2 = every maximum, 3 = far outside, 4 = NaN, 5 = -inf.
    for (int mode = 0; mode < 6; ++mode)
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        auto pick = [&] (std::pair<double, double> range) {
            switch (mode)
            {
                case 0: return 0.0;
                case 1: return range.first;
                case 2: return range.second;
                case 3: return range.second * 1e6 + 1e6;
                case 4: return nan;
                default: return -inf;
            }
        };
        for (int t = 0; t < 12; ++t)
            for (int w = 0; w < channelsPerTrack; ++w)
                set (names[static_cast<size_t> (t)][static_cast<size_t> (w)], pick (trackRanges[static_cast<size_t> (w)]));
        for (int i = 0; i < sendBusCount * channelsPerSendBus; ++i)
            set (sendBusChannelNames[static_cast<size_t> (i)], pick (busRanges[static_cast<size_t> (i % channelsPerSendBus)]));
        for (int i = 0; i < lfoCount * channelsPerLfo; ++i)
            set (lfoChannelNames[static_cast<size_t> (i)], pick (lfoRanges[static_cast<size_t> (i % channelsPerLfo)]));
        for (size_t i = 0; i < globalChannelNames.size(); ++i)
            set (globalChannelNames[i], pick (globalRanges[i]));

        std::array<float, 15> locks {};
        if (mode == 1 || mode == 2)
            for (size_t p = 0; p < locks.size(); ++p)
                if (p < 8 || p > 11)
                    locks[p] = mode == 1 ? (p == 0 || p == 1 || p == 4 ? 1.0f : (p == 5 ? 0.1f : 2.0f)) : (p == 5 ? 2.25f : 3.0f);
        for (int t = 0; t < 12; ++t)
            note (t, tables[static_cast<size_t> (t)], 0.15, { 0, 0, 0, 0, 0 }, locks);
        const Take take = perform (0.25);
        EXPECT_TRUE (take.finite());
        EXPECT_LE (take.peak(), 1.0);
    }

    // Back at sane values the engine still sounds: no filter kept a runaway state.
    for (int t = 0; t < 12; ++t)
        for (int w = 0; w < channelsPerTrack; ++w)
        {
            const double neutral[channelsPerTrack] = { 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1000, 0, 2, 100, 0, 0.71,
                                                       250, 0, 2, 8000, 0, 0.71, 3500, 0, 2 };
            set (names[static_cast<size_t> (t)][static_cast<size_t> (w)], neutral[w]);
        }
    for (int i = 0; i < sendBusCount * channelsPerSendBus; ++i)
        set (sendBusChannelNames[static_cast<size_t> (i)], 0.0);
    for (int i = 0; i < lfoCount * channelsPerLfo; ++i)
        set (lfoChannelNames[static_cast<size_t> (i)], i % channelsPerLfo == 1 ? 1.0 : 0.0);
    set ("tempo", 120.0);
    set ("eqtap", 0.0);
    set ("eqbypass", 0.0);
    set ("lfoLive", 2.0);
    perform (0.1);
    note (0, tables[0], 0.15);
    const Take after = perform (0.2);
    EXPECT_TRUE (after.finite());
    EXPECT_GT (after.rms(), 0.02);
}

TEST_F (OrchestraSound, DriveCharactersFilterAndEqShapeTheTrack)
{
    const int frames = 8820;
    const int table = load (0, writeHitWav ("hit.wav", frames), frames);
    auto hit = [&] {
        quiet();
        note (0, table, 0.2);
        return perform (0.2);
    };
    const Take clean = hit();

    set ("macroA1", 1.0);
    std::vector<Take> driven;
    for (int mode = 0; mode < 3; ++mode)
    {
        set ("driveMode1", mode);
        driven.push_back (hit());
        EXPECT_TRUE (driven.back().finite());
        EXPECT_LE (driven.back().peak(), 1.0);
        EXPECT_GT (driven.back().rmsDifference (clean), 0.01) << "drive character " << mode;
    }
    EXPECT_GT (driven[0].rmsDifference (driven[1]), 0.005);
    EXPECT_GT (driven[1].rmsDifference (driven[2]), 0.005);
    set ("macroA1", 0.0);

    // A closed low-pass takes most of the hit away; a bypassed EQ leaves the hit as it was.
    set ("djfilter1", -1.0);
    EXPECT_LT (hit().rms(), clean.rms() * 0.5);
    set ("djfilter1", 0.0);
    set ("lsgain1", 12.0);
    set ("lsfreq1", 400.0);
    set ("lsq1", 0.71);
    const Take boosted = hit();
    EXPECT_GT (boosted.rms(), clean.rms() * 1.2);
    set ("eqbypass", 1.0);
    EXPECT_LT (hit().rmsDifference (clean), 0.002);
}

TEST_F (OrchestraSound, AnLfoMovesItsTargetInTimeWithTheBeat)
{
    const int frames = 22050;
    const int table = load (0, writeHitWav ("tone.wav", frames, true), frames);
    // Square LFO on track 1's pan: right, then left.
    squarePanLfo (1.0);
    note (0, table, 4.0, { 0, static_cast<double> (frames), 0, 1, 0 });
    set ("lfoBeat", 0.5);
    perform (0.05);
    const auto first = sideSums (perform (0.1));
    EXPECT_LT (first.first, first.second * 0.05);
    set ("lfoBeat", 2.5); // the host transport moved on: second half of the LFO's period
    perform (0.05);
    const auto second = sideSums (perform (0.1));
    EXPECT_LT (second.second, second.first * 0.05);
}

TEST_F (OrchestraSound, AnLfoWithoutATrackMovesNothingAndOneGivenATrackLaterMovesItsTarget)
{
    const int frames = 22050;
    const int table = load (0, writeHitWav ("tone.wav", frames, true), frames);
    squarePanLfo (0.0);
    set ("lfoBeat", 0.5);
    auto leftShare = [] (const Take& take) {
        const auto [l, r] = sideSums (take);
        return l / std::max (1e-9, l + r);
    };
    note (0, table, 4.0, { 0, static_cast<double> (frames), 0, 1, 0 });
    perform (0.05);
    EXPECT_NEAR (leftShare (perform (0.1)), 0.5, 0.02) << "an LFO with depth but no track moved the pan";

    // Assigned while the note plays: within a few milliseconds the square wave holds the pan right.
    set ("lfoTrack1", 1.0);
    perform (0.01);
    EXPECT_LT (leftShare (perform (0.1)), 0.05);

    // Taken off the track again: the pan returns to the centre.
    set ("lfoTrack1", 0.0);
    perform (0.01);
    EXPECT_NEAR (leftShare (perform (0.1)), 0.5, 0.02);
}

// Switching a stage on or off while a note sounds moves the note's gain onto another path: the
// output must not jump at the switch (a gain ramp starting from a stale value would).
TEST_F (OrchestraSound, StagesSwitchedOnAndOffDuringANoteDoNotClick)
{
    const int frames = 44100;
    juce::AudioBuffer<float> sine (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const float v = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 180.0f * static_cast<float> (i) / 44100.0f);
        sine.setSample (0, i, v);
        sine.setSample (1, i, v);
    }
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile ("sine.wav");
    ASSERT_TRUE (brindlex::test::writeWavFile (file, sine));
    const int table = load (0, file, frames);

    // The largest step between neighbouring samples after the note's first 10 ms.
    auto largestStep = [] (const Take& take) {
        double step = 0.0;
        for (size_t i = 2 * 441 + 2; i < take.samples.size(); ++i)
            step = std::max (step, std::abs (take.samples[i] - take.samples[i - 2]));
        return step;
    };
    auto play = [&] (const char* channel, double on) {
        quiet();
        // A loop of whole periods of the sine (245 frames each), so the loop point is smooth.
        note (0, table, 2.0, { 0, 245.0 * 100, 0, 1, 0 });
        Take take = perform (0.1);
        if (channel != nullptr)
            set (channel, on);
        const Take during = perform (0.1);
        if (channel != nullptr)
            set (channel, 0.0);
        const Take after = perform (0.1);
        take.samples.insert (take.samples.end(), during.samples.begin(), during.samples.end());
        take.samples.insert (take.samples.end(), after.samples.begin(), after.samples.end());
        return take;
    };
    const double steady = largestStep (play (nullptr, 0.0));
    ASSERT_GT (steady, 0.001);

    struct Case
    {
        const char* channel;
        double on;
    };
    // (The crush and DJ filter stages are left out: crush starting mid-note drops one sample, and
    // the DJ filter stopping mid-note jumps to the unfiltered phase, whichever path carries the gain.)
    const Case cases[] = { { "macroA1", 0.002 }, { "lsgain1", 0.5 }, { "eqtap", 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        const Take take = play (c.channel, c.on);
        EXPECT_TRUE (take.finite());
        EXPECT_LT (largestStep (take), steady * 2.5);
        EXPECT_GT (take.rms(), 0.1);
    }
}

// A voice in its steady state (its attack over, no end near) still answers at once: a choke
// starts its 5 ms fade in the period it arrives, a new volume or pan holds within the next read
// (every fourth period) and the note's end fades out instead of cutting off.
TEST_F (OrchestraSound, ASteadyVoiceAnswersChokesControlsAndItsEndAtOnce)
{
    // A sine at a quarter of the sample rate: every second sample is a peak, so each period's
    // peak is the voice's gain at that moment.
    const int frames = 44100;
    juce::AudioBuffer<float> quarter (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const float v = (i % 4 == 1) ? 0.5f : (i % 4 == 3 ? -0.5f : 0.0f);
        quarter.setSample (0, i, v);
        quarter.setSample (1, i, v);
    }
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile ("quarter.wav");
    ASSERT_TRUE (brindlex::test::writeWavFile (file, quarter));
    const int table = load (0, file, frames);

    // Each period's peak of one side.
    auto peaks = [this] (int periods, int side) {
        std::vector<double> out;
        const Take take = perform (periods * 32 / 44100.0 + 1.0e-9);
        for (size_t p = 0; p * 64 < take.samples.size(); ++p)
        {
            double peak = 0.0;
            for (size_t i = p * 64 + static_cast<size_t> (side); i < p * 64 + 64; i += 2)
                peak = std::max (peak, std::abs (take.samples[i]));
            out.push_back (peak);
        }
        return out;
    };
    auto steadyNote = [&] (double seconds) {
        quiet();
        set ("volume1", 0.0);
        set ("pan1", 0.0);
        note (0, table, seconds, { 0, static_cast<double> (frames), 0, 1, 0 });
        perform (0.1);
        const double level = peaks (8, 0).back();
        EXPECT_GT (level, 0.2);
        return level;
    };

    struct Case
    {
        const char* what;
        const char* channel;
        double value;
        int side;
        double expectedShare;
    };
    const Case cases[] = {
        { "volume down 12 dB", "volume1", -12.0, 0, std::pow (10.0, -12.0 / 20.0) },
        { "pan hard left (the right side)", "pan1", -1.0, 1, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double before = steadyNote (2.0);
        set (c.channel, c.value);
        // The next read comes within four periods; its gain ramp takes one more.
        const auto after = peaks (6, c.side);
        EXPECT_NEAR (after[5] / before, c.expectedShare, 0.01);
    }

    {
        SCOPED_TRACE ("choke");
        const double before = steadyNote (2.0);
        sendChokeEvent (engine, 0);
        const auto after = peaks (10, 0);
        // The fade (1/6.9 of the gain per period) has begun in the choke's own period.
        EXPECT_LT (after[0], before * 0.999);
        EXPECT_LT (after[1], before * 0.87);
        EXPECT_LT (after[9], before * 0.01);
    }

    {
        SCOPED_TRACE ("the note's end");
        const double before = steadyNote (0.3);
        // From 0.1 s + 8 periods into the note to 20 ms past its end.
        const auto tail = peaks (static_cast<int> ((0.2 + 0.02) * 44100.0 / 32.0), 0);
        int fading = 0;
        for (const double p : tail)
            if (p > before * 0.1 && p < before * 0.9)
                ++fading;
        EXPECT_GE (fading, 3) << "the end cut off instead of fading";
        EXPECT_LT (tail.back(), before * 0.01);
    }
}

// Two voices of one sustained sound, track 1 alone on the left and track 2 alone on the right, each
// started on its own frame: the right side is the reference for whatever the left one's track does.
class MirroredVoices : public OrchestraSound
{
protected:
    void SetUp() override
    {
        OrchestraSound::SetUp();
        if (HasFatalFailure())
            return;
        set ("pan1", -1.0);
        set ("pan2", 1.0);
        // Tables are normalised to full scale: 12 dB down keeps the mix below the soft ceiling.
        set ("volume1", -12.0);
        set ("volume2", -12.0);
    }

    // Both tracks play `wave` (one channel's frames, written to both channels, normalised).
    void use (const char* name, const std::vector<float>& wave)
    {
        juce::AudioBuffer<float> buffer (2, (int) wave.size());
        for (int i = 0; i < (int) wave.size(); ++i)
        {
            buffer.setSample (0, i, wave[(size_t) i]);
            buffer.setSample (1, i, wave[(size_t) i]);
        }
        const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile (name);
        ASSERT_TRUE (brindlex::test::writeWavFile (file, buffer));
        tables[0] = load (0, file, (int) wave.size());
        tables[1] = load (1, file, (int) wave.size());
    }

    // Silence, and long enough for the output stage's DC blockers to forget an earlier difference
    // between the sides.
    void settle()
    {
        quiet();
        perform (0.6);
    }

    void start (int frame)
    {
        for (int track = 0; track < 2; ++track)
        {
            auto p = makeNoteEvent (track, 1.0, 127, tables[track], { 0, 0, 0, 0, 0 }, {});
            p[1] = liveEventStartSeconds (frame, 32);
            sendNoteEvent (engine, p);
        }
    }

    // Two tones on both tracks: no frame is silent.
    void useTwoTones()
    {
        std::vector<float> tone (44100);
        for (size_t i = 0; i < tone.size(); ++i)
        {
            const double t = (double) i / 44100.0;
            tone[i] = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t)
                               + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1234.0 * t + 0.3));
        }
        use ("tones.wav", tone);
    }

    // The left side parts from the right on `frame` and, 5 ms later, the left voice is gone (the
    // output stage's DC blocker only settles).
    static void expectLeftFadedFrom (const Take& take, int frame)
    {
        EXPECT_EQ (firstParting (take, 1.0e-9), frame);
        double left = 0.0, right = 0.0;
        for (size_t i = (size_t) (frame + 230) * 2; i + 1 < take.samples.size(); i += 2)
        {
            left = std::max (left, std::abs (take.samples[i]));
            right = std::max (right, std::abs (take.samples[i + 1]));
        }
        EXPECT_LT (left, 0.05 * right);
    }

    // Frame of the first sample where the two sides part by more than `tolerance` of the right one
    // (-1: none), searched from `from`.
    static int firstParting (const Take& take, double tolerance, int from = 0)
    {
        for (size_t i = (size_t) from * 2; i + 1 < take.samples.size(); i += 2)
            if (std::abs (take.samples[i] - take.samples[i + 1]) > tolerance * std::max (0.01, std::abs (take.samples[i + 1])))
                return (int) (i / 2);
        return -1;
    }

    int tables[2] {};
};

// A choke fades a voice from the choking note's own frame, whether it comes in the voice's first
// period or long after, and whichever frame either note starts on.
TEST_F (MirroredVoices, AChokeFadesAVoiceFromTheChokingNotesOwnFrame)
{
    struct Case
    {
        int noteFrame;
        int chokePeriod;
        int chokeFrame;
    };
    useTwoTones();

    const Case cases[] = { { 0, 40, 5 }, { 13, 40, 27 }, { 31, 41, 0 }, { 20, 0, 25 }, { 7, 1, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note on frame " << c.noteFrame << ", choke in period " << c.chokePeriod << " on frame " << c.chokeFrame);
        settle();
        start (c.noteFrame);
        Take take;
        for (int period = 0; period < c.chokePeriod + 12; ++period)
        {
            if (period == c.chokePeriod)
                sendChokeEvent (engine, 0, liveEventStartSeconds (c.chokeFrame, 32));
            const auto one = perform (32.0 / 44100.0 + 1.0e-9);
            take.samples.insert (take.samples.end(), one.samples.begin(), one.samples.end());
        }
        ASSERT_GT (take.peak(), 0.2);
        expectLeftFadedFrom (take, c.chokePeriod * 32 + c.chokeFrame);
    }
}

// A note chokes its own track's older voices itself, as a choke on its frame would, with no
// choke sent: a silent note (velocity 0) on the left track fades the left voice from the silent
// note's own frame, whether it comes in the voice's first period or long after. A voice the left
// track starts after the silent note, in the same period or the next, plays on beside its mirror.
TEST_F (MirroredVoices, ANoteChokesItsOwnTracksOlderVoicesFromItsFrameAndNoLaterOne)
{
    useTwoTones();
    const auto silentNote = [this] (int frame)
    {
        auto p = makeNoteEvent (0, 1.0, 0, tables[0], { 0, 0, 0, 0, 0 }, {});
        p[1] = liveEventStartSeconds (frame, 32);
        sendNoteEvent (engine, p);
    };

    struct Case
    {
        int voiceFrame;
        int silentPeriod;
        int silentFrame;
        bool silentFirst;  // the silent note comes before the voices (which then play on)
    };
    const Case cases[] = { { 0, 40, 5, false }, { 13, 0, 27, false }, { 31, 41, 0, false }, { 7, 1, 3, false },
                           { 20, 0, 4, true }, { 9, 0, 9, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "voices on frame " << c.voiceFrame << ", silent note in period "
                                         << c.silentPeriod << " on frame " << c.silentFrame
                                         << (c.silentFirst ? ", sent first" : ""));
        settle();
        if (c.silentFirst)
            silentNote (c.silentFrame);
        else
            start (c.voiceFrame);
        Take take;
        for (int period = 0; period < c.silentPeriod + 12; ++period)
        {
            if (period == c.silentPeriod)
            {
                if (c.silentFirst)
                    start (c.voiceFrame);
                else
                    silentNote (c.silentFrame);
            }
            const auto one = perform (32.0 / 44100.0 + 1.0e-9);
            take.samples.insert (take.samples.end(), one.samples.begin(), one.samples.end());
        }
        ASSERT_GT (take.peak(), 0.2);
        if (c.silentFirst)
        {
            EXPECT_EQ (firstParting (take, 1.0e-9), -1);
            double leftTail = 0.0;
            for (size_t i = take.samples.size() - 4 * 64; i < take.samples.size(); i += 2)
                leftTail = std::max (leftTail, std::abs (take.samples[i]));
            EXPECT_GT (leftTail, 0.1);
            continue;
        }
        expectLeftFadedFrom (take, c.silentPeriod * 32 + c.silentFrame);
    }
}

// A steady voice's gains hold exactly between changes, and a change of volume ramps over one
// period from the old gain to the new one instead of stepping.
TEST_F (MirroredVoices, ASteadyVoicesVolumeRampsToANewValueAndHoldsIt)
{
    // A sine at a quarter of the sample rate (peaks on every second frame): the output stage's DC
    // blockers pass it with no phase shift worth the name, so the sides' ratio is the gains' ratio.
    std::vector<float> quarter (44100);
    for (size_t i = 0; i < quarter.size(); ++i)
        quarter[i] = i % 4 == 1 ? 0.25f : (i % 4 == 3 ? -0.25f : 0.0f);
    use ("quarter.wav", quarter);

    for (const double db : { -24.0, -6.0 })
    {
        SCOPED_TRACE (testing::Message() << db << " dB");
        set ("volume1", -12.0);
        settle();
        start (11);
        const Take before = perform (0.1);
        EXPECT_EQ (firstParting (before, 1.0e-9, 64), -1);

        set ("volume1", db);
        const Take after = perform (0.1);
        const int parting = firstParting (after, 1.0e-6);
        ASSERT_GE (parting, 0);
        // The change is read within four periods.
        EXPECT_LT (parting, 4 * 32);
        const double share = std::pow (10.0, (db + 12.0) / 20.0);
        const auto peak = [&] (int frame) { return std::abs (after.samples[(size_t) frame * 2 + 1]) > 0.1; };
        const auto ratio = [&] (int frame) { return after.samples[(size_t) frame * 2] / after.samples[(size_t) frame * 2 + 1]; };
        // Over the first half of its period the gain has moved at most half the way (a step would
        // move all the way at once) ...
        int peaks = 0;
        for (int f = parting; f < parting + 16; ++f)
            if (peak (f))
            {
                EXPECT_LT (std::abs (ratio (f) - 1.0), 0.55 * std::abs (share - 1.0)) << "at frame " << f - parting << " of the change";
                ++peaks;
            }
        EXPECT_GE (peaks, 7);
        // ... and from a period on it holds at its new value.
        peaks = 0;
        for (int f = parting + 32; f < (int) after.samples.size() / 2; ++f)
            if (peak (f))
            {
                EXPECT_NEAR (ratio (f), share, share * 0.003) << "at frame " << f;
                ++peaks;
            }
        EXPECT_GT (peaks, 1000);
    }
}

TEST_F (OrchestraSound, AVoiceLetsGoOfItsTableWithinAQuarterSecondOfItsEndOrAChoke)
{
    ASSERT_EQ (engine.csound.CompileOrc ("instr 150\n iact active p4\n chnset iact, \"probeActive\"\n turnoff\nendin\n"), 0);
    auto voices = [this] (int track) {
        engine.csound.SetControlChannel ("probeActive", -1.0);
        const double p[4] = { 150, 0, 0.01, static_cast<double> (track + 2) };
        engine.csound.Event ('i', p, 4, 0);
        engine.performStep();
        return static_cast<int> (engine.csound.GetControlChannel ("probeActive"));
    };

    const int frames = 22050;
    const int table = load (3, writeHitWav ("long.wav", frames, true), frames);
    struct Case
    {
        const char* what;
        double seconds;
        RegionFrameValues region;
        float pitchLock;
    };
    const Case cases[] = {
        { "one-shot", 0.5, { 0, 0, 0, 0, 0 }, 0.0f },
        { "one-shot pitched an octave down", 0.5, { 0, 0, 0, 0, 0 }, 1.0f },
        { "loop", 0.3, { 0, 4000, 0, 1, 0 }, 0.0f },
        { "reversed loop pitched down", 0.3, { 1000, 9000, 1, 1, 0 }, 1.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::array<float, 15> locks {};
        locks[0] = c.pitchLock;
        note (3, table, c.seconds, c.region, locks);
        perform (0.05);
        EXPECT_GE (voices (3), 1);
        perform (c.seconds - 0.05 + 0.25);
        EXPECT_EQ (voices (3), 0);
    }

    // A choke: gone well within a quarter second, even for a long note.
    note (3, table, 10.0, { 0, 4000, 0, 1, 0 });
    perform (0.1);
    EXPECT_GE (voices (3), 1);
    sendChokeEvent (engine, 3);
    perform (0.25);
    EXPECT_EQ (voices (3), 0);

    // The table can then be reloaded with another size and played at once.
    const int shorter = 4410;
    load (3, writeHitWav ("short.wav", shorter), shorter);
    note (3, table, 0.1);
    const Take take = perform (0.15);
    EXPECT_TRUE (take.finite());
    EXPECT_GT (take.rms(), 0.01);
}

// A tagged voice (a note started ahead of its block) released in its second period fades over its
// short release and is silent 5 ms later; an untagged voice of the same track and a voice with
// another tag play on untouched.
TEST_F (OrchestraSound, AReleasedTaggedVoiceFadesWithinItsReleaseAndOthersPlayOn)
{
    const int frames = 22050;
    const int table = load (0, writeHitWav ("hit.wav", frames), frames);
    const auto play = [&] (int tag, bool release)
    {
        auto p = makeNoteEvent (0, 0.5, 127, table, { 0, 0, 0, 0, 0 }, {});
        p[0] = taggedVoiceInstrument (0, tag);
        sendNoteEvent (engine, p);
        perform (32.0 / 44100.0);
        if (release)
            sendVoiceReleaseEvent (engine, taggedVoiceInstrument (0, 7));
        const auto take = perform (0.05);
        quiet();
        return take;
    };
    const auto kept = play (7, false);
    const auto released = play (7, true);
    const auto otherTag = play (8, true);
    const auto untagged = play (0, true);
    ASSERT_GT (kept.rms(), 0.1);
    EXPECT_LT (otherTag.rmsDifference (kept), 0.001);
    EXPECT_LT (untagged.rmsDifference (kept), 0.001);
    // From 5 ms and two periods on (stereo frames) only the output stage's DC blocker settles
    // (a small offset that decays slowly, far below the note).
    double late = 0.0;
    for (size_t i = 2 * (221 + 64); i < released.samples.size(); ++i)
        late = std::max (late, std::abs (released.samples[i]));
    EXPECT_LT (late, 0.02);
    EXPECT_LT (released.rms(), 0.5 * kept.rms());
}

TEST_F (OrchestraSound, EveryVoiceFollowsItsOwnTracksVolumeAndPan)
{
    // Each voice finds its channels by its track's number: one track's volume at -120 dB
    // silences that track alone, and its pan hard left empties the right side of that track alone.
    const int frames = 4410;
    const auto file = writeHitWav ("hit.wav", frames);
    const auto channel = [] (const char* word, int t) { return std::string (word) + std::to_string (t + 1); };
    // A hit of 0.08 s, heard after the output stage has let go of the one before.
    const auto hit = [this] (int track, int table) {
        perform (0.3);
        note (track, table, 0.08);
        return perform (0.1);
    };
    for (int track = 0; track < 12; ++track)
    {
        SCOPED_TRACE (track);
        const int other = (track + 5) % 12;
        const int table = load (track, file, frames);
        const int otherTable = load (other, file, frames);

        set (channel ("volume", track), -120.0);
        EXPECT_LT (hit (track, table).peak(), 1.0e-4);
        EXPECT_GT (hit (other, otherTable).peak(), 0.1);
        set (channel ("volume", track), 0.0);

        set (channel ("pan", track), -1.0);
        const auto [left, right] = sideSums (hit (track, table));
        EXPECT_GT (left, 1.0);
        EXPECT_LT (right, 1.0e-3 * left);
        const auto [otherLeft, otherRight] = sideSums (hit (other, otherTable));
        EXPECT_GT (otherRight, 0.5 * otherLeft);
        set (channel ("pan", track), 0.0);
    }
}

// A drum's first frame is its transient. With no attack, a note that plays its sample from the
// first frame keeps every frame at the sample's own level, whichever frame of the period it starts
// on and whatever the period (exports run in periods of 128 frames). Only a start that cuts into
// the sound is declicked: a region that begins inside the sample rises over its first frames
// (and the frames after that rise keep their level), and an attack rises as long as it says.
TEST_F (OrchestraSound, AHitsFirstFramesKeepTheirLevelUnlessTheNoteStartsWithACut)
{
    // Unit impulses on frames 0, 16 and 100 of the sample (a table holds the file at full scale).
    const int frames = 2000;
    const std::array<int, 3> impulseFrames { 0, 16, 100 };
    juce::AudioBuffer<float> impulses (2, frames);
    impulses.clear();
    for (const int at : impulseFrames)
        for (int c = 0; c < 2; ++c)
            impulses.setSample (c, at, 0.5f);
    const auto file = juce::File (brindlex::test::privateRoot()).getChildFile ("sound-fixtures").getChildFile ("impulses.wav");
    ASSERT_TRUE (brindlex::test::writeWavFile (file, impulses));
    // The output stage's gain, at the track's -6 dB, centred.
    const double fullLevel = 0.6 * std::pow (10.0, -6.0 / 20.0);

    enum class Start
    {
        whole,        // the sample from its first frame, no attack
        insideSample, // a region from frame 16, no attack
        attack,       // the sample from its first frame, a quarter of the note as attack
    };
    struct Case
    {
        int period;
        int noteFrame; // in its first period
        Start start;
    };
    const Case cases[] = {
        { 32, 0, Start::whole },         { 32, 13, Start::whole },        { 32, 31, Start::whole },
        { 64, 40, Start::whole },        { 128, 0, Start::whole },        { 128, 77, Start::whole },
        { 128, 127, Start::whole },      { 32, 5, Start::insideSample },  { 128, 90, Start::insideSample },
        { 32, 20, Start::attack },       { 128, 20, Start::attack },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "periods of " << c.period << ", note on frame " << c.noteFrame << ", "
                                         << (c.start == Start::whole ? "the whole sample"
                                                                     : (c.start == Start::insideSample ? "a region from frame 16" : "an attack")));
        if (c.period != engine.ksmps)
        {
            ASSERT_NO_FATAL_FAILURE (startWithPeriods (c.period));
        }
        set ("volume1", -6.0);
        const int table = load (0, file, frames);
        quiet();
        perform (0.6); // the output stage's DC blocker forgets the hit before

        std::array<float, 15> locks {};
        RegionFrameValues region { 0, 0, 0, 0, 0 };
        if (c.start == Start::insideSample)
            region = { 16, static_cast<double> (frames), 0, 0, 0 };
        if (c.start == Start::attack)
            locks[6] = 2.25f; // Attack 0.25
        auto p = makeNoteEvent (0, frames / 44100.0, 127, table, region, locks);
        p[1] = liveEventStartSeconds (c.noteFrame, c.period);
        sendNoteEvent (engine, p);
        const Take take = perform (0.02);

        for (const int at : impulseFrames)
        {
            const int noteFrame = at - static_cast<int> (region[0]);
            if (noteFrame < 0)
                continue;
            const double share = take.samples[static_cast<size_t> (2 * (c.noteFrame + noteFrame))] / fullLevel;
            SCOPED_TRACE (testing::Message() << "the impulse on the note's frame " << noteFrame);
            if (c.start == Start::whole || (c.start == Start::insideSample && noteFrame > 80))
                EXPECT_NEAR (share, 1.0, 0.005);
            else if (c.start == Start::insideSample)
                EXPECT_LT (share, 0.1) << "a cut into the sample starts from silence";
            else
                EXPECT_LT (share, 0.3) << "the attack rises over a quarter of the note (500 frames)";
        }
    }
}

// One send bus's setting for the sleep tests: slot A and an optional slot B in parallel.
struct BusCase
{
    const char* name;
    int typeA;
    int typeB = -1;
};

// A scene on a freshly started engine, sent through bus 1: a dry hit while the send is closed;
// the tempo and both slots' second values change while nothing reaches the bus; then the send
// opens for one hit and closes again while the return still rings. The output of every period
// and whether bus 1's effects ran in it.
struct BusScene
{
    Take take;
    std::vector<int> running;
    size_t openPeriod = 0; // the first period with the send open
};

class SendBusSleep : public ::testing::Test
{
protected:
    static constexpr int hitFrames = 8820;

    static void set (CsoundEngine& e, const char* name, double value) { e.setControlChannel (name, value); }

    static bool start (CsoundEngine& e, bool keepAwake, int period = livePeriodFrames)
    {
        const auto result = startLiveEngine (e, buildLiveCsd (period), 44100.0, period);
        if (! result.ok)
            return false;
        e.running = true;
        set (e, "tempo", 120.0);
        set (e, "lfoLive", 2.0);
        set (e, "sendawake", keepAwake ? 1.0 : 0.0);
        return true;
    }

    static int load (CsoundEngine& e, const juce::File& wav)
    {
        const int table = sampleTableNumber (0, 0);
        ScoreLine line;
        EXPECT_TRUE (buildTableLoadLine (table, wav.getFullPathName(), line));
        EXPECT_TRUE (e.queueScoreLine (line));
        e.performStep();
        e.sampleFrames[0][0] = hitFrames;
        return table;
    }

    static void hit (CsoundEngine& e, int table)
    {
        sendChokeEvent (e, 0);
        sendNoteEvent (e, makeNoteEvent (0, 0.2, 127, table, { 0, 0, 0, 0, 0 }, {}));
    }

    static void perform (CsoundEngine& e, double seconds, BusScene& scene, int bus = 1)
    {
        const std::string flag = "sendrunning" + std::to_string (bus);
        const int periods = static_cast<int> (seconds * 44100.0 / e.ksmps);
        for (int p = 0; p < periods; ++p)
        {
            e.performStep();
            const double* spout = e.csound.GetSpout();
            scene.take.samples.insert (scene.take.samples.end(), spout, spout + 2 * e.ksmps);
            scene.running.push_back (e.csound.GetControlChannel (flag.c_str()) > 0.5 ? 1 : 0);
        }
    }

    static void setSlots (CsoundEngine& e, const BusCase& bus, float a, float b)
    {
        const auto valuesA = sendEffectToEngine (bus.typeA, a, b);
        set (e, "sendtype1", valuesA.code);
        set (e, "senda1", valuesA.p1);
        set (e, "sendb1", valuesA.p2);
        set (e, "sendvol1", 0.0);
        if (bus.typeB >= 0)
        {
            const auto valuesB = sendEffectToEngine (bus.typeB, a, b);
            set (e, "sendtypeb1", valuesB.code + 1.0);
            set (e, "sendab1", valuesB.p1);
            set (e, "sendbb1", valuesB.p2);
            set (e, "sendkeepb1", 1.0);
            set (e, "sendvolb1", 0.0);
        }
    }

    // A hit sent through bus 1 for `openSeconds`, then the send closed for `closedSeconds`.
    static void hitThroughBus (CsoundEngine& e, int table, double openSeconds, double closedSeconds, BusScene& s)
    {
        set (e, "macroB1", 1.0);
        hit (e, table);
        perform (e, openSeconds, s);
        set (e, "macroB1", 0.0);
        perform (e, closedSeconds, s);
    }

    static BusScene scene (bool keepAwake, const BusCase& bus, const juce::File& wav)
    {
        BusScene s;
        CsoundEngine e;
        if (! start (e, keepAwake))
        {
            ADD_FAILURE() << "the engine did not start";
            return s;
        }
        const int table = load (e, wav);
        const auto defaults = sendEffectDefaults (bus.typeA);
        setSlots (e, bus, defaults.a, defaults.b);
        set (e, "macroB1", 0.0);
        hit (e, table);
        perform (e, 0.3, s);
        // While nothing reaches the bus: a slower tempo and longer delay times to glide to.
        set (e, "tempo", 100.0);
        setSlots (e, bus, defaults.a, std::min (1.0f, defaults.b + 0.2f));
        perform (e, 0.4, s);
        s.openPeriod = s.running.size();
        hitThroughBus (e, table, 0.25, 1.0, s);
        return s;
    }
};

// A bus that slept from its start and wakes on its first input returns exactly what a bus that
// never slept returns, from the first frame: echoes on time after the tempo and delay times
// changed in its sleep, and its tail rings on after the send closes.
TEST_F (SendBusSleep, AWokenBusReturnsExactlyWhatABusThatNeverSleptReturns)
{
    const auto wav = writeHitWav ("hit.wav", hitFrames);
    const BusCase cases[] = {
        { "Delay", 2 },
        { "Plate beside a Delay", 13, 2 },
        { "Reverb", 1 },
        { "Ducked reverb", 14 },
        { "Grit", 3 },
        { "Resonator", 7 },
        { "Wider", 11 },
        { "Room", 0 },
        { "Gated beside a Room", 0, 5 },
    };
    for (const auto& bus : cases)
    {
        SCOPED_TRACE (bus.name);
        const BusScene awake = scene (true, bus, wav);
        const BusScene slept = scene (false, bus, wav);
        ASSERT_EQ (awake.take.samples.size(), slept.take.samples.size());
        ASSERT_GT (slept.openPeriod, 0u);

        for (size_t p = 0; p < awake.running.size(); ++p)
            ASSERT_EQ (awake.running[p], 1) << "period " << p << " of the bus kept awake";
        for (size_t p = 0; p < slept.openPeriod; ++p)
            ASSERT_EQ (slept.running[p], 0) << "period " << p << ": the bus ran with nothing sent to it";
        // The voice starts in the first period after its event, and so does its send.
        EXPECT_EQ (slept.running[slept.openPeriod], 1);

        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < awake.take.samples.size(); ++i)
        {
            const double d = std::abs (awake.take.samples[i] - slept.take.samples[i]);
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LT (worst, 1e-9) << "first differs at period " << worstAt / 64;

        // The return is there (against the dry hit at the start of the scene), and a delay's or
        // a reverb's still rings after the send closed (0.25 s after it opened).
        const size_t open = slept.openPeriod * 64, closed = open + static_cast<size_t> (0.25 * 44100 / 32) * 64;
        Take wet, dry, tail;
        wet.samples.assign (slept.take.samples.begin() + static_cast<long> (open), slept.take.samples.end());
        dry.samples.assign (slept.take.samples.begin(), slept.take.samples.begin() + static_cast<long> (0.3 * 44100) * 2);
        dry.samples.resize (wet.samples.size(), 0.0);
        tail.samples.assign (slept.take.samples.begin() + static_cast<long> (closed), slept.take.samples.end());
        EXPECT_GT (wet.rmsDifference (dry), 0.003) << "the bus adds nothing";
        if (bus.typeA <= 2 || bus.typeA == 13 || bus.typeA == 14)
        {
            EXPECT_GT (tail.rms(), 0.002) << "the tail stopped with the send";
        }
    }
}

// Buses nothing sends to never run, whatever their effects, and stay exactly silent; a bus whose
// effects restart goes back to sleep until input comes, and one that rang out sleeps again.
TEST_F (SendBusSleep, BusesNothingReachesDoNotRunAndSleepAgainAfterASwitchOrWhenRungOut)
{
    const auto wav = writeHitWav ("hit.wav", hitFrames);
    CsoundEngine e;
    ASSERT_TRUE (start (e, false));
    const int table = load (e, wav);
    const int reverbs[] = { 1, 0, 14 }; // Reverb, Room, Ducked reverb
    for (int bus = 1; bus <= 3; ++bus)
    {
        const auto values = sendEffectToEngine (reverbs[bus - 1], 1.0f, 1.0f);
        const std::string n = std::to_string (bus);
        set (e, ("sendtype" + n).c_str(), values.code);
        set (e, ("senda" + n).c_str(), values.p1);
        set (e, ("sendb" + n).c_str(), values.p2);
        set (e, ("sendvol" + n).c_str(), 0.0);
    }
    auto runningOver = [&] (double seconds, int bus) {
        BusScene s;
        perform (e, seconds, s, bus);
        return s;
    };
    auto countRunning = [] (const BusScene& s, size_t from = 0) {
        return std::count (s.running.begin() + static_cast<long> (from), s.running.end(), 1);
    };

    // Dry hits: the voice sounds, no bus runs.
    for (int bus = 1; bus <= 3; ++bus)
    {
        hit (e, table);
        const BusScene s = runningOver (0.3, bus);
        EXPECT_GT (s.take.rms(), 0.02);
        EXPECT_EQ (countRunning (s), 0) << "bus " << bus;
    }

    // A hit into bus 1 wakes it; a switch of its effect while the tail rings fades the tail
    // out, and with nothing sent the restarted bus sleeps within a period of the switch.
    set (e, "macroB1", 1.0);
    hit (e, table);
    const BusScene woken = runningOver (0.3, 1);
    EXPECT_EQ (countRunning (woken), static_cast<long> (woken.running.size()));
    set (e, "macroB1", 0.0);
    set (e, "sendtype1", 2.0);
    const BusScene switched = runningOver (0.1, 1);
    const size_t switchEnd = static_cast<size_t> (0.02 * 44100 / 32); // the read, then the 10 ms fade
    EXPECT_GT (countRunning (switched), 0);
    EXPECT_EQ (countRunning (switched, switchEnd), 0) << "the restarted bus runs on silence";

    // Woken again by a single echo, it sleeps once it has been quiet for 6.5 s.
    const auto echo = sendEffectToEngine (2, 0.0f, 0.6f);
    set (e, "senda1", echo.p1);
    set (e, "sendb1", echo.p2);
    set (e, "macroB1", 1.0);
    hit (e, table);
    runningOver (0.05, 1);
    set (e, "macroB1", 0.0);
    const BusScene ringing = runningOver (7.5, 1);
    const long second = static_cast<long> (44100 / 32);
    EXPECT_GT (countRunning (ringing), 6 * second);
    EXPECT_EQ (ringing.running.back(), 0);
}

// A reverb started again while playing keeps its network's lines rather than clearing them (all
// six slots' lines cleared in one period stalled the audio thread), and nothing they held from
// before its start is heard: it sounds exactly as a reverb whose lines were cleared, when the
// network rings on from another reverb, when an effect in between left a tail in it, in slot B,
// with input reaching it from its first period or only later, at the shortest and longest
// live period.
TEST_F (SendBusSleep, AReverbStartedAgainHearsNothingItsLinesHeldBefore)
{
    struct Restart
    {
        const char* name;
        std::vector<BusCase> settings; // the first takes the hit, then each is switched to in turn
        bool hitAtLastSwitch;
    };
    const Restart restarts[] = {
        { "Reverb to Room while its tail rings", { { "", 1 }, { "", 0 } }, false },
        { "Ducked reverb to Delay and back", { { "", 14 }, { "", 2 }, { "", 14 } }, true },
        { "Gated beside a Wider, then Reverb", { { "", 11, 5 }, { "", 11, 1 } }, true },
    };
    const auto wav = writeHitWav ("hit.wav", hitFrames);

    for (const int period : { 32, 128 })
        for (const auto& restart : restarts)
        {
            SCOPED_TRACE (testing::Message() << restart.name << " at period " << period);
            size_t lastSwitch = 0;
            double tailAtSwitch = 0.0;
            auto render = [&] (bool clearLines) {
                BusScene s;
                CsoundEngine e;
                if (! start (e, false, period))
                {
                    ADD_FAILURE() << "the engine did not start";
                    return s.take;
                }
                set (e, "sendclearlines", clearLines ? 1.0 : 0.0);
                const int table = load (e, wav);
                auto setting = [&] (const BusCase& bus) {
                    const auto defaults = sendEffectDefaults (bus.typeA);
                    setSlots (e, bus, defaults.a, defaults.b);
                };
                setting (restart.settings.front());
                hitThroughBus (e, table, 0.4, 0.3, s);
                Take before;
                before.samples.assign (s.take.samples.end() - static_cast<long> (0.05 * 44100) * 2, s.take.samples.end());
                tailAtSwitch = before.rms();
                for (size_t i = 1; i < restart.settings.size(); ++i)
                {
                    setting (restart.settings[i]);
                    if (i + 1 == restart.settings.size())
                    {
                        lastSwitch = s.take.samples.size();
                        if (restart.hitAtLastSwitch)
                            break;
                    }
                    perform (e, 0.15, s);
                }
                set (e, "macroB1", 1.0);
                hit (e, table);
                perform (e, 0.6, s);
                return s.take;
            };
            const Take cleared = render (true);
            const Take kept = render (false);
            ASSERT_EQ (cleared.samples.size(), kept.samples.size());
            ASSERT_GT (lastSwitch, 0u);
            EXPECT_GT (tailAtSwitch, 0.005) << "the lines hold little to leak";

            double worst = 0.0;
            size_t worstAt = 0;
            for (size_t i = 0; i < kept.samples.size(); ++i)
                if (std::abs (kept.samples[i] - cleared.samples[i]) > worst)
                {
                    worst = std::abs (kept.samples[i] - cleared.samples[i]);
                    worstAt = i;
                }
            EXPECT_LT (worst, 1e-9) << "largest difference " << (static_cast<double> (worstAt) - static_cast<double> (lastSwitch)) / 2 / 44100
                                    << " s after the last switch";
            // The last 0.25 s, long after the dry hit (0.2 s) ended: the restarted reverb's tail.
            Take tail;
            tail.samples.assign (kept.samples.end() - static_cast<long> (0.25 * 44100) * 2, kept.samples.end());
            EXPECT_GT (tail.rms(), 0.005) << "the restarted reverb is not heard";
        }
}
} // namespace

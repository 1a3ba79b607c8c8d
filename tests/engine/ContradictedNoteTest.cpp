// What remains audible of a note started ahead of a host block that then does not play it: the
// engine performs the period that holds a block's last frames while it pulls that block, so a
// note on the next block's first frames is started before that block is known. When the next
// block stops the transport, the note's first frames (up to the rest of that period) are already
// rendered; it is released from the following period on and fades over its 5 ms release.
// Measured with the real processor and engine at the engine's rate, against the same session with
// no note started ahead.

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

struct Heard
{
    int frames = 0;    // from the first frame that differs audibly to the last
    float peak = 0.0f; // the largest difference
    float notePeak = 0.0f;
};

// Plays blocks of `hostBlock` frames with periods of `period` frames and stops the host on the block that holds the downbeat of bar 2, placed on that block's first frame
// inside a period that began in the block before. Returns the output from that block on.
std::vector<float> playUntilStop (const juce::MemoryBlock& state, int period, int hostBlock, bool ahead, bool stop,
                                  juce::int64& stopFrame)
{
    constexpr double rate = 44100.0;
    // The first block start after 1.2 s that lies inside a period (blocks that are whole periods
    // never end inside one: nothing is started ahead of them).
    juce::int64 e = (juce::int64) (1.2 * rate) / hostBlock * hostBlock;
    while (e % period == 0 && hostBlock % period != 0)
        e += hostBlock;
    stopFrame = e;
    // Beat 4 (bar 2's downbeat, 2 s at 120 bpm) falls on frame e.
    const juce::int64 hostStart = (juce::int64) (2.0 * rate) - e;

    GrovikAudioProcessor p;
    p.setEnginePeriodFrames (period);
    p.getMutableScheduler().startsNotesAhead = ahead;
    p.setStateInformation (state.getData(), (int) state.getSize());
    TestPlayHead head;
    head.sampleRate = rate;
    head.samplePosition = hostStart;
    p.setPlayHead (&head);
    p.prepareToPlay (rate, hostBlock);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, hostBlock);
    for (juce::int64 frame = 0; frame < e + (juce::int64) (0.1 * rate); frame += hostBlock)
    {
        if (frame == e && stop)
            head.playing = false;
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        if (frame >= e)
            for (int i = 0; i < hostBlock; ++i)
                out.push_back (buffer.getSample (0, i));
        if (head.playing)
            head.samplePosition += hostBlock;
    }
    p.releaseResources();
    p.setPlayHead (nullptr);
    return out;
}

Heard measure (const juce::MemoryBlock& state, int period, int hostBlock)
{
    juce::int64 e = 0;
    const auto contradicted = playUntilStop (state, period, hostBlock, true, true, e);
    const auto reference = playUntilStop (state, period, hostBlock, false, true, e);
    const auto played = playUntilStop (state, period, hostBlock, false, false, e);
    // The cut-off note leaves the output stage's DC blocker a small offset that decays for a
    // tenth of a second, under -45 dB: the difference is taken above 20 Hz and counted where it
    // exceeds -40 dB.
    Heard heard;
    const double pole = std::exp (-2.0 * juce::MathConstants<double>::pi * 20.0 / 44100.0);
    double previous = 0.0, highPassed = 0.0;
    int first = -1;
    for (size_t i = 0; i < contradicted.size() && i < reference.size(); ++i)
    {
        const double d = (double) contradicted[i] - (double) reference[i];
        highPassed = pole * (highPassed + d - previous);
        previous = d;
        if (std::abs (highPassed) > 1.0e-2)
        {
            first = first < 0 ? (int) i : first;
            heard.frames = (int) i + 1 - first;
        }
        heard.peak = std::max (heard.peak, (float) std::abs (d));
    }
    for (size_t i = 0; i < played.size() && i < 441; ++i)
        heard.notePeak = std::max (heard.notePeak, std::abs (played[i] - reference[i]));
    return heard;
}
} // namespace

// Of a note the host's next block contradicts, at most the rest of the period it was started in,
// one period more and the release's fade can be heard (blocks that are whole periods leave nothing): its onset
// at up to its own peak, then the fade.
TEST (ContradictedNote, OnlyTheRestOfItsPeriodAndAShortFadeRemain)
{
    ASSERT_TRUE (installFactorySamples());
    // The note alone on its track. (A note started ahead also chokes the voice its track was
    // still playing, as every new hit does; that cut is not undone by the release.)
    BeatSpec wanted;
    wanted.notes[0][0] = { 16 };
    const auto state = makeHostState (wanted);
    for (const int period : { 32, 64, 128 })
        for (const int hostBlock : { 32, 128, 333, 1024 })
        {
            SCOPED_TRACE (testing::Message() << "periods of " << period << ", host blocks of " << hostBlock);
            const auto heard = measure (state, period, hostBlock);
            std::printf ("contradicted note: period %d, host block %d: %d frames heard, peak %.4f (the note's own first 10 ms: %.4f)\n",
                         period, hostBlock, heard.frames, heard.peak, heard.notePeak);
            EXPECT_GT (heard.notePeak, 0.1f);
            if (hostBlock % period == 0)
            {
                EXPECT_EQ (heard.frames, 0);
                continue;
            }
            // The rest of the period, the period the release starts in, and the release's fade
            // (its 5 ms, stepped per period, and the output stage settling): within 10 ms.
            EXPECT_LE (heard.frames, 2 * period + 441);
            EXPECT_LE (heard.peak, heard.notePeak + 0.01f);
        }
}

// The audition of a track: the sample it plays now, once, with its play region, on the live
// engine while the transport stands still.

#include "TestEnvironment.h"
#include "MessageLoop.h"
#include "WavFixture.h"

#include "engine/GrovikAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// The loudest sample of the left channel over the next `seconds`, in windows of `window` seconds.
std::vector<float> peaks (GrovikAudioProcessor& p, double seconds, double window = 0.05)
{
    std::vector<float> result;
    juce::AudioBuffer<float> buffer (2, 256);
    float peak = 0.0f;
    int inWindow = 0;
    const int perWindow = (int) (window * 44100.0);
    for (int done = 0; done < (int) (seconds * 44100.0); done += 256)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, 256));
        if ((inWindow += 256) >= perWindow)
        {
            result.push_back (peak);
            peak = 0.0f;
            inWindow = 0;
        }
    }
    return result;
}

TEST (ProcessorAudition, PlaysTheTracksSampleOnceWithItsRegion)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    const auto file = juce::File (juce::String (privateRoot())).getChildFile ("audition").getChildFile ("tone.wav");
    juce::AudioBuffer<float> tone (1, 22050); // half a second at a steady level
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 300.0 * i / 44100.0));
    ASSERT_TRUE (writeWavFile (file, tone));

    p->auditionPad (2); // before the engine runs: nothing, and no crash
    p->prepareToPlay (44100.0, 256);
    p->setTrackCustomSample (2, file.getFullPathName());
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    p->retryPendingSampleLoads();

    const auto quiet = peaks (*p, 0.2);
    EXPECT_LT (*std::max_element (quiet.begin(), quiet.end()), 0.001f) << "the transport stands still";

    p->auditionPad (2);
    const auto whole = peaks (*p, 0.8);
    EXPECT_GT (whole[2], 0.05f) << "it sounds";
    EXPECT_GT (whole[7], 0.05f) << "the whole half second";
    EXPECT_LT (whole[14], 0.001f) << "once";

    // A tenth of the sample: silent well before the whole would end.
    p->getProjectStateService().setSampleRegion (2, { 0.0f, 0.1f, false, false }, true);
    p->auditionPad (2);
    const auto part = peaks (*p, 0.5);
    EXPECT_GT (part[0], 0.05f);
    EXPECT_LT (part[4], 0.001f);

    p->setTrackCustomSample (11, {}); // a track without a sample stays silent
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    p->auditionPad (11);
    const auto none = peaks (*p, 0.3);
    EXPECT_LT (*std::max_element (none.begin(), none.end()), 0.001f);
    p->releaseResources();
}
} // namespace

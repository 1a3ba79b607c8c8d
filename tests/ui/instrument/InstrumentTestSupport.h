#pragma once

// What the instrument screen's tests share: a processor with its project, sample files written
// by the test, track sample choices set up in the sample store, and mouse events with buttons.

#include "MessageLoop.h"
#include "TestEnvironment.h"
#include "WavFixture.h"
#include "ui/SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"

#include <gtest/gtest.h>

namespace brindlex::test
{
// A fresh folder for one test's files.
inline juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File (juce::String (privateRoot())).getChildFile ("instrument").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A silent-free test file: `seconds` of a sine at 220 Hz on every channel.
inline juce::File writeSample (const juce::File& file, double rate = 44100.0, int channels = 1, double seconds = 0.25)
{
    juce::AudioBuffer<float> audio (channels, std::max (1, (int) std::llround (seconds * rate)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
    EXPECT_TRUE (writeWavFile (file, audio, rate)) << file.getFullPathName();
    return file;
}

// A mouse event with explicit buttons and a mouse-down position (for drags).
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(), downPosition,
                             juce::Time::getCurrentTime(), clicks, false);
}

inline juce::MouseEvent leftAt (juce::Component& c, juce::Point<float> p, int clicks = 1)
{
    return mouseEvent (c, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), p, clicks);
}

inline juce::MouseEvent rightAt (juce::Component& c, juce::Point<float> p)
{
    return mouseEvent (c, p, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), p);
}

// Records a parameter's change gestures (true = begin, false = end).
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    std::vector<bool> gestures;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
};

struct ProcessorFixture : ::testing::Test
{
    std::unique_ptr<grovik::GrovikAudioProcessor> processor = std::make_unique<grovik::GrovikAudioProcessor>();
    grovik::ProjectStateService& service = processor->getProjectStateService();
    grovik::FactorySampleStore& store = processor->getSampleStore();

    // Gives a track `factoryCount` factory choices and, when wanted, an own file, all real WAVs.
    void setUpChoices (int track, int factoryCount, bool ownFile, const juce::String& folderName = "choices")
    {
        const auto folder = freshFolder (folderName + juce::String (track));
        juce::StringArray paths;
        for (int n = 1; n <= factoryCount; ++n)
            paths.add (writeSample (folder.getChildFile ("factory" + juce::String (n) + ".wav")).getFullPathName());
        store.factoryOptions[(size_t) track] = paths;
        store.factoryOptionCount[(size_t) track] = factoryCount;
        store.customPath[(size_t) track] = ownFile ? writeSample (folder.getChildFile ("mine.wav")).getFullPathName() : juce::String();
    }

    ~ProcessorFixture() override
    {
        processor->waitForSampleLoads (brindlex::test::defaultWaitMs);
    }
};
} // namespace brindlex::test

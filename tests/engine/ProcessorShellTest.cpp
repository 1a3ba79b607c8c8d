/*
 * A single processor is built but not prepared, then asked what a host asks first: its name,
 * silent input side, stereo output bus, MIDI directions, tail and program count.
 */
#include "engine/GrovikAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProcessorShell, DeclaresAStereoInstrumentWithMidiInAndOut)
{
    grovik::GrovikAudioProcessor p;
    EXPECT_EQ (p.getName(), "Brindlex");
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
}
} // namespace

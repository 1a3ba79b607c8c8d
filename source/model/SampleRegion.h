#pragma once

#include <juce_core/juce_core.h>

namespace grovik::sample
{
// A region as the engine's note event takes it: frames, and 1.0 or 0.0 for the two switches.
// All zeros means "play the whole sample".
struct RegionFrames
{
    double startFrame = 0.0;
    double endFrame = 0.0;
    double reverse = 0.0;
    double loop = 0.0;
    double reserved = 0.0;
};

// The part of a track's sample that plays, start and end as fractions of the sample's length.
struct Region
{
    static constexpr float maximumStart = 0.995f;
    static constexpr float minimumLength = 0.005f;
    static constexpr double framesPerSecond = 44100.0;

    float start = 0.0f;
    float end = 1.0f;
    bool reverse = false;
    bool loop = false;

    bool operator== (const Region& o) const noexcept
    {
        return start == o.start && end == o.end && reverse == o.reverse && loop == o.loop;
    }
    bool operator!= (const Region& o) const noexcept { return ! operator== (o); }

    // The same rule wherever a region is read, stored or played: start within 0..0.995, end at
    // most 1 and at least start + 0.005. Non-finite fractions fall back to the full sample's.
    Region normalised() const noexcept;
    bool isDefault() const noexcept { return *this == Region {}; }

    // "start end reverse loop" with six decimals, independent of the C locale.
    juce::String toString() const;
    // Four numbers as toString writes them (any non-zero integer switches on); anything else,
    // non-finite numbers included, gives the default region.
    static Region fromString (const juce::String& text);
    // Older projects stored five numbers, "start end reverse loop length": true when all five
    // were read (the region as read, not yet normalised, and the fifth number).
    static bool fromLegacyString (const juce::String& text, Region& region, float& fifth);

    // Pure and allocation-free: the sequencer calls these on the audio thread.
    RegionFrames toFrames (int frameCount) const noexcept;
    double durationSeconds (int frameCount, double loopSeconds) const noexcept;
};
} // namespace grovik::sample

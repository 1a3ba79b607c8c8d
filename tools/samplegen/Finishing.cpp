/*
 * Turns a raw stereo render into a levelled buffer and then into the bytes of a WAV file.
 * finishSample works in place and belongs before encodeWav24, which does no levelling of its own
 * beyond clamping to the 24-bit range. The put helpers append little-endian fields to one growing
 * byte vector, so the order of the calls is the file layout.
 */
#include "Finishing.h"

#include <algorithm>
#include <cmath>

namespace samplegen
{
void finishSample (Stereo& sample, double fadeOutSeconds)
{
    const std::size_t frames = sample.size();
    const std::size_t fadeIn = std::min (frames, framesFor (0.0005));
    const std::size_t fadeOut = std::min (frames, framesFor (fadeOutSeconds));

    // One peak covers both sides, so a single gain keeps the stereo balance; it is taken after the
    // filter and fades because both change the level.
    double peak = 0;
    for (auto* side : { &sample.left, &sample.right })
    {
        // Two poles at 18 Hz: takes out the offset that a swept sine starting at zero phase
        // leaves behind, without thinning the lowest kicks.
        FilterChain dcBlock;
        dcBlock.then (Biquad::highPass (18.0, 0.707));
        for (std::size_t i = 0; i < frames; ++i)
        {
            double v = dcBlock.process ((*side)[i]);
            if (i < fadeIn)
                v *= 0.5 - 0.5 * std::cos (kPi * static_cast<double> (i) / static_cast<double> (fadeIn));
            // The last frame has fromEnd 0 and so ends at exactly zero. A zero-length fade never
            // enters its branch, which also avoids dividing by zero.
            const std::size_t fromEnd = frames - 1 - i;
            if (fromEnd < fadeOut)
                v *= 0.5 - 0.5 * std::cos (kPi * static_cast<double> (fromEnd) / static_cast<double> (fadeOut));
            (*side)[i] = v;
            peak = std::max (peak, std::abs (v));
        }
    }

    // An empty or silent buffer has no peak to scale from, and dividing by it would give an
    // infinite gain.
    if (peak <= 0.0)
        return;
    const double gain = kTargetPeak / peak;
    for (auto* side : { &sample.left, &sample.right })
        for (double& v : *side)
            v *= gain;
}

namespace
{
void put16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back (static_cast<std::uint8_t> (v & 0xff));
    out.push_back (static_cast<std::uint8_t> ((v >> 8) & 0xff));
}

void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16 (out, v & 0xffff);
    put16 (out, v >> 16);
}

void putTag (std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert (out.end(), tag, tag + 4);
}

void put24 (std::vector<std::uint8_t>& out, double value)
{
    constexpr double fullScale = 8388607.0;
    const auto v = static_cast<std::int32_t> (std::clamp (std::lround (value * fullScale), -8388608L, 8388607L));
    // Going through unsigned keeps the two's complement pattern, so -1 is written as ff ff ff.
    const auto bits = static_cast<std::uint32_t> (v);
    out.push_back (static_cast<std::uint8_t> (bits & 0xff));
    out.push_back (static_cast<std::uint8_t> ((bits >> 8) & 0xff));
    out.push_back (static_cast<std::uint8_t> ((bits >> 16) & 0xff));
}
} // namespace

std::vector<std::uint8_t> encodeWav24 (const Stereo& sample)
{
    constexpr std::uint32_t channels = 2, bytesPerSample = 3, rate = 44100;
    const auto dataBytes = static_cast<std::uint32_t> (sample.size() * channels * bytesPerSample);

    std::vector<std::uint8_t> out;
    out.reserve (44 + dataBytes);
    putTag (out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 is 36.
    put32 (out, 36 + dataBytes);
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, 1); // integer PCM
    put16 (out, channels);
    put32 (out, rate);
    put32 (out, rate * channels * bytesPerSample);
    put16 (out, channels * bytesPerSample);
    put16 (out, bytesPerSample * 8);
    putTag (out, "data");
    put32 (out, dataBytes);
    for (std::size_t i = 0; i < sample.size(); ++i)
    {
        put24 (out, sample.left[i]);
        put24 (out, sample.right[i]);
    }
    return out;
}
} // namespace samplegen

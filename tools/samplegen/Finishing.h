#pragma once

// The last pass every factory sample goes through, and its encoding as a WAV file.

#include "Dsp.h"

#include <cstdint>
#include <vector>

namespace samplegen
{
// Peak level every sample is normalised to: -1 dBFS.
constexpr double kTargetPeak = 0.89125093813374556;

// Removes DC and sub-sonic rumble, fades the first half millisecond in and the last
// `fadeOutSeconds` out (raised cosine), and normalises the louder side to kTargetPeak.
void finishSample (Stereo& sample, double fadeOutSeconds);

// A 44.1 kHz, 24-bit PCM, two-channel WAV file image.
std::vector<std::uint8_t> encodeWav24 (const Stereo& sample);
} // namespace samplegen

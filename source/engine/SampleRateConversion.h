#pragma once

namespace grovik
{
// Converts one channel of audio from `sourceRate` to `targetRate` through a band-limited
// resampler: what lies above the lower rate's Nyquist frequency is filtered out instead of
// folding back into the audible band, and the output keeps the input's timing (no filter delay).
// Fills exactly `outputFrames` values of `output` (zeros past the converted audio). False when
// the conversion failed; `output` is then silent.
bool resampleChannel (const float* input, int inputFrames, double sourceRate, double targetRate, float* output,
                      int outputFrames);
} // namespace grovik

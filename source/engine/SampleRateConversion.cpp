#include "engine/SampleRateConversion.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace grovik
{
bool resampleChannel (const float* input, int inputFrames, double sourceRate, double targetRate, float* output,
                      int outputFrames)
{
    if (output == nullptr || outputFrames <= 0)
        return false;
    std::fill (output, output + outputFrames, 0.0f);
    if (input == nullptr || inputFrames <= 0 || ! (sourceRate > 0.0) || ! (targetRate > 0.0) || ! std::isfinite (sourceRate)
        || ! std::isfinite (targetRate))
        return false;

    // High quality (20-bit precision, more than the 16-bit files it writes) on the calling
    // thread alone: the library starts no threads of its own.
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    size_t done = 0;
    const auto error = soxr_oneshot (sourceRate, targetRate, 1, input, (size_t) inputFrames, nullptr, output,
                                     (size_t) outputFrames, &done, &io, &quality, &runtime);
    if (error != nullptr)
    {
        std::fill (output, output + outputFrames, 0.0f);
        return false;
    }
    return true;
}
} // namespace grovik

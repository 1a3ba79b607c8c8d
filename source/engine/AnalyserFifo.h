#pragma once

// The analyser tap's lock-free FIFO: the audio thread writes each engine period's tapped samples,
// the EQ editor's analyser reads them on the message thread. One writer and one reader; neither
// side locks or allocates.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace grovik
{
class AnalyserFifo
{
public:
    explicit AnalyserFifo (int capacity) : fifo (capacity), buffer (new float[(size_t) capacity]()) {}

    int freeSpace() const noexcept { return fifo.getFreeSpace(); }

    // Writer side: as many of the samples as fit, converted to float; returns how many.
    int write (const double* samples, int count) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (std::max (0, count), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            buffer[(size_t) (start1 + i)] = (float) samples[i];
        for (int i = 0; i < size2; ++i)
            buffer[(size_t) (start2 + i)] = (float) samples[size1 + i];
        fifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

    // Reader side: copies up to `count` of the oldest samples; returns how many.
    int read (float* destination, int count) noexcept
    {
        if (destination == nullptr || count <= 0)
            return 0;
        int start1, size1, start2, size2;
        fifo.prepareToRead (count, start1, size1, start2, size2);
        if (size1 > 0)
            std::memcpy (destination, buffer.get() + start1, sizeof (float) * (size_t) size1);
        if (size2 > 0)
            std::memcpy (destination + size1, buffer.get() + start2, sizeof (float) * (size_t) size2);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

private:
    juce::AbstractFifo fifo;
    std::unique_ptr<float[]> buffer;
};
} // namespace grovik

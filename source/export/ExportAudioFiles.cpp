#include "export/ExportAudioFiles.h"

#include <limits>

namespace grovik
{
std::unique_ptr<juce::AudioBuffer<float>> readAudioAsStereo (juce::AudioFormatManager& formats, const juce::File& file,
                                                              double& rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return nullptr;

    const int channels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (std::max (2, channels), length);
    buffer->clear();
    if (! reader->read (buffer.get(), 0, length, 0, true, channels > 1))
        return nullptr;
    if (channels == 1)
        buffer->copyFrom (1, 0, *buffer, 0, 0, length);
    rate = reader->sampleRate;
    return buffer;
}
} // namespace grovik

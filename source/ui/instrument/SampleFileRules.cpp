#include "ui/instrument/SampleFileRules.h"

#include "model/RegularFiles.h"

#include <memory>

namespace grovik::samplefiles
{
bool isAcceptableSampleRate (double rate)
{
    return rate == 44100.0 || rate == 48000.0 || rate == 88200.0 || rate == 96000.0;
}

bool isAcceptableSampleFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! isRegularFile (file))
        return false;
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const double rate = reader->sampleRate;
    return isAcceptableSampleRate (rate) && reader->numChannels >= 1 && reader->numChannels <= 2
           && reader->lengthInSamples > 0 && (double) reader->lengthInSamples / rate <= maximumSeconds;
}

bool hasSampleExtension (const juce::File& file)
{
    return file.hasFileExtension ("wav;aiff;aif");
}

juce::String displayName (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFileNameWithoutExtension();
    // A relative path (from an old project) is named by its last part alone.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::File readableSampleFile (const juce::String& path)
{
    const auto file = fileForAbsolutePath (path);
    return isRegularFile (file) ? file : juce::File();
}
} // namespace grovik::samplefiles

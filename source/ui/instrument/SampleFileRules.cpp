#include "ui/instrument/SampleFileRules.h"

#include "model/RegularFiles.h"
#include "model/SampleFileCheck.h"

#include <memory>

namespace grovik::samplefiles
{
bool isAcceptableSampleRate (double rate)
{
    return rate == 44100.0 || rate == 48000.0 || rate == 88200.0 || rate == 96000.0;
}

bool isAcceptableSampleFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    // What every reader of a sample accepts, and on top of it what this screen's import asks for.
    const auto checked = samples::openSample (formats, file);
    return checked && isAcceptableSampleRate (checked.reader->sampleRate) && checked.reader->numChannels <= 2
           && checked.reader->lengthInSamples > 0 && (double) checked.reader->lengthInSamples / checked.reader->sampleRate <= maximumSeconds;
}

bool hasSampleExtension (const juce::File& file)
{
    return file.hasFileExtension ("wav;aiff;aif");
}

juce::String displayName (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    if (const auto file = fileForAbsolutePath (path); file != juce::File())
        return file.getFileNameWithoutExtension();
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

#include "WavFixture.h"

namespace brindlex::test
{
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> decayingSine (double hz, double seconds, double rate)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        audio.setSample (0, i, (float) (0.8 * std::exp (-6.0 * t) * std::sin (juce::MathConstants<double>::twoPi * hz * t)));
    }
    return audio;
}
} // namespace brindlex::test

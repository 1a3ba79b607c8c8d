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

bool writeWavClaiming (const juce::File& file, int channels, juce::uint32 rate, int bits, juce::uint32 claimedDataBytes,
                       int presentDataBytes)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (juce::uint32) channels * (juce::uint32) bits / 8;
    out.write ("RIFF", 4);
    // The RIFF size covers the claimed data (as far as 32 bits go), so a reader walks up to it.
    out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (0xffffffffu, 36u + (juce::uint64) claimedDataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) claimedDataBytes);
    for (int i = 0; i < presentDataBytes; ++i)
        out.writeByte (0);
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace brindlex::test

#include "export/ExportAudioFiles.h"

#include "engine/PageMapping.h"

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

namespace
{
// Hands everything on to a stream the caller owns and remembers whether any of it was refused.
class FailureRecordingStream final : public juce::OutputStream
{
public:
    FailureRecordingStream (juce::OutputStream& s, bool& f) : inner (s), failed (f) {}

    void flush() override { inner.flush(); }
    bool setPosition (juce::int64 position) override { return record (inner.setPosition (position)); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool write (const void* data, size_t bytes) override { return record (inner.write (data, bytes)); }

private:
    bool record (bool ok)
    {
        failed = failed || ! ok;
        return ok;
    }

    juce::OutputStream& inner;
    bool& failed;
};
} // namespace

bool writeWav16 (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer, double rate)
{
    bool failed = false;
    auto recording = std::make_unique<FailureRecordingStream> (stream, failed);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (recording.get(), rate, (unsigned) buffer.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    recording.release(); // the writer owns it now
    const bool written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset(); // completes the header
    return written && ! failed;
}

bool writeWav16File (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    juce::MemoryBlock bytes;
    if (! encodeWav16 (buffer, rate, bytes))
    {
        file.deleteFile();
        return false;
    }
    return writeFileBytes (file, bytes);
}

bool encodeWav16 (const juce::AudioBuffer<float>& buffer, double rate, juce::MemoryBlock& bytes)
{
    // Room for the header and every frame, made and mapped at once rather than grown and faulted
    // in as the writer appends.
    const auto dataBytes = (size_t) buffer.getNumSamples() * (size_t) buffer.getNumChannels() * 2;
    bytes.setSize (dataBytes + 4096, false);
    mapForWriting (bytes.getData(), bytes.getSize());
    juce::MemoryOutputStream stream (bytes, false);
    const bool ok = writeWav16 (stream, buffer, rate);
    stream.flush(); // leaves the block at the bytes written
    return ok;
}

bool writeFileBytes (const juce::File& file, const juce::MemoryBlock& bytes, FileDurability durability)
{
    file.deleteFile();
    bool ok = false;
    {
        // Unbuffered: write() reaches the file at once and reports what the disk refused.
        juce::FileOutputStream stream (file, 0);
        ok = stream.openedOk() && stream.write (bytes.getData(), bytes.getSize());
        if (durability == FileDurability::onDisk)
            stream.flush(); // waits for the disk
        ok = ok && stream.getStatus().wasOk();
    }
    if (! ok)
        file.deleteFile();
    return ok;
}
} // namespace grovik

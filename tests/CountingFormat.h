#pragma once

// One of JUCE's formats (FLAC, Ogg Vorbis) that counts what its readers are given and take from
// their streams, with two moments a test can act on: as a reader is asked for (after the sample
// check read the file, before the reader reads anything) and as a reader is first asked for
// samples (after the check and the reader's opening, before it decodes any audio for a caller).

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace brindlex::test
{
template <typename Format>
class CountingFormat final : public juce::AudioFormat
{
public:
    CountingFormat() : juce::AudioFormat (Format().getFormatName(), Format().getFileExtensions()) {}

    juce::Array<int> getPossibleSampleRates() override { return format.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return format.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        givenBytes = in->getTotalLength();
        if (beforeOpening)
            beforeOpening();
        auto counted = std::make_unique<CountingStream> (in, bytesRead, furthestRead);
        if (auto* reader = format.createReaderFor (counted.get(), false))
        {
            counted.release(); // the reader owns it now
            if (! beforeFirstRead)
                return reader;
            return new FirstReadHook (std::unique_ptr<juce::AudioFormatReader> (reader), beforeFirstRead);
        }
        counted->source.release();
        if (deleteStreamIfOpeningFails)
            delete in;
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    juce::int64 bytesRead = 0;              // by every reader, each byte as often as it was read
    juce::int64 furthestRead = 0;           // the end of the furthest byte any reader read
    juce::int64 givenBytes = -1;            // the length of the stream the last reader was given
    std::function<void()> beforeOpening;    // runs as a reader is asked for, before it reads anything
    std::function<void()> beforeFirstRead;  // runs as each reader is first asked for samples

private:
    struct CountingStream final : juce::InputStream
    {
        CountingStream (juce::InputStream* s, juce::int64& c, juce::int64& f) : source (s), count (c), furthest (f) {}

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        int read (void* buffer, int bytes) override
        {
            const auto at = source->getPosition();
            const int got = source->read (buffer, bytes);
            count += std::max (0, got);
            furthest = std::max (furthest, at + std::max (0, got));
            return got;
        }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        std::unique_ptr<juce::InputStream> source;
        juce::int64& count;
        juce::int64& furthest;
    };

    // JUCE's reader, with `hook` run before its first read of samples. What its owner sets here
    // (the length, the rate) holds for JUCE's reader too.
    struct FirstReadHook final : juce::AudioFormatReader
    {
        FirstReadHook (std::unique_ptr<juce::AudioFormatReader> r, std::function<void()> h)
            : juce::AudioFormatReader (nullptr, r->getFormatName()), inner (std::move (r)), hook (std::move (h))
        {
            sampleRate = inner->sampleRate;
            bitsPerSample = inner->bitsPerSample;
            lengthInSamples = inner->lengthInSamples;
            numChannels = inner->numChannels;
            usesFloatingPointData = inner->usesFloatingPointData;
        }

        bool readSamples (int* const* dest, int destChannels, int offset, juce::int64 start, int samples) override
        {
            if (! hooked)
            {
                hooked = true;
                hook();
            }
            inner->lengthInSamples = lengthInSamples;
            inner->sampleRate = sampleRate;
            return inner->readSamples (dest, destChannels, offset, start, samples);
        }

        std::unique_ptr<juce::AudioFormatReader> inner;
        std::function<void()> hook;
        bool hooked = false;
    };

    Format format;
};
using CountingFlacFormat = CountingFormat<juce::FlacAudioFormat>;

// Counting FLAC, WAV and AIFF formats registered with a format manager (WAV as its default, as
// the product registers it), which owns them, and a writer of each kind for a test's files.
struct CountingSampleFormats
{
    explicit CountingSampleFormats (juce::AudioFormatManager& formats)
    {
        formats.registerFormat (wav, true);
        formats.registerFormat (flac, false);
        formats.registerFormat (aiff, false);
    }

    CountingFormat<juce::WavAudioFormat>* wav = new CountingFormat<juce::WavAudioFormat>();
    CountingFlacFormat* flac = new CountingFlacFormat();
    CountingFormat<juce::AiffAudioFormat>* aiff = new CountingFormat<juce::AiffAudioFormat>();
    juce::FlacAudioFormat flacWriter;
    juce::WavAudioFormat wavWriter;
    juce::AiffAudioFormat aiffWriter;

    // Each format as a test walks them: a file name of its kind, its writer and its reader's hooks.
    struct Kind
    {
        juce::String fileName;
        juce::AudioFormat& writer;
        std::function<void()>& beforeOpening;
        std::function<void()>& beforeFirstRead;
    };
    std::vector<Kind> kinds (const juce::String& name)
    {
        return { { name + ".flac", flacWriter, flac->beforeOpening, flac->beforeFirstRead },
                 { name + ".wav", wavWriter, wav->beforeOpening, wav->beforeFirstRead },
                 { name + ".aiff", aiffWriter, aiff->beforeOpening, aiff->beforeFirstRead } };
    }
};
using CountingOggFormat = CountingFormat<juce::OggVorbisAudioFormat>;
} // namespace brindlex::test

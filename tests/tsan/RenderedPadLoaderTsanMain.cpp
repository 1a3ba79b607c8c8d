// Built on its own with -fsanitize=thread (see tests/CMakeLists.txt; built on request): the pad
// bank's rendered-pad loader with a real worker thread and message loop. Its receiver is
// destroyed while reads are running, before and after results were posted, and the loader is
// joined in the middle of reads, so the sanitizer sees every cross-thread access of that path.
#include "ui/beats/RenderedPadLoader.h"

#include <cstdio>
#include <memory>
#include <random>

namespace
{
struct CountingReceiver : grovik::RenderedPadLoader::Receiver
{
    int delivered = 0;
    std::uint32_t lastGeneration[16] {};
    void onDidLoadRenderedAudio (grovik::RenderedPadLoader::Result result) override
    {
        if (result.audio != nullptr && result.pad >= 0 && result.pad < 16)
        {
            ++delivered;
            lastGeneration[result.pad] = result.generation;
        }
    }
};

bool writeSine (const juce::File& file, double seconds)
{
    const int frames = (int) (seconds * 48000.0);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.3f * (float) std::sin (0.02 * i));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 48000.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

int main()
{
    juce::MessageManager::getInstance();
    int failures = 0;
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rendered-pad-tsan.wav");
        if (! writeSine (file, 4.0))
        {
            std::printf ("could not write the test file\n");
            return 2;
        }

        // Complete loads: every pad once, each with its newest generation.
        {
            CountingReceiver receiver;
            grovik::RenderedPadLoader loader (formats, receiver);
            for (int pad = 0; pad < 16; ++pad)
                loader.load (pad, file, 7);
            // As long as the tests wait for any condition: under the sanitizer, on a busy
            // machine, sixteen reads may take long; only loads that never come meet it.
            const auto end = juce::Time::getMillisecondCounter() + 120000;
            while (receiver.delivered < 16 && juce::Time::getMillisecondCounter() < end)
                pump (5);
            if (receiver.delivered != 16)
                ++failures;
        }

        // The receiver and the loader go away in the middle of reads, at varying moments.
        std::mt19937 random (17);
        for (int round = 0; round < 40; ++round)
        {
            auto receiver = std::make_unique<CountingReceiver>();
            auto loader = std::make_unique<grovik::RenderedPadLoader> (formats, *receiver);
            for (int pad = 0; pad < 16; ++pad)
                loader->load (pad, file, (std::uint32_t) round);
            juce::Thread::sleep ((int) (random() % 30));
            if (round % 2 == 0)
                pump (1); // some results reach the receiver first
            if (round % 3 == 0)
            {
                receiver.reset(); // results still posted find nobody
                loader.reset();
            }
            else
            {
                loader.reset();
                receiver.reset();
            }
            pump (5);
        }
        pump (50);
        file.deleteFile();
    }
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    std::printf ("rendered pad loader under ThreadSanitizer: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}

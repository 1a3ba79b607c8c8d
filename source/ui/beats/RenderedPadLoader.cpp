/*
 * Reads audio files on a background thread and delivers them to a receiver on the message thread.
 * load() queues a request under the lock and wakes run(), which takes requests in order of arrival
 * and reads each through readStereo(). The pad and generation travel with the result, so the
 * receiver can tell which request it answers.
 */
#include "ui/beats/RenderedPadLoader.h"

namespace grovik
{
RenderedPadLoader::RenderedPadLoader (juce::AudioFormatManager& f, Receiver& r)
    : juce::Thread ("RenderedPadLoader"), formats (f), receiver (&r)
{
}

RenderedPadLoader::~RenderedPadLoader()
{
    signalThreadShouldExit();
    // The thread may be waiting without a timeout, and the exit flag alone wouldn't wake it.
    wake.signal();
    // Never killed: a read checks for the stop between chunks, so the wait is short.
    waitForThreadToExit (-1);
}

void RenderedPadLoader::load (int pad, const juce::File& file, std::uint32_t generation)
{
    {
        const juce::ScopedLock sl (lock);
        requests.push_back ({ pad, file, generation });
    }
    if (! isThreadRunning())
        startThread();
    // Signalled after queueing: if the thread has just found the queue empty but isn't waiting
    // yet, the event stays set and its wait returns at once.
    wake.signal();
}

std::unique_ptr<juce::AudioBuffer<float>> RenderedPadLoader::readStereo (juce::AudioFormatManager& formats, const juce::File& file,
                                                                         double& rate, const std::function<bool()>& shouldStop,
                                                                         juce::int64 frameLimit)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // Written as a negated comparison so that a sample rate that is not a number is refused too.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
        return nullptr;

    const int length = (int) std::min (reader->lengthInSamples, std::min (frameLimit, maxFrames));
    auto audio = std::make_unique<juce::AudioBuffer<float>> (2, length);
    audio->clear();
    const bool stereo = reader->numChannels > 1;
    for (int start = 0; start < length; start += chunkFrames)
    {
        if (shouldStop && shouldStop())
            return nullptr;
        const int count = std::min (chunkFrames, length - start);
        if (! reader->read (audio.get(), start, count, start, true, stereo))
            return nullptr;
    }
    // A mono file was read into the left channel only, so it is copied to the right.
    if (! stereo)
        audio->copyFrom (1, 0, *audio, 0, 0, length);
    // Written only on success; after a null result the caller's rate is unchanged.
    rate = reader->sampleRate;
    return audio;
}

void RenderedPadLoader::run()
{
    while (! threadShouldExit())
    {
        // Pad -1 marks an empty queue, so that the wait below happens outside the lock and load()
        // isn't blocked. Real requests therefore need a pad of 0 or more.
        Request request;
        {
            const juce::ScopedLock sl (lock);
            if (requests.empty())
                request.pad = -1;
            else
            {
                request = requests.front();
                requests.pop_front();
            }
        }
        if (request.pad < 0)
        {
            wake.wait (-1);
            continue;
        }

        double rate = 0.0;
        auto audio = readStereo (formats, request.file, rate, [this] { return threadShouldExit(); });
        // Unreadable files are skipped: the pad simply has no rendered audio.
        if (audio == nullptr || threadShouldExit())
            continue;
        // callAsync() takes a copyable function, so the result is held by a shared pointer and
        // moved out only on delivery.
        auto result = std::make_shared<Result>();
        *result = { request.pad, request.generation, std::move (audio), rate };
        // The receiver is looked up when the message runs, not now; if it is null by then, the
        // result is dropped.
        juce::MessageManager::callAsync ([target = receiver, result] {
            if (auto* r = target.get())
                r->onDidLoadRenderedAudio (std::move (*result));
        });
    }
}
} // namespace grovik

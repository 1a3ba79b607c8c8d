#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace grovik
{
// Reads rendered pads' audio files on one worker thread that its owner joins when it destroys
// the loader: no read outlives the owner. Every request carries a generation, which comes back
// with its audio so the receiver can drop a result that a newer request has overtaken. Results
// reach the receiver on the message thread through a weak reference: a result that arrives after
// the receiver is gone is dropped with its audio.
class RenderedPadLoader : private juce::Thread
{
public:
    struct Result
    {
        int pad = -1;
        std::uint32_t generation = 0;
        std::unique_ptr<juce::AudioBuffer<float>> audio;
        double sampleRate = 0.0;
    };

    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        // Message thread.
        virtual void onDidLoadRenderedAudio (Result result) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Receiver)
    };

    // A rendered pad plays at most this many frames: a file that claims more is cut there,
    // so a broken or foreign header can never make the loader allocate without bound.
    static constexpr juce::int64 maxFrames = juce::int64 (1) << 24;
    static constexpr int chunkFrames = 1 << 16;

    // Made on the message thread.
    RenderedPadLoader (juce::AudioFormatManager& formats, Receiver& receiver);
    // Asks the worker to stop (a read in progress stops at its next chunk) and waits for it.
    ~RenderedPadLoader() override;

    void load (int pad, const juce::File& file, std::uint32_t generation);

    // The file as a two-channel buffer (a mono file on both), at most frameLimit long; null when
    // no reader can be made or the read is stopped. `shouldStop` is asked between chunks.
    static std::unique_ptr<juce::AudioBuffer<float>> readStereo (juce::AudioFormatManager&, const juce::File&, double& rate,
                                                                 const std::function<bool()>& shouldStop,
                                                                 juce::int64 frameLimit = maxFrames);

private:
    struct Request
    {
        int pad;
        juce::File file;
        std::uint32_t generation;
    };

    void run() override;

    juce::AudioFormatManager& formats;
    // Made once on the message thread; the worker only copies it.
    const juce::WeakReference<Receiver> receiver;
    juce::CriticalSection lock;
    std::deque<Request> requests;
    juce::WaitableEvent wake;
};
} // namespace grovik

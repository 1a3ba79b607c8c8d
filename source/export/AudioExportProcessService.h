#pragma once

#include "engine/EventScheduler.h"
#include "export/LockedListenerList.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// Processes a pad's rendered audio in place with one of the sealed processing orchestras (sweeps,
// reverbs, delays, rolls, slice shuffles, fades...), run by the processor's offline engine. It
// keeps an undo copy and the untouched first render in the pad's work folder, and hands the
// result to the audio thread so the pad plays it. The export service owns it; the product starts
// no job yet, so it stays idle unless a caller starts one.
class AudioExportProcessService : public juce::Thread, public juce::AsyncUpdater
{
public:
    static constexpr const char* threadName = "com.vemor.AudioExportProcessService";

    enum Mode
    {
        processMode = 0,
        undoMode = 1,
        resetMode = 2,
    };

    struct Job
    {
        int mode = processMode;
        int category = 1; // category 1 has no processor
        int choice = 0;
        int pad = 0;
        float amount = 0.0f;
        int lengthBeats = 32;
        juce::File workFolder;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onDidEndAudioProcessing (int /*pad*/, bool /*ok*/) {}
    };

    AudioExportProcessService (GrovikAudioProcessor& processor, juce::File scratchFile);
    ~AudioExportProcessService() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Starts a job unless one runs; false when busy.
    bool start (const Job& job);
    bool isBusy() const noexcept { return isThreadRunning() || busy.load(); }

    // The sealed orchestra of a processor, or an empty name when the pair has none.
    static const char* resourceNameFor (int category, int choice);
    // The score lines after the tempo statement; `peak` is the input's largest sample (normalize).
    std::vector<juce::String> buildProcessorLines (const Job& job, double tempo, float peak);

    void run() override;
    void handleAsyncUpdate() override;

private:
    void process();
    void undo();
    void reset();
    void finish (bool ok);
    bool loadProcessed (const juce::File& file);
    bool hasAudioFrames (const juce::File& file);

    GrovikAudioProcessor& processor;
    juce::AudioFormatManager formatManager;
    LockedListenerList<Listener> listeners;

    Job job;
    juce::File scratchFile;
    std::unique_ptr<juce::AudioBuffer<float>> processedBuffer;
    double processedRate = 44100.0;
    std::atomic<bool> busy { false };
    bool succeeded = false;
    RandomSource shuffleSource, reverseSource;

    JUCE_DECLARE_NON_COPYABLE (AudioExportProcessService)
};
} // namespace grovik

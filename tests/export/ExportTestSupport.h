#pragma once

// What the export tests share: a processor with the factory samples loaded, its export service,
// a listener that records the callbacks, and a way to wait for them on the message thread.

#include "../engine/ProcessorTestSupport.h"
#include "WavFixture.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/TrackSoundSettings.h"
#include "export/AudioExportService.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace brindlex::test
{
struct ExportEvent
{
    juce::String kind; // "start", "end", "finish", "fail"
    int beat = 0;
    int track = 0;
    juce::String text; // the file or the reason
};

struct RecordingExportListener final : grovik::AudioExportService::Listener
{
    std::vector<ExportEvent> events;

    void onDidStartMixExport() override { events.push_back ({ "start", 0, 0, {} }); }
    void onDidEndMixExport() override { events.push_back ({ "end", 0, 0, {} }); }
    void onDidFinishExport (int beat, int track, const juce::String& file) override { events.push_back ({ "finish", beat, track, file }); }
    void onDidFailExport (int beat, int track, const juce::String& reason) override { events.push_back ({ "fail", beat, track, reason }); }

    int count (const juce::String& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    const ExportEvent* last (const juce::String& kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

// Runs the message loop until `done` holds or 120 s pass (a render on a loaded machine is slow);
// returns whether it held.
inline bool runUntil (const std::function<bool()>& done, const std::string& what = "the export's answer",
                      const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return pumpUntil (done, what, 120000, file, line);
}

// A processor playing the factory kit, prepared at the host's rate (or, with no audio device,
// never prepared: its live engine never runs), with its export service.
struct ExportRig
{
    std::unique_ptr<grovik::GrovikAudioProcessor> processor;
    std::unique_ptr<grovik::AudioExportService> service;
    RecordingExportListener listener;
    double rate = 44100.0;
    bool prepared = true;

    explicit ExportRig (double hostRate = 44100.0, bool prepare = true) : rate (hostRate), prepared (prepare)
    {
        installFactorySamples();
        open ({});
    }

    ~ExportRig() { close(); }

    // The session saved, closed and opened again: a new processor restored from the state.
    void reopen()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        close();
        open (state);
    }

    grovik::ProjectStateService& project() { return processor->getProjectStateService(); }

    void open (const juce::MemoryBlock& state)
    {
        processor = std::make_unique<grovik::GrovikAudioProcessor>();
        if (state.getSize() > 0)
            setState (*processor, state);
        if (prepared)
            processor->prepareToPlay (rate, 512);
        service = std::make_unique<grovik::AudioExportService> (*processor, project());
        service->addListener (&listener);
    }

    void close()
    {
        if (service != nullptr)
            service->removeListener (&listener);
        service.reset();
        if (processor != nullptr && prepared)
            processor->releaseResources();
        processor.reset();
    }

    void addNotes (int pad, int track, std::initializer_list<int> steps)
    {
        project().setSelectedBeatSlot (pad);
        for (int step : steps)
            project().setStepActive (track, step, true, true);
    }

    void setLoop (int pad, int startBar, int endBar)
    {
        project().setBeatEndBar (pad, endBar);
        project().setBeatStartBar (pad, startBar);
    }

    // Requests the export and waits for its finish or failure; the reported event.
    ExportEvent exportAndWait (int pad, int track, bool withSends = true)
    {
        const auto before = listener.events.size();
        service->requestAudioExport (pad, track, withSends);
        runUntil ([&]
        {
            for (auto i = before; i < listener.events.size(); ++i)
                if (listener.events[i].kind == "finish" || listener.events[i].kind == "fail")
                    return true;
            return false;
        });
        for (auto i = before; i < listener.events.size(); ++i)
            if (listener.events[i].kind == "finish" || listener.events[i].kind == "fail")
                return listener.events[i];
        return { "timeout", 0, 0, {} };
    }
};

struct WavContent
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned bits = 0;
    int channels = 0;
};

inline bool readWav (const juce::File& file, WavContent& out)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    out.sampleRate = reader->sampleRate;
    out.bits = reader->bitsPerSample;
    out.channels = (int) reader->numChannels;
    out.audio.setSize (out.channels, (int) reader->lengthInSamples);
    return reader->read (&out.audio, 0, (int) reader->lengthInSamples, 0, true, true);
}

// Whether two files hold the same audio, bit for bit.
inline bool sameAudio (const WavContent& a, const WavContent& b)
{
    if (a.audio.getNumSamples() != b.audio.getNumSamples() || a.audio.getNumChannels() != b.audio.getNumChannels())
        return false;
    for (int c = 0; c < a.audio.getNumChannels(); ++c)
        if (std::memcmp (a.audio.getReadPointer (c), b.audio.getReadPointer (c), sizeof (float) * (size_t) a.audio.getNumSamples()) != 0)
            return false;
    return true;
}

// The bytes of a 16-bit stereo file of a hit, a tone at `hz` dying away over `seconds` at `rate`,
// as the format's writer makes it: its pitch tells the files a test writes apart, and its abrupt
// end shows how much of it was played.
inline juce::MemoryBlock stereoHitBytes (juce::AudioFormat& format, double hz, double seconds, double rate)
{
    const auto mono = decayingSine (hz, seconds, rate);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, mono, 0, 0, mono.getNumSamples());
    return audioFileBytes (format, stereo, rate, 16);
}

inline double rmsOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    int n = 0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < start + length && i < audio.getNumSamples(); ++i, ++n)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}
} // namespace brindlex::test

#pragma once

#include "engine/MasterBus.h"
#include "engine/EngineInterface.h"
#include "engine/SampleTableLoader.h"
#include "export/LockedListenerList.h"
#include "model/BeatRecords.h"
#include "model/FxModel.h"
#include "model/MidiExportDefaults.h"
#include "model/ProjectStateService.h"
#include "model/RegularFiles.h"
#include "model/SampleRegion.h"
#include "model/StepLocks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;
class AudioExportProcessService;

struct ExportJob
{
    int beat = 0;
    int track = -1; // -1: the mix
    bool withSends = true;
    juce::String targetFile;
    int generation = 0;
};

// Turns one pad's loop into a file in the exports folder: a WAV mix, a WAV stem of one track
// (with or without its sends) or a MIDI file. Files are named after a hash of everything that
// shapes the sound, so an unchanged project is answered at once from the file already there;
// otherwise the job is queued and rendered offline on this service's thread, one at a time.
// Results reach the listeners on the message thread.
class AudioExportService : public juce::Thread,
                           public juce::AsyncUpdater,
                           public ProjectStateService::Listener
{
public:
    static constexpr int stopTimeoutMs = 4000;
    static constexpr const char* threadName = "com.vemor.AudioExportService";
    // "-d" as live: no table display, which would read every sample table once more.
    // "-n": the program takes the output from the engine's buffer after each period, so no file
    // is written and read back.
    // An export runs four live periods at a time (the orchestra's per-period work is the larger
    // part of a render) and starts every note on its own frame inside the period; the voices
    // allow for that start once told so ("exactStarts").
    // "LINES_WHEN_USED": the effects' long lines are made as the render's effects start, not all
    // with the orchestra (making a line clears megabytes; an export uses few of them).
    static constexpr const char* offlineOptions =
        "-n -m0 -+rtaudio=null -+rtmidi=null -b512 -B512 --ksmps=128 --sample-accurate -d --omacro:LINES_WHEN_USED=1";

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onDidStartMixExport() {}
        virtual void onDidEndMixExport() {}
        virtual void onDidClearRenderedBeat (int /*beat*/) {}
        virtual void onDidFinishExport (int /*beat*/, int /*track*/, const juce::String& /*file*/) {}
        // reason: "Failed", "Empty" or "Muted", or one of the sample reasons below.
        virtual void onDidFailExport (int /*beat*/, int /*track*/, const juce::String& /*reason*/) {}
    };

    // Why an export failed when the live engine held no samples and a track's chosen file, read
    // for it, could not be played: the file is gone, it holds nothing the engine can play (or was
    // refused), or it changed after the export was asked for (a new request reads it as it is).
    static constexpr const char* missingSampleReason = "Missing";
    static constexpr const char* badSampleReason = "Bad file";
    static constexpr const char* changedSampleReason = "Changed";

    AudioExportService (GrovikAudioProcessor& processor, ProjectStateService& projectState);
    ~AudioExportService() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The mix (track -1) or one stem; answered through the listeners, a cache hit before return.
    void requestAudioExport (int beat, int track, bool withSends);
    // The MIDI file's full path, or empty on failure. Synchronous, no callbacks.
    juce::String exportMidi (int beat);
    // Drops the waiting jobs without callbacks; a rendering job finishes without a result.
    void cancelPendingExports();

    bool isBusy() const noexcept { return currentJob.has_value(); }

    void run() override;
    void handleAsyncUpdate() override;
    void onDidRestoreProjectState() override;

    AudioExportProcessService& getProcessService() noexcept { return *processService; }

    // ---- Names and checks (message thread) ------------------------------------------------------
    juce::String checkExportable (int beat, int track) const;
    juce::File getExportFile (int beat, const std::string& trackName, const char* extension);
    juce::String buildCacheSignature();
    std::set<int> getMutedTracks() const;
    juce::File getBeatRenderFolder (int beat) const;
    // This instance's own folder under the temporary folder (work folders, scratch files).
    juce::File getRenderRoot() const { return renderRoot; }

    static std::string makeExportFileName (int beat, double bpm, const std::string& trackName,
                                           const std::string& hashText, const std::string& extension);
    static std::string formatExportTempo (double bpm);
    static std::string stemTrackName (int track, bool withSends);
    // Where a file is written before it is moved onto its name: beside it, marked with this
    // instance's id, so two instances exporting the same file never write one part file.
    juce::File makePartFile (const juce::File& target) const;
    // 64-bit FNV-1a of the text's UTF-8 bytes.
    static std::uint64_t hashSignature (const juce::String& signature);
    // The 24-bit fold of the hash the file names carry, as six hex digits.
    static std::string foldHashText (std::uint64_t hash);

    // ---- The render (Part of the service run by its thread) -------------------------------------
    static void trimAndFade (juce::AudioBuffer<float>& buffer, double sampleRate, int loopBeats, double tempo);
    static bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

private:
    // What a track's sound is made from, as the signature names it: the file the live engine's
    // table was filled from and the version of it that was read (a running engine), or the file
    // the track chose as it is now (an engine that holds no tables: the export reads that file).
    struct KitFile
    {
        juce::String path;
        FileVersion version;
    };
    using KitFiles = std::array<KitFile, numTracks>;
    KitFiles currentKitFiles();
    juce::String buildCacheSignature (const KitFiles& kit);

    // Everything a render reads, copied on the message thread before the thread starts: the
    // render thread never reads the project or the host parameters.
    struct RenderSnapshot
    {
        int renderBeat = 0;
        BeatNotes loopEvents;
        std::set<int> renderTracks;
        int loopBeats = 0;
        double tempo = 120.0;
        bool isStem = false;
        int stemTrack = -1;
        bool includeSends = true;
        FxLaneWindow fxWindow;
        locks::Lane stepLocks {};
        std::array<sample::Region, numTracks> regions {};
        juce::String targetFile;
        // Cache key written beside the delivered file.
        std::uint64_t signatureHash = 0;

        SwingSettings swing;
        std::array<int, numTracks> slots {};
        std::array<std::array<int, 8>, numTracks> tableFrames {};
        // Each taking-part track's sample as the live engine plays it when the export begins,
        // held until the render has copied it.
        std::array<SampleTableLoader::HeldSample, numTracks> samples;
        // The files the signature names; a sample the live engine did not hold is read from here.
        KitFiles kitFiles;
        std::array<int, numTracks> chokes {};
        std::array<std::array<double, channelsPerTrack>, numTracks> trackChannels {};
        std::array<double, sendBusCount * channelsPerSendBus> sendBusChannels {};
        std::array<double, lfoCount * channelsPerLfo> lfoChannels {};
        MasterBusSettings master;
    };

    void startNextJob();
    void prepareRender (const ExportJob& job);
    void renderCurrentJob();
    void renderStem (const juce::File& partFile);
    juce::String buildCsdText();
    // Before the score: reads whole the chosen file of each taking-part track whose sample the
    // live engine did not hold when the export began (it was not running), and gives its table
    // the file's length. False when a file cannot be played as the signature names it (the
    // reason in renderFailure) or a stop was asked for.
    bool readChosenSamples();
    // After the start: fills each taking-part track's table with the sample the live engine
    // played when the export began (from its loaded file when the engine started again since),
    // or with the file readChosenSamples read, then lets the live tables go. False when a sample
    // could not be had or a stop was asked for.
    bool fillSampleTables();
    // Decodes the first `frames` frames of the file a track's table was loaded from, unless the
    // same file is decoded already. False when it cannot be read.
    bool decodeLoadedFile (int track, int frames);
    // Whether a taking-part track has a sample for its table, with the table's number and frames.
    bool getSampleTable (int track, int& table, int& frames) const;
    // The file a held table was loaded from, for when the live engine no longer holds it (it
    // started again since the export began): the loaded file, when it still exists.
    juce::File getTableFile (int track) const;
    void pushRenderChannels();
    // Compiles, starts and performs the offline engine into `rendered` (stereo, the engine's
    // rate); false on any failure or a stop request (the engine is reset either way).
    bool performOffline (const juce::String& csd, juce::AudioBuffer<float>& rendered, bool logFailures);
    void finishRender (bool ok);

    bool isCachedExport (const juce::File& file, std::uint64_t signatureHash) const;
    bool writeCacheKey (const juce::File& file, std::uint64_t signatureHash) const;
    juce::File cacheKeyFile (const juce::File& file) const;

    void notifyExportFinished (int beat, int track, const juce::String& file);
    void notifyExportFailed (int beat, int track, const juce::String& reason);

    GrovikAudioProcessor& processor;
    ProjectStateService& projectState;
    MidiExportDefaults midiDefaults;
    juce::File tempFolder;
    juce::File renderRoot;
    juce::String instanceTag;
    juce::String offlineCsdText, csdTail;
    RenderSnapshot snapshot;
    TrackChannelNames trackChannelNames;

    LockedListenerList<Listener> listeners;

    std::deque<ExportJob> jobs;
    std::optional<ExportJob> currentJob;
    int generation = 0;
    std::atomic<bool> renderSucceeded { false };
    // The reason a failed render gives in place of "Failed" (written before renderSucceeded).
    juce::String renderFailure;
    std::unique_ptr<juce::AudioBuffer<float>> renderedBuffer;
    // Each track's last decoded sample file (render thread only), for a sample the live engine
    // does not hold, reused while the same file stays at the same version: a chosen file read
    // whole, or a loaded table's file.
    struct DecodedTable
    {
        bool chosen = false; // read whole from the track's chosen file
        juce::String path;
        FileVersion version;
        int frames = 0;
        double gain = 1.0;
        juce::AudioBuffer<float> samples;
    };
    std::array<DecodedTable, numTracks> decodedTables;
    double sampleRate = 44100.0;
    juce::AudioFormatManager formatManager;
    juce::String targetFile;

    // Restore copies still running (they write into the render root).
    std::shared_ptr<std::atomic<int>> restoreTasks = std::make_shared<std::atomic<int>> (0);

    std::unique_ptr<AudioExportProcessService> processService;

    JUCE_DECLARE_NON_COPYABLE (AudioExportService)
};
} // namespace grovik

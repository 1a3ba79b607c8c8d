#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EngineMessages.h"
#include "engine/FactorySampleStore.h"
#include "model/SampleFileCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace grovik
{
// Brings a track's chosen sample into one of the track's eight engine tables. A new load goes
// into a table no note still reads, so notes that still play keep their sample; files the engine
// cannot take as they are (not 44.1 kHz, mono, or a path a score line cannot carry safely) are
// converted first into this instance's own conversion folder. A load that cannot happen now
// stays pending until retryPendingSampleLoads manages it.
//
// Every operation runs off the audio thread; loads hold the pending-loads lock for their whole
// duration, conversion included, so they never interleave.
class SampleTableLoader
{
public:
    static constexpr int reserveNewFrames = 256;
    static constexpr int releaseOldFrames = 11026; // a quarter second at 44.1 kHz, plus one
    static constexpr int conversionRate = 44100;
    // The one sample check (model/SampleFileCheck.h) refuses anything longer, so no file can
    // make a load take gigabytes, and every sample it lets through fits the engine's tables.
    static_assert (samples::maxSeconds * conversionRate <= CsoundEngine::samplePoolFrames, "a sample fits the engine's tables");
    // What the user is told when a sample is refused.
    static constexpr const char* refusedSampleMessage = "Error: incompatible audio file format.";

    // A load fills the live engine's table on the calling thread (never the audio thread: the file
    // is read and decoded here, and the audio thread only ever sees the filled table once the
    // track's slot is published).
    SampleTableLoader (FactorySampleStore& store, CsoundEngine& liveEngine, CsoundEngine& offlineEngine,
                       juce::AudioFormatManager& formats, juce::File conversionFolder);

    ~SampleTableLoader();

    // Sets the option (>= 1) and loads that factory sample (nothing when beyond the list).
    void selectTrackSampleOption (int track, int option);
    // Sets the custom file, selects it (option 0) and loads it.
    void setTrackCustomSample (int track, const juce::String& path);
    // Each track's stored choice again; an option beyond the factory list is skipped. With
    // `alongside`, the files are read on the loader's own thread, as a kit change's are.
    void reloadAllTrackSamples (bool alongside = false);

    // Loads into a free slot other than the current one and makes it current, or keeps the path
    // pending (replacing an earlier pending path of the track).
    void loadTrackSample (int track, const juce::String& path);
    // Prepares the file and fills its table. True when the slot may be used (also
    // when the file is unusable or refused: the table is then recorded as empty); false for a
    // track or slot that is not valid. Files go through the one sample check (samples::openSample):
    // one whose header is out of its bounds (more than 30 seconds, say) is refused.
    bool convertSampleForEngine (int track, int slot, const juce::String& path);

    // Told (on the loading thread) of each file refused for its length or format; a load that
    // replaces a track's sample with such a file keeps the track's sample instead.
    std::function<void (int track, const juce::String& path)> onSampleRefused;
    void retryPendingSampleLoads();

    // A kit change's loads: the track's choice is recorded at once (a save right after sees
    // it), and the file is read, converted and filled into a table on the loader's own thread,
    // so the caller never waits for files. A newer request for a track replaces one that has not
    // started; an engine start or a reload of every track's choice drops the requests still
    // waiting (a request already loading finishes first, and the reload then replaces it).
    void requestTrackSampleOption (int track, int option);
    void requestTrackCustomSample (int track, const juce::String& path);
    // True once no request waits or runs; false when `timeoutMs` passed first.
    bool waitForRequestedLoads (int timeoutMs);
    // True while the loader's thread is inside a requested load.
    bool isLoadingRequest() const noexcept { return requestRunning.load(); }
    // Drops the waiting requests, lets a load in progress finish and ends the loader's thread;
    // later requests are ignored. Whoever owns what a load uses (the formats, the conversion
    // folder, the engines) calls this before taking any of it away.
    void stopRequests();

    // The engine start: forget every table, free every slot, drop pending loads and load each
    // track's chosen sample into slot 0. When beginEngineStartRead ran first, its reading is
    // waited for and used; otherwise the files are read here.
    // With `meanwhile`, the samples are copied into their tables on a thread of their own while
    // `meanwhile` runs here (it may perform the engine's periods): the copies first write
    // megabytes of fresh table memory, which another core does in the time this one spends on
    // the engine (with a single core to run on, they are made here first). Only the table of
    // track `trackReadMeanwhile` is recorded before `meanwhile` starts; every table is when this
    // returns.
    void reloadForEngineStart (const std::function<void()>& meanwhile = {}, int trackReadMeanwhile = -1);
    // Starts reading and decoding each track's chosen sample on a thread of its own, so the
    // files are read while the engine compiles and starts rather than after. The caller holds the
    // load lock from here until reloadForEngineStart (or dropEngineStartRead) has run, so no other
    // load converts or reads a file meanwhile.
    void beginEngineStartRead();
    // Waits for a reading begun and throws it away (an engine that failed to start).
    void dropEngineStartRead();

    bool hasPendingLoad (int track) const;

    // Whether `path` is another file than the track's sample was last chosen from, or the same
    // file changed since (its size, times or identity): a kit loaded again has only such files
    // read, so a file written over since it was loaded is taken as it is now, and one that is as
    // it was is not read twice (a kit change applies its kit twice, the second time while the
    // first's loads still run). An engine start notes the versions it read as chosen.
    bool sampleFileChangedSinceChosen (int track, const juce::String& path) const;

    // An export's hold on the sample a track plays when the export begins: the export renders
    // that sound as the live engine holds it, whatever happens to the file afterwards, and while
    // the hold lasts no load takes the table it is in. Taken on the message thread (the export's
    // copy of the project), released from any thread.
    class HeldSample
    {
    public:
        HeldSample() = default;
        HeldSample (HeldSample&& other) noexcept { *this = std::move (other); }
        HeldSample& operator= (HeldSample&& other) noexcept;
        ~HeldSample() { release(); }
        void release() noexcept;

        int track = -1;
        int slot = 0;
        int frames = 0;
        // What the table was filled from (for an engine that holds no tables: the file to read).
        FactorySampleStore::LoadedTable table;
        // The live engine held the table when the hold was taken, in its start number engineStarts.
        bool live = false;
        int engineStarts = 0;

    private:
        friend class SampleTableLoader;
        std::atomic<int>* hold = nullptr;

        JUCE_DECLARE_NON_COPYABLE (HeldSample)
    };
    // Holds the track's current table (an empty hold for an invalid track).
    HeldSample holdCurrentSample (int track);
    // Copies the held sample, as the live engine holds it, into `values` (the left channel's
    // frames, then the right's, at the level it plays): false when the live engine holds it no
    // longer (it was not running, or started again since).
    bool copyHeldSample (const HeldSample& held, double* values);

    // For an export while the live engine holds no tables (it never started, or its start
    // failed): a track's chosen file read whole, as an engine start reads it (checked, converted
    // when the engine cannot take it as it is, at the level its table plays it), so the export
    // plays the file as it is now. No table or record changes.
    struct FileSample
    {
        // The file as it was before it was read.
        FileVersion version;
        // 0 when there is nothing to play: the file is missing, unreadable or holds no audio, or
        // it was refused (`refused`, with `changed` when it kept changing while it was read).
        int frames = 0;
        double gain = 1.0;
        juce::AudioBuffer<float> samples;
        bool refused = false;
        bool changed = false;
        juce::String problem;
    };
    FileSample readFileSample (int track, const juce::String& path);
    // Held by every load; whoever resets or starts the live engine holds it too, so a load never
    // meets an engine in the middle of a reset.
    juce::CriticalSection& getLoadLock() noexcept { return pendingLock; }
    juce::File getConversionFolder() const { return conversionFolder; }

    // The name a converted file gets: "t<track>_s<slot>_<name>_conv.wav", where the source's
    // name keeps only characters a score line can carry and is cut to a sane length.
    static juce::String convertedFileName (int track, int slot, const juce::File& source);

private:
    class RequestThread final : public juce::Thread
    {
    public:
        explicit RequestThread (SampleTableLoader& l) : juce::Thread ("SampleLoads"), loader (l) {}
        void run() override;

    private:
        SampleTableLoader& loader;
    };

    // Record a track's choice and give the path to load (nothing for an invalid track or option).
    std::optional<juce::String> chooseOption (int track, int option);
    std::optional<juce::String> chooseCustomSample (int track, const juce::String& path);
    // Notes the file a choice names and its version before anything reads it.
    void noteChosenFile (int track, const juce::String& path);
    struct ChosenFile
    {
        juce::String path;
        FileVersion version;
    };
    // Written on the message thread and by an engine start, which a host may run on its own.
    std::array<ChosenFile, numTracks> chosenFiles;
    mutable juce::SpinLock chosenLock;
    void request (int track, const juce::String& path);
    bool runNextRequest();
    void dropRequests();
    bool loadUnlocked (int track, const juce::String& path);
    enum class TableLoad
    {
        done,     // the slot may be used (its table may be empty)
        refused,  // the file is too long or not believable; the table is untouched
        notNow    // no table is free, or the track or slot is not valid: the path waits
    };
    // `problem` says why a refused file was refused.
    TableLoad loadTable (int track, int slot, const juce::String& path, juce::String& problem);

    // A file made ready for a table, before anything about the table changes: its outcome (and
    // why, when refused), the file the table names (the converted one when converted; empty for an
    // unusable file), its frames and, when decoded, its samples and their gain.
    struct PreparedTable
    {
        // The file asked for, as it was before it was opened (a write meanwhile makes the next
        // load of it read it again rather than take it for what was read).
        juce::String source;
        FileVersion version;
        TableLoad outcome = TableLoad::done;
        juce::String problem;
        juce::String path;
        int frames = 0;
        bool decoded = false;
        juce::AudioBuffer<float> samples;
        double gain = 1.0;
        bool changed = false; // refused because the file changed while it was read
    };
    // Opens, checks, converts when needed and (with `decode`) decodes the file; changes no
    // table and records nothing. Throws std::bad_alloc for a file whose samples do not fit.
    // `forExport`: a file that needs converting is converted under a name no table's file has.
    PreparedTable prepareTable (int track, int slot, const juce::String& path, bool decode, bool forExport = false);
    // One try of prepareTable; refused as changed when the file changed while it was read.
    // `seenChanging`: an earlier try found it changed, so the check takes the file found empty,
    // no audio or cut short for a writer's work in progress (samples::OpenOptions).
    PreparedTable prepareTableOnce (int track, int slot, const juce::String& path, bool decode, bool forExport, bool seenChanging);
    // How many times prepareTable reads a file that changed while it was read.
    static constexpr int changedFileReadAttempts = 3;
    // Fills the table (when the live engine runs) and records it, as the prepared file allows.
    TableLoad finishTable (int track, int slot, PreparedTable& prepared);
    // The slots whose engine tables a load may take for another slot: no voice reads them and
    // they are not their track's current slot (the only one new notes name).
    CsoundEngine::SlotFilter takeableSlots() const;

    // The engine start's reading, done on its own thread: per track, the path chosen (empty for
    // none) and the file prepared for slot 0.
    struct EngineStartRead
    {
        std::array<juce::String, numTracks> paths;
        std::array<PreparedTable, numTracks> tables;
        std::exception_ptr error;
        std::thread thread;
    };
    std::array<juce::String, numTracks> engineStartPaths() const;
    void readForEngineStart (EngineStartRead& read);
    void finishEngineStart (EngineStartRead& read, const std::function<void()>& meanwhile, int trackReadMeanwhile);
    std::unique_ptr<EngineStartRead> startRead;
    // Logs the check's reason and tells onSampleRefused.
    void reportRefused (int track, const juce::String& path, const juce::String& problem);
    void recordTable (int track, int slot, const PreparedTable& prepared);
    void recordEmptyTable (int track, int slot);
    // Whether an export holds the table of this slot (no load may take it).
    bool isHeld (int track, int slot) const noexcept { return exportHolds[(size_t) track][(size_t) slot].load() > 0; }
    // Writes the reader's first `length` frames, as the engine takes them, into the conversion
    // folder under `name`.
    juce::File writeConvertedFile (const juce::String& name, juce::AudioFormatReader& reader, int length, int& frames);

    FactorySampleStore& store;
    CsoundEngine& live;
    CsoundEngine& offline;
    juce::AudioFormatManager& formats;
    const juce::File conversionFolder;

    juce::CriticalSection pendingLock;
    std::array<std::optional<juce::String>, numTracks> pending;
    std::array<std::array<std::atomic<int>, FactorySampleStore::tablesPerTrack>, numTracks> exportHolds {};

    juce::CriticalSection requestLock;
    std::array<std::optional<juce::String>, numTracks> requested;
    std::atomic<int> requestGeneration { 0 };
    std::atomic<bool> requestRunning { false };
    bool requestsStopped = false;
    std::unique_ptr<RequestThread> requestThread;

    JUCE_DECLARE_NON_COPYABLE (SampleTableLoader)
};

// Off the audio thread: decodes the first `frames` frames of `file` (44.1 kHz, two or more
// channels) into `samples` (channels 1 and 2 are played) and the gain that gives them the level
// the table-load line gives the same file (its loudest value at full scale). False when the file
// cannot be read.
bool readTableSamples (const juce::File& file, juce::AudioFormatManager& formats, int frames,
                       juce::AudioBuffer<float>& samples, double& gain);
// The same, from a sample that was opened and checked already (its reader at the start).
bool readTableSamples (const samples::CheckedReader& checked, int frames, juce::AudioBuffer<float>& samples, double& gain);

// Off the audio thread: makes the started engine's slot `slot` of track `track` hold the file's
// first two channels, decoded as readTableSamples does. False when the file cannot be read or
// the engine has no table for it.
bool fillTableFromFile (CsoundEngine& engine, int track, int slot, const juce::File& file, juce::AudioFormatManager& formats,
                        int frames);
} // namespace grovik

#pragma once

#include "model/RegularFiles.h"
#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace grovik
{
// Where each track's sample comes from: the factory samples found once in one folder per track,
// the track's choice among them (or a custom file), the table slot new notes use, and what was
// last loaded into each of the track's eight engine tables.
class FactorySampleStore
{
public:
    static constexpr int tablesPerTrack = 8;

    explicit FactorySampleStore (juce::File samplesRoot);

    // Fills the factory options: per track, the "*.wav" files directly inside the root's folder
    // named after the track, sorted by full path ignoring case. A missing folder gives none.
    void scanFactorySamples();

    // The factory option n (counted from 1) of a track, or the empty string beyond the list.
    juce::String factoryOptionPath (int track, int option) const;

    // What one table was last filled from: the file the table names (a converted copy, or the
    // chosen file itself), the file the track chose and the version of it that was read, and a
    // number that tells this load from every other of the store's (an export asks whether the
    // table it holds is still the one it held; a kit loaded again asks whether the file it names
    // changed since). Written and read under the store's lock (the export renderer reads it from
    // its own thread).
    struct LoadedTable
    {
        juce::String path;
        juce::String source;
        FileVersion version;
        std::uint64_t load = 0;
    };
    // Records the table (its `load` number is given here).
    void setLoadedTable (int track, int slot, LoadedTable table);
    LoadedTable getLoadedTable (int track, int slot) const;
    juce::String getLoadedTablePath (int track, int slot) const;
    void clearLoadedTablePaths();

    // A track's choice. The message thread alone changes it, through these setters, under the
    // choice lock; the engine start, which a host may run on its own thread, reads it with
    // getChoice. Message-thread code reads the fields directly.
    struct Choice
    {
        int option = 1;
        juce::String customPath;
    };
    void setSampleOption (int track, int option);
    void setCustomSample (int track, const juce::String& path);
    Choice getChoice (int track) const;
    // The file a track's choice names: its custom file, or its factory option's (empty for an
    // option beyond the list).
    juce::String chosenFilePath (int track) const;

    juce::File root;
    std::array<juce::StringArray, numTracks> factoryOptions;
    std::array<int, numTracks> factoryOptionCount {};
    // 0 = the custom sample, n >= 1 = factory option n.
    std::array<int, numTracks> sampleOption {};
    std::array<juce::String, numTracks> customPath;
    // The table slot 0..7 new notes of each track use; read by the audio thread.
    std::array<std::atomic<int>, numTracks> currentSlot {};

private:
    std::array<std::array<LoadedTable, tablesPerTrack>, numTracks> loadedTables;
    std::uint64_t loads = 0;
    juce::CriticalSection lock;
    juce::CriticalSection choiceLock;

    JUCE_DECLARE_NON_COPYABLE (FactorySampleStore)
};
} // namespace grovik

/*
 * Keeps, per track, the list of factory files, the user's choice and a record of what each engine
 * table was loaded from. The scan must run before a factory option resolves to a path. Two
 * separate locks guard the state: one covers the table records and their load counter, the other
 * the option and custom path.
 */
#include "engine/FactorySampleStore.h"

namespace grovik
{
FactorySampleStore::FactorySampleStore (juce::File samplesRoot) : root (std::move (samplesRoot))
{
    // Option 0 means the custom sample, so zero-filled options would point at an empty custom
    // path.
    sampleOption.fill (1);
    for (auto& slot : currentSlot)
        slot.store (0, std::memory_order_relaxed);
}

void FactorySampleStore::scanFactorySamples()
{
    for (int t = 0; t < numTracks; ++t)
    {
        // Clearing first lets a repeated scan replace the list instead of adding to it.
        auto& options = factoryOptions[(size_t) t];
        options.clear();

        // No folder is looked for on an unresolved root: a relative path would name a folder
        // inside whatever the host's working folder happens to be.
        if (root != juce::File() && root.isDirectory())
        {
            const auto folder = root.getChildFile (trackTable[(size_t) t].fileName);
            if (folder.isDirectory())
            {
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
                    options.add (file.getFullPathName());

                struct IgnoringCase
                {
                    static int compareElements (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b); }
                };
                IgnoringCase comparator;
                options.strings.sort (comparator, true);
            }
        }
        // Set for a missing folder too, where the count of 0 puts every option out of range.
        factoryOptionCount[(size_t) t] = options.size();
    }
}

juce::String FactorySampleStore::factoryOptionPath (int track, int option) const
{
    if (! isValidTrack (track) || option < 1 || option > factoryOptionCount[(size_t) track])
        return {};
    // Options count from 1 and the list from 0: with three files, option 3 reads index 2 and
    // option 4 gives the empty string.
    return factoryOptions[(size_t) track][option - 1];
}

void FactorySampleStore::setLoadedTable (int track, int slot, LoadedTable table)
{
    if (! isValidTrack (track) || slot < 0 || slot >= tablesPerTrack)
        return;
    const juce::ScopedLock sl (lock);
    // Any number the caller set is overwritten. The first load gets 1, so 0 marks a table never
    // recorded.
    table.load = ++loads;
    loadedTables[(size_t) track][(size_t) slot] = std::move (table);
}

FactorySampleStore::LoadedTable FactorySampleStore::getLoadedTable (int track, int slot) const
{
    if (! isValidTrack (track) || slot < 0 || slot >= tablesPerTrack)
        return {};
    const juce::ScopedLock sl (lock);
    // The copy is made while the lock is held, so the caller can use it afterwards without the
    // lock.
    return loadedTables[(size_t) track][(size_t) slot];
}

juce::String FactorySampleStore::getLoadedTablePath (int track, int slot) const
{
    return getLoadedTable (track, slot).path;
}

void FactorySampleStore::clearLoadedTablePaths()
{
    const juce::ScopedLock sl (lock);
    // A cleared table also takes a new load number, so a holder comparing numbers sees the change.
    for (auto& track : loadedTables)
        for (auto& table : track)
            table = { {}, {}, {}, ++loads };
}

void FactorySampleStore::setSampleOption (int track, int option)
{
    if (! isValidTrack (track))
        return;
    const juce::ScopedLock sl (choiceLock);
    // The option is stored unchecked; factoryOptionPath tests its range when the path is asked
    // for.
    sampleOption[(size_t) track] = option;
}

void FactorySampleStore::setCustomSample (int track, const juce::String& path)
{
    if (! isValidTrack (track))
        return;
    // Path and option change under one lock, so getChoice cannot return one without the other.
    const juce::ScopedLock sl (choiceLock);
    customPath[(size_t) track] = path;
    sampleOption[(size_t) track] = 0;
}

FactorySampleStore::Choice FactorySampleStore::getChoice (int track) const
{
    if (! isValidTrack (track))
        return {};
    const juce::ScopedLock sl (choiceLock);
    return { sampleOption[(size_t) track], customPath[(size_t) track] };
}

juce::String FactorySampleStore::chosenFilePath (int track) const
{
    // An invalid track yields the default option 1 here, which factoryOptionPath then answers with
    // the empty string.
    const auto choice = getChoice (track);
    return choice.option == 0 ? choice.customPath : factoryOptionPath (track, choice.option);
}
} // namespace grovik

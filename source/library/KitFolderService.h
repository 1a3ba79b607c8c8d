#pragma once

// The user's sound folder and the settings that decide where kit samples come from: the folder,
// the per-track locks (a locked track keeps its sample, sound settings and region when a kit is
// loaded or generated), whether factory samples and the sound folder take part, and whether a
// generated kit keeps to one pack. The processor owns one and saves it with its state.
//
// The scan of the folder, its candidate lists and generated kits build on this class; until they
// exist the folder is only remembered and restored, and nothing is ever drawn from it.

#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace grovik
{
class KitFolderService
{
public:
    KitFolderService();

    // Sets the sound folder (an absolute path, or empty for none).
    void setFolder (const juce::String& path);
    juce::String getFolder() const { return folderPath; }

    // Appends "KitFolder" with "path", "locks" (twelve "1"/"0"), "factory", "external", "onePack".
    void writeState (juce::XmlElement& parent) const;
    // Restores the folder and the settings from a "KitFolder" element; null gives the defaults
    // (no folder, nothing locked, both sources on, one pack off). At least one source stays on.
    void readState (const juce::XmlElement* element);

    bool isLocked (int track) const noexcept
    {
        return isValidTrack (track) && locks[(size_t) track].load (std::memory_order_relaxed);
    }
    void setLocked (int track, bool locked) noexcept
    {
        if (isValidTrack (track))
            locks[(size_t) track].store (locked, std::memory_order_relaxed);
    }

    // Single bytes that the kit screens write and the processor reads without a lock.
    std::array<std::atomic<bool>, numTracks> locks {};
    std::atomic<bool> useFactory { true };
    std::atomic<bool> useExternal { true };
    std::atomic<bool> onePack { false };

private:
    juce::String folderPath;

    JUCE_DECLARE_NON_COPYABLE (KitFolderService)
};
} // namespace grovik

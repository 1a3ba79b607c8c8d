#pragma once

#include "library/KitCandidates.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace grovik
{
// What the last finished scan met besides its candidates.
struct KitFolderScanStats
{
    int filesExamined = 0;   // sound files looked at (at most the file cap)
    int placed = 0;          // candidates stored
    int excluded = 0;        // loops and melodic material, left out by name
    int unreadable = 0;      // could not be opened or decoded, or had no usable sample rate
    int tooLong = 0;         // had to be read to be placed, but run longer than the read limit
    int silent = 0;          // empty, zero-length or silent: no sound to place
    int unreadableFolders = 0;
    bool reachedFileCap = false;
};

// The user's folder of drum sounds: scans it on its own thread ("KitFolderScan"), sorts every
// sound file into the candidate list of the drum role it can play, and keeps the settings that
// steer generated kits and re-rolls. The processor owns it; everything but the scan itself runs
// on the message thread.
class KitFolderService : private juce::Thread
{
public:
    KitFolderService();
    ~KitFolderService() override;

    static constexpr int maxFilesPerScan = 6000;
    static constexpr int maxFolderDepth = 32;
    static constexpr double maxReadSeconds = 8.0;
    static constexpr int stopTimeoutMs = 4000;

    // Stops a running scan, chooses the folder (empty: none) and drops the results.
    void setFolder (const juce::String& path);
    const juce::String& getFolder() const noexcept { return folderPath; }

    // Scans the chosen folder; completion gets the number of placed candidates, on the message
    // thread, only while this service still exists. A scan already running is stopped first
    // and its partial work discarded; the stored results stay until the new scan finishes.
    void startScan (std::function<void (int)> completion);

    // Asks a running scan to stop and waits for it; the stored results stay as they were.
    void stopScan();

    bool isScanning() const { return isThreadRunning(); }
    bool hasScanResults() const;
    KitFolderScanStats getScanStats() const;

    int getCandidateCount (int role) const;
    std::optional<juce::File> pickReplacement (int role, const juce::String& currentPath) const;

    // A kit drawn from the results with the current locks and one-pack setting.
    kit::GeneratedKit generateKit (unsigned seed) const;

    void writeState (juce::XmlElement& parent) const;
    void readState (const juce::XmlElement* element);

    // The lock that guards the results, for callers that read them over several calls.
    const juce::CriticalSection& getResultLock() const noexcept { return resultLock; }
    // The stored results; only while holding getResultLock().
    const kit::CandidateBuckets& getResultsLocked() const noexcept { return buckets; }

    // Generation settings, edited by the kit screen and restored from saved state.
    // Single bytes the kit screens write and the processor reads without a lock.
    std::array<std::atomic<bool>, 12> locks {};
    std::atomic<bool> useFactory { true };
    std::atomic<bool> useExternal { true };
    std::atomic<bool> onePack { false };

    // The kit screen's switches: the factory samples and the sound folder as sources of generated
    // kits, and whether a generated kit takes every sound from one pack of the folder.
    void setUseFactory (bool on) noexcept { useFactory.store (on, std::memory_order_relaxed); }
    void setUseExternal (bool on) noexcept { useExternal.store (on, std::memory_order_relaxed); }
    void setOnePack (bool on) noexcept { onePack.store (on, std::memory_order_relaxed); }

    bool isLocked (int track) const noexcept
    {
        return track >= 0 && track < 12 && locks[(size_t) track].load (std::memory_order_relaxed);
    }
    void setLocked (int track, bool locked) noexcept
    {
        if (track >= 0 && track < 12)
            locks[(size_t) track].store (locked, std::memory_order_relaxed);
    }

private:
    void run() override;

    juce::AudioFormatManager formatManager;
    juce::String folderPath;
    juce::String scanPath;

    juce::CriticalSection resultLock;
    kit::CandidateBuckets buckets;
    KitFolderScanStats stats;
    bool resultsReady = false;

    std::function<void (int)> onScanFinished;

    // Counts the scans started and folders chosen (message thread). A finished scan's completion
    // only runs when no newer scan or folder has replaced it, so one request gets one answer.
    juce::uint64 scanGeneration = 0;
    juce::uint64 runningGeneration = 0; // written only while the thread is stopped

    JUCE_DECLARE_WEAK_REFERENCEABLE (KitFolderService)
    // Made once on the message thread, so the scan thread only ever copies it.
    juce::WeakReference<KitFolderService> selfReference;

    JUCE_DECLARE_NON_COPYABLE (KitFolderService)
};
} // namespace grovik

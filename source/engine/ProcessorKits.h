#pragma once

// The processor's side of kits: the kit body it captures and applies (every track's sample,
// sound settings and play region, and the send buses), the record of which kit is loaded and
// whether it changed since, and kit changes as undoable steps in the project's history.
// Everything here runs on the message thread, except reading the kit record.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// The kit last loaded or saved: its name (empty when none), whether it is a user kit file, and
// its content text as loaded or saved (empty when none).
struct KitInfo
{
    juce::String name;
    bool isUser = false;
    juce::String savedContent;

    bool operator== (const KitInfo& o) const { return name == o.name && isUser == o.isUser && savedContent == o.savedContent; }
};

// A kit's XML without its "name" and "order" and without elements a kit does not hold, on one
// line without the XML declaration. Two kits are the same when these texts are equal.
juce::String kitContentText (const juce::XmlElement& kit);

// The track of a kit "Track" or state element: its "index" when that is 0..11, else -1.
int readTrackIndex (const juce::XmlElement& element);

class ProcessorKits
{
public:
    explicit ProcessorKits (GrovikAudioProcessor& processor);

    // The current kit: "BrindlexKit" version 1, twelve "Track" children and "SendBuses".
    std::unique_ptr<juce::XmlElement> writeKitXml() const;

    // Applies a kit body. With respectLocks, tracks locked in the kit-folder settings keep their
    // sample, settings and region; with applyRegions, the regions join the open undo transaction.
    // The send buses follow the kit whatever the locks.
    void readKitXml (const juce::XmlElement& kit, bool respectLocks, bool applyRegions);

    // Replaces the record (safe to read from any thread), then tells the kit views.
    void setKitInfo (const KitInfo& info);
    KitInfo getKitInfo() const;

    // After the current kit was saved as the user kit `name`.
    void markKitSaved (const juce::String& name);
    // True when a kit is recorded and the current kit differs from it.
    bool isKitModified() const;

    // The undoable step "Load kit " + name; recorded even when nothing changes.
    void loadKit (const juce::XmlElement& kit, const juce::String& name, bool isUser);
    // Runs a change and records it as one undoable step named transactionName when the kit
    // changed; the kit record stays, so isKitModified tells the change.
    void performKitChange (const juce::String& transactionName, std::function<void()> change);

    // Generated kits and re-rolls draw from the factory samples and the scanned sound folder.
    // onDone gets -1 when the request ran at once, or the number of sounds the scan placed when
    // it had to wait for a scan; a request made while a scan runs is dropped without a call.

    // The undoable step "Re-roll " + the track's display name: another sample for one track,
    // never the factory sample it plays now when it has others. Locks do not hold a track's own
    // re-roll.
    void rerollTrackSample (int track, std::function<void (int)> onDone);
    // The undoable step "Generate kit": applyGeneratedKit on every unlocked track.
    void generateKit (std::function<void (int)> onDone);
    // Each unlocked track draws among its factory samples and the sound-folder sample a random
    // kit picked for it; a track with neither keeps its sample.
    void applyGeneratedKit();
    // True when a kit request may go on now; otherwise a scan of the sound folder was started (it
    // runs retry and then onDone with the placed count) or one is already running (both dropped).
    bool ensureSoundFolderScanned (std::function<void()> retry, std::function<void (int)> onDone);

    // What went wrong in the last generated kit or re-roll that was carried out (a drawn file that
    // is no playable sound, so its track kept its sample); empty when nothing did. The kit
    // screens show it when the request reports back.
    juce::String getLastRequestProblem() const { return requestProblem; }

    // Some source can give a track a sample: a usable sound folder, or factory samples switched
    // on with at least one option somewhere.
    bool hasSampleSources() const;
    // What the kit screens tell the user instead of asking for a kit when no source can give one;
    // empty when some can.
    juce::String getSampleSourcesWarning() const;
    static constexpr const char* chooseFolderWarning = "Choose a sound folder, or tick Factory.";
    static constexpr const char* tickExternalWarning = "Tick External to use the sound folder.";

private:
    void applySample (const juce::XmlElement& track, int index);

    GrovikAudioProcessor& processor;
    mutable juce::SpinLock infoLock;
    KitInfo info;
    juce::String requestProblem;

    JUCE_DECLARE_NON_COPYABLE (ProcessorKits)
};

// One kit change in the project's undo history: the kit before and after, and the kit record
// before and after. Neither undo nor redo touches regions: those are the tree's own steps in the
// same transaction.
class KitChangeAction final : public juce::UndoableAction
{
public:
    KitChangeAction (ProcessorKits& kits, std::unique_ptr<juce::XmlElement> before, std::unique_ptr<juce::XmlElement> after,
                     KitInfo infoBefore, KitInfo infoAfter);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 10; }

private:
    ProcessorKits& kits;
    std::unique_ptr<juce::XmlElement> before, after;
    KitInfo infoBefore, infoAfter;
};
} // namespace grovik

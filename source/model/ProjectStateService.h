#pragma once

#include "model/AudioEngineUpdater.h"
#include "model/BeatRecords.h"
#include "model/MidiExportDefaults.h"
#include "model/PresetServiceListener.h"
#include "model/StepLocks.h"
#include "model/WeakListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace grovik
{
// The swing of playback and export: the global amount and which tracks swing.
struct SwingSettings
{
    double amount = 0.0;
    bool trackSwingOn[numTracks] {};
};

// The single owner of one plug-in instance's project: the "State" tree with its "ProjectState",
// the live "TemporaryProjectState" and "SuperTemporaryProjectState", the sixteen in-memory beats,
// the undo history and the preset service. Every edit is a method here; listeners hear of every
// change, also of undo and redo, because the callbacks come from watching the tree.
//
// Threads: every method runs on the message thread. Tree changes made on another thread (a host
// restoring its state there) are handled later on the message thread, and never after the
// service is gone: the posted work holds a weak reference, so the owner must keep the service in
// a std::shared_ptr (use create()).
class ProjectStateService : public PresetServiceListener,
                            private juce::ValueTree::Listener,
                            public std::enable_shared_from_this<ProjectStateService>
{
public:
    // Everything the service announces. Every callback has an empty default body.
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void onDidRestoreProjectState() {}
        virtual void onDidChangeBeat (int /*slot*/) {}
        virtual void onDidChangeTrackEvents (int /*slot*/, int /*track*/) {}
        virtual void onDidChangePadNote (int /*pad*/, int /*note*/) {}
        virtual void onDidChangeTrackPitch (int /*track*/, int /*note*/) {}
        virtual void onDidChangeTrackMidiRouting (int /*track*/, bool /*toMidi*/) {}
        virtual void onDidChangeTrackMidiChannel (int /*track*/, int /*channel*/) {}
        virtual void onDidChangeSwing() {}
        virtual void onDidChangeFx (int /*slot*/) {} // -1: the FX rack
        virtual void onDidChangeHeldLanes() {}
        virtual void onDidChangeSampleRegion (int /*track*/) {}
        virtual void onDidChangeStepLocks (int /*slot*/) {}
        virtual void onDidChangeLockSlots() {}
        virtual void onDidChangePadNames() {}
        virtual void onDidChangePrompt (int /*prompt*/) {}
        virtual void onDidChangePresetName() {}
        virtual void onShouldExitSelectionMode() {}
        virtual void onDidChangeTrackStates() {}
        virtual void onDidChangeMidiMode() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    // updater may be null: the steps that need the audio side are then skipped.
    explicit ProjectStateService (AudioEngineUpdater* updater);
    ~ProjectStateService() override;

    // The way to make a service: owned by a std::shared_ptr, so posted work can see it is gone.
    static std::shared_ptr<ProjectStateService> create (AudioEngineUpdater* updater);

    // ---- Listeners -------------------------------------------------------------------------
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void notifyDidChangeSwing();
    void notifyShouldExitSelectionMode();
    void notifyDidChangeTrackStates();

    // ---- Tree accessors ----------------------------------------------------------------------
    juce::ValueTree getProjectStateTree() const;
    juce::ValueTree getBeatsTree() const;
    juce::ValueTree getBeatTree (int slot) const;
    int getBeatStartBar (int slot) const;
    int getBeatEndBar (int slot) const;
    int getSelectedPromptId() const;
    int getSelectedBeatSlot() const;

    // The in-memory beat of a pad (0..15); null outside that range.
    const BeatSlot* getBeatSlot (int slot) const;

    // ---- Track states and selection ----------------------------------------------------------
    juce::ValueTree getTrackStateTree (int track) const;
    bool isTrackSelected (int track) const;
    int countSelectedTracks() const;
    std::vector<int> getSelectedTracks() const;
    void setTrackSelected (int track, bool selected);
    void selectOnlyTrack (int track);
    void setTrackSelectionMode (bool on);
    void exitTrackSelectionMode();
    bool isInTrackSelectionMode() const noexcept { return trackSelectionMode; }

    bool isTrackMuted (int track) const;
    std::vector<int> getMutedTracks() const;
    void setTrackMuted (int track, bool muted);
    bool isTrackSoloed (int track) const;
    bool isInSoloMode() const;
    void setTrackSoloed (int track, bool soloed, bool additive);

    std::array<bool, 12> getHeldTracks() const;
    bool isTrackHeld (int track) const;
    std::vector<int> getUnheldTracks() const;
    std::vector<int> getGenerationTargetTracks() const;
    std::array<bool, 4> getHeldFxRows() const;
    std::array<bool, 15> getHeldLockParams() const;
    void setHeld (const juce::Identifier& maskKey, int index, int count, bool held);
    locks::Lane _keepHeldLocks (const locks::Lane& current, locks::Lane generated) const;
    int getGenerationLayers() const;

    // ---- Swing, pad names, pad notes ---------------------------------------------------------
    bool isTrackSwingOn (int track) const;
    void setTrackSwing (const std::vector<int>& tracks, bool on);
    SwingSettings getSwingSettings() const;
    juce::String getPadName (int pad) const;
    void setPadName (int pad, const juce::String& name);
    std::array<int, 16> getPadNotes() const;

    // ---- Flags and texts ---------------------------------------------------------------------
    bool isSyncEnabled() const;
    void setSyncEnabled (bool on);
    bool isMidiModeEnabled() const;
    void setMidiModeEnabled (bool on);
    void setMidiPlaybackEnabled (bool on);
    bool isTooltipEnabled() const;
    juce::String getMessageLabel() const;
    void setMessageLabel (const juce::String& text);
    bool isEventGenerationRunning() const;

    // ---- Prompt, levels and mutation ---------------------------------------------------------
    juce::ValueTree getPromptTree (int prompt) const;
    juce::String getPromptGenre (int prompt) const;
    void setPromptGenre (int prompt, const juce::String& genre);
    int getPromptDensityLevel (int prompt) const;
    void setPromptDensityLevel (int prompt, int level);
    int getPromptIntensityLevel (int prompt) const;
    void setPromptIntensityLevel (int prompt, int level);
    int getSelectedGenreIndex() const;
    int getGenerationLevel (int layer, bool tension) const;
    void setGenerationLevel (int layer, bool tension, int level);
    int getRandomiserCycle() const;
    void stepRandomiserCycle (int delta);
    int getMutateLevel (int layer) const;
    void setMutateLevel (int layer, int level);

    // ---- Pad notes and MIDI routing ----------------------------------------------------------
    int getPadNote (int pad) const;
    void setPadNote (int pad, int note);
    bool arePadNotesDefault() const;
    void resetPadNotes();
    int getTrackPitch (int track) const;
    void setTrackPitch (int track, int note);
    void resetTrackPitches();
    juce::ValueTree getTrackMidiRoutingsTree() const;
    bool isTrackMidiRouted (int track) const;
    bool isAnyTrackMidiRouted() const;
    int getTrackMidiChannel (int track) const;
    void setTrackMidiRouting (int track, bool toMidi);
    void setAllTrackMidiRoutings (bool toMidi);
    void setTrackMidiChannel (int track, int channel);

    // ---- Preset service listener -------------------------------------------------------------
    void onDidLoadPreset (juce::String name, bool isUser) override;
    void onWillSavePreset (const juce::String& name, juce::ValueTree& projectToSave) override;

    // ---- Public members ----------------------------------------------------------------------
private:
    int projectVersion;
    std::array<juce::Array<int>, numTracks> stepMasks;

public:
    juce::ValueTree rootTree;
    juce::ValueTree temporaryState;
    juce::ValueTree superTemporaryState;

private:
    int trackPitchCache[numTracks] {};
    int trackMidiChannelCache[numTracks] {};

public:
    bool routingsWereMissing = false;
    // Set by the processor from a host state's or preset's "midiPlayback" before it is loaded.
    bool legacyMidiPlaybackRequested = false;

private:
    std::vector<std::unique_ptr<BeatSlot>> beatSlots;
    std::unique_ptr<MidiExportDefaults> midiExportDefaults;
    AudioEngineUpdater* engineUpdater;
    std::set<int> soloRememberedMutes;
    std::mt19937 random;

public:
    std::unique_ptr<juce::UndoManager> undoManager;
    PresetServiceHandle presetService;

private:
    std::vector<int> allTracks;
    WeakListenerList<Listener> listeners;
    bool suppressTrackEventsReread = false;
    bool trackSelectionMode = false;
    // Set while setPadNote writes the note itself, so the tree handling does not announce it twice.
    bool padNoteWriteInProgress = false;

public:
    double swingAmount = 0.0;
    juce::String renderedBeatFiles[numPads];
    float padTrims[numPads] {};

private:
    // ---- Notifiers ---------------------------------------------------------------------------
    template <typename Callback>
    void notify (Callback&& fn)
    {
        listeners.call (std::forward<Callback> (fn));
    }

    void notifyDidRestoreProjectState();
    void notifyDidChangeBeat (int slot);
    void notifyDidChangeTrackEvents (int slot, int track);
    void notifyDidChangePadNote (int pad, int note);
    void notifyDidChangeTrackPitch (int track, int note);
    void notifyDidChangeTrackMidiRouting (int track, bool toMidi);
    void notifyDidChangeTrackMidiChannel (int track, int channel);
    void notifyDidChangeFx (int slot);
    void notifyDidChangeHeldLanes();
    void notifyDidChangeSampleRegion (int track);
    void notifyDidChangeStepLocks (int slot);
    void notifyDidChangeLockSlots();
    void notifyDidChangePadNames();
    void notifyDidChangePrompt (int prompt);
    void notifyDidChangePresetName();
    void notifyDidChangeMidiMode();

    // ---- Tree handling -----------------------------------------------------------------------
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // Runs handler now on the message thread, or posts it there holding a weak reference.
    template <typename Handler>
    void runOnMessageThread (Handler&& handler);

    void _handlePropertyChange (const juce::String& treeType, const juce::String& property,
                                const juce::String& grandparentType);
    void _handleChildAdded (const juce::String& parentType, const juce::String& childType);
    void _ensureTrackMidiRoutings();

    // ---- Reading the beats back from the tree -------------------------------------------------
    void _readBeatFromState (int slot);
    void _readTrackEventsFromState (int slot, int track);
    void _readAllBeatsFromState();

    // ---- Writing a copy of the project for saving ---------------------------------------------
    void writeBeatsTo (juce::ValueTree& project) const;
    void writePadMappingsTo (juce::ValueTree& project) const;

    // ---- Undo --------------------------------------------------------------------------------
    // Opens a named transaction; every tree change of the edit then goes through undoManager.
    void beginTransaction (const juce::String& name);

    void writeTrackMute (int track, bool muted);
    void setTrackSelectedFlag (int track, bool selected);

    JUCE_DECLARE_NON_COPYABLE (ProjectStateService)
};
} // namespace grovik

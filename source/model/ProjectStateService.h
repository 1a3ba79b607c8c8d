#pragma once

#include "model/AudioEngineUpdater.h"
#include "model/BeatRecords.h"
#include "model/FxStorage.h"
#include "model/GeneratorEntryPoints.h"
#include "model/LockStorage.h"
#include "model/MidiExportDefaults.h"
#include "model/PadClipboards.h"
#include "model/PresetServiceListener.h"
#include "model/SampleRegion.h"
#include "model/StepLocks.h"
#include "model/StepOperations.h"
#include "model/WeakListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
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

// Steps startStep..endStep-1 (within 0..127) for each listed track 0..11, empty lists elsewhere.
TrackStepSelection buildTrackStepLists (const std::vector<int>& sortedTracks, int startStep, int endStep);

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

    // ---- Undo history ------------------------------------------------------------------------
    // The editor's undo and redo and their enabled states; views reach the history only here.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Told on the message thread whenever the history changes.
    void addUndoHistoryListener (juce::ChangeListener* listener);
    void removeUndoHistoryListener (juce::ChangeListener* listener);
    // The history itself: the processor puts its undoable kit changes and Generate's results
    // into it, and the model's tests read it.
    juce::UndoManager& getUndoManager() noexcept { return *undoManager; }

    // ---- The live trees ----------------------------------------------------------------------
    // A view listens to the selection and view state ("TemporaryProjectState": the selected pad,
    // the track states, the settings) and to the never-saved "SuperTemporaryProjectState" (the
    // bar shown, the generation flags) through these, on the trees the service keeps for its
    // whole life.
    void addTemporaryStateListener (juce::ValueTree::Listener* listener);
    void removeTemporaryStateListener (juce::ValueTree::Listener* listener);
    void addSuperTemporaryStateListener (juce::ValueTree::Listener* listener);
    void removeSuperTemporaryStateListener (juce::ValueTree::Listener* listener);
    // Handles to the trees themselves, for the processor and the model's tests.
    juce::ValueTree getStateTree() const { return rootTree; }
    juce::ValueTree getTemporaryStateTree() const { return temporaryState; }
    juce::ValueTree getSuperTemporaryStateTree() const { return superTemporaryState; }

    // The presets of this project (the top bar's browser, the processor's preset hooks).
    PresetService& getPresetService() noexcept { return *presetService; }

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
    // The layers Generate makes (bits 1 notes, 2 locks, 4 FX), clamped to 0..7: a setting of the
    // generate controls, stored without an undo step.
    void setGenerationLayers (int mask);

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
    void setTooltipEnabled (bool on);
    juce::String getMessageLabel() const;
    void setMessageLabel (const juce::String& text);
    // Names the files a folder's bound leaves out on the message line: `line` is shown when the
    // set `names` differs from the one this project was last told of, and never again for the
    // same set; when the set becomes empty, a line that still names the earlier set is cleared
    // (a line written since stays). Each project keeps its own, so every instance's line follows
    // the folder. Message thread only.
    void reportLeftOutFiles (const juce::StringArray& names, const juce::String& line);
    bool isEventGenerationRunning() const;
    // Set by the processor while its generator thread runs; the end of a run also counts the
    // generation ("IsBeatGeneratedKey"), which views follow to reload.
    void setEventGenerationRunning (bool running, bool finishedGeneration);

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

    // ---- Selected pad and bar, rendered pads --------------------------------------------------
    // Written without undo and without a callback of the service: views and the processor's timer
    // listen to the temporary trees themselves.
    void setSelectedBeatSlot (int slot);
    int getSelectedBar() const;
    void setSelectedBar (int bar);

    // ---- Pad locks -------------------------------------------------------------------------------
    // A locked pad (the processor holds the flags) keeps its beat: Generate, Vary, and paste and
    // clear of its notes, locks or FX steps leave it unchanged. Without an audio side no pad is
    // locked.
    bool isPadLocked (int pad) const;
    // When the pad is locked: says so on the message line ("Pad 3 is locked: Paste leaves it
    // unchanged.", `action` naming what was refused, through showRefusal) and returns true.
    bool refuseLockedPad (int pad, const juce::String& action);
    // Puts a refused or fruitless action's reason on the message line. It stays only until the
    // next change of the project (an edit, an undo or redo, a load) or of the selected pad, so it
    // never reads as the answer to a later action; `pad` is the pad it speaks of (-1: several),
    // and selecting that pad keeps it (a pad dropped on a locked pad selects the pad it refused).
    void showRefusal (const juce::String& text, int pad);
    // Takes the refusal off the line, if it still shows there. The service calls it on every change
    // of the project; others call it for changes made past the service (a kit, a pad's lock).
    void endRefusal();

    // ---- Pad and step clipboards ----------------------------------------------------------------
    void copyPad (int slot);
    void pastePad (int slot);
    void clearPad (int slot);
    void applyRandomisedBeat (int slot, std::array<std::vector<BeatEventV3>, 12> lists);
    void copySteps (std::vector<int> tracks, int startStep, int endStep);
    std::vector<std::pair<int, int>> mapClipboardTracks (std::vector<int> targetTracks) const;
    bool pasteSteps (std::vector<int> tracks, int atStep);
    bool pasteStepsToAllPads (std::vector<int> tracks, int atStep);
    bool clearSteps (std::vector<int> tracks, int startStep, int endStep);
    const PadClipboard* getPadClipboard() const noexcept { return padClipboard.get(); }
    const StepClipboard* getStepClipboard() const noexcept { return stepClipboard.get(); }

    // ---- Save and restore ----------------------------------------------------------------------
    // Saving never edits the live project: the writers fill a copy of "ProjectState" (the in-memory
    // notes into its beats; the processor's pad notes and locks and a copy of the live temporary
    // settings as its last two children), so the undo and redo history stay as they are.
    void writeBeatsToState (juce::ValueTree& projectToSave) const;
    void writePadMappingsToState (juce::ValueTree& projectToSave) const;
    // A copy of "ProjectState" with both writers run on it: what a host state saves.
    juce::ValueTree createProjectStateToSave() const;

    // Replaces the project with a restored host state (a "ProjectState" tree whose version was
    // checked by the caller). A tree with values that would index past fixed-size storage is
    // refused before anything changes: false, the project and its undo history as they were.
    // Message thread only: the caller marshals a host call made on another thread.
    bool loadProjectState (const juce::ValueTree& projectState);
    // Why a restored "ProjectState" cannot be loaded; empty when it can.
    static juce::String findProjectStateProblem (const juce::ValueTree& projectState);
    bool isAnyTrackSoloed() const;

    // ---- Beats and steps ---------------------------------------------------------------------
    // Whether the pad holds a rendered-audio file: such pads refuse note, lock and FX edits.
    bool hasRenderedBeatFile (int slot) const;
    juce::String getRenderedBeatFile (int slot) const;
    // The pad's rendered-audio file (empty: none). Loads empty every pad; the pad rendering that
    // will set it is not built yet, so only tests put pads into the rendered state for now.
    void setRenderedBeatFile (int slot, const juce::String& path);
    // The pad's gain trim in dB from a legacy host state (0 without one).
    float getPadTrim (int slot) const;

    // Merges lists into the pad's notes (only the masked steps when any mask holds a step, else
    // the listed tracks whole) and replaces the pad's beat subtree, joining the caller's
    // transaction. Notes outside steps 0..127 are dropped.
    void storeBeatEvents (int slot, int beatCount, std::vector<int> tracks, const LegacyBeatEvents& legacyLists,
                          const BeatNotes& lists, const TrackStepSelection& masks);
    void setBeatStartBar (int slot, int bar);
    void setBeatEndBar (int slot, int bar);
    // The loop's first and last bar, clamped to 0..7 with start <= end whatever the tree holds.
    std::pair<int, int> getLoopBars (int slot) const;

    void setStepVelocity (int track, int step, int velocity);
    void setStepNudge (int track, int step, int nudge);
    void setStepRatchet (int track, int step, bool on);

    // Runs op over each track's steps on a copy and writes back only the tracks that changed;
    // false when nothing changed or the pad holds rendered audio. slot < 0: the selected pad.
    bool applyStepOperation (const juce::String& undoName, const TrackStepSelection& stepLists, const StepEditOp& op,
                             bool newTransaction, int slot = -1);
    void setStepActive (int track, int step, bool on, bool newTransaction);
    // One stroke of step switches on a track of a pad (a drag over a step row or a note strip),
    // stored as the one undo step undoName (stepops::switchSteps). Like setStepActive it refuses
    // neither held tracks nor rendered pads. False when nothing changed.
    bool setStepsActive (int slot, int track, const std::map<int, bool>& onOff, const juce::String& undoName);
    void setStepActiveInEveryBar (int track, int step, bool on);
    std::vector<int> getStepsToEdit (int slot, int step, bool everyBar) const;

    juce::ValueTree getBeatTrackTree (int slot, int track) const;
    std::vector<BeatNotes> getBeatEventsBySegment (int slot, int segmentCount, bool topDown) const;

    // One bar's steps of one track as bits (bit s = step 16 x bar + s).
    struct StepBitSet
    {
        std::vector<int> words;
        int bitCount = stepsPerBar;
    };
    using BarOccupancy = std::array<StepBitSet, numTracks>; // entry e describes track 11 - e
    std::array<BarOccupancy, numBars> getBarStepOccupancy (int slot) const;

    // The loop's notes of unmuted tracks as a MIDI file; false (file untouched) when there are
    // none, false when the file cannot be written.
    bool exportBeatToMidiFile (int slot, const juce::File& file, double bpm);
    bool varySteps (std::vector<int> tracks, int startStep, int endStep, const std::array<std::vector<BeatEventV3>, 12>& lists);
    FxLaneWindow buildFxLaneWindow (int slot) const;

    // ---- Step locks and lock lanes -----------------------------------------------------------
    locks::Lane getStepLocks (int pad) const;
    locks::Lane getLoopStepLocks (int pad) const;
    LockLaneMask getParamsWithLocks() const;
    AllLockSlots getLockSlots() const;
    int countLocks (int track, int param) const;
    bool canEditLock (int track, int param) const;
    std::vector<int> getPastableLockParams (int track, const std::vector<int>& params) const;

    void applyLockEdits (int pad, const std::vector<LockEdit>& edits, const juce::String& undoName, bool newTransaction);
    static std::vector<LockEdit> diffLockGrids (const locks::Lane& before, const locks::Lane& after);
    void applyLockLaneOperation (const juce::String& undoName, const TrackStepSelection& stepLists, const LockLaneOp& op);
    void setLockLane (int track, int lane, int param);
    void copyLocks (int track, const std::vector<int>& params, int startStep, int endStep);
    // Paste and clear of the selected pad's locks; a locked pad refuses both (refuseLockedPad).
    bool pasteLocks (int track, const std::vector<int>& params, int atStep);
    bool clearLocks (int track, const std::vector<int>& params, int startStep, int endStep);
    const LockClipboard* getLockClipboard() const noexcept { return lockClipboard.get(); }

    // ---- FX lanes, FX rack and sample regions ------------------------------------------------
    FxLanes getFxLanes (int pad) const;
    void setFxLaneSteps (int pad, int row, const std::vector<FxStepEdit>& edits, const juce::String& undoName);
    std::vector<FxPastePair> getPastableFxRows (const std::vector<int>& targetRows) const;
    // Replaces the FX-row clipboard with the selected pad's rows over startStep..endStep-1 (end
    // exclusive); no undo step.
    void copyFxRows (const std::vector<int>& rows, int startStep, int endStep);
    const FxRowClipboard* getFxRowClipboard() const noexcept { return fxRowClipboard.get(); }
    // Paste and clear of the selected pad's FX steps; a locked pad refuses both (refuseLockedPad).
    bool pasteFx (const std::vector<int>& targetRows, int atStep);
    bool clearFx (std::vector<int> rows, int startStep, int endStep);

    FxRackState getFxRack() const;
    void setFxPresetParam (int fxType, int preset, int param, float value, bool newTransaction);
    void setFxRowEffect (int row, int fxType);
    void setFxRowEnabled (int row, bool on);
    bool isFxMuted() const;
    void setFxMuted (bool muted);

    sample::Region getSampleRegion (int track) const;

    // ---- Generated locks and FX lanes (ProjectStateGeneration.cpp) -----------------------------
    // Rolls the pad's FX lanes (layer bit 4), then its locks (bit 2). Amounts are 0 (low), 0.5
    // (mid) or 1 (high); base holds each track's current sound in lock units. newTransaction
    // opens one step "Generate" for both; false puts the changes into the transaction already open.
    void generateLocksAndFx (int pad, int layers, std::uint32_t seed, const TrackLockBases& base, bool newTransaction,
                             float locksDensity, float locksTension, float fxDensity, float fxTension);
    // "Roll motion": new locks for the target tracks' notes; held parameters and tracks and the
    // tracks that are not targets keep theirs.
    void _generateLocks (int pad, std::uint32_t seed, const TrackLockBases& base, const TrackNoteSteps& noteSteps,
                         float density, float tension, bool newTransaction = true);
    // "Roll FX": new FX lanes inside the loop; held rows keep theirs.
    void _generateFx (int pad, std::uint32_t seed, float density, float tension, bool newTransaction = true);
    // The pad's locks after one mutate cycle at `level` (0..3), loop bars moved to step 0, for
    // playback only: the project does not change. The locks follow the cycle's notes when given
    // (a mutated beat), else the pad's own.
    locks::Lane buildMutatedLocks (int pad, std::uint32_t seed, int level, const TrackLockBases& base,
                                   const BeatNotes* cycleNotes = nullptr) const;
    // Every listed track's note steps inside the pad's loop, sorted (empty lists for the others),
    // from `notes` when given, else from the pad's beat.
    TrackNoteSteps getLoopNoteSteps (int pad, const std::vector<int>& tracks, const BeatNotes* notes = nullptr) const;
    void setSampleRegion (int track, const sample::Region& region, bool newTransaction);

    // ---- Preset service listener -------------------------------------------------------------
    void onDidLoadPreset (juce::String name, bool isUser) override;
    void onWillSavePreset (const juce::String& name, juce::ValueTree& projectToSave) override;

    // ---- Swing and legacy flags of a load ------------------------------------------------------
    // The global swing amount 0..1, copied from the "Swing" parameter by the processor's timer;
    // a change is announced (onDidChangeSwing).
    double getSwingAmount() const noexcept { return swingAmount; }
    void setSwingAmount (double amount);
    // Set by the processor from a host state's or preset's "midiPlayback" before it is loaded.
    void requestLegacyMidiPlayback (bool requested) noexcept { legacyMidiPlaybackRequested = requested; }
    bool isLegacyMidiPlaybackRequested() const noexcept { return legacyMidiPlaybackRequested; }
    // Whether the last project appended had no "TrackMidiRoutings".
    bool wereRoutingsMissing() const noexcept { return routingsWereMissing; }

private:
    int projectVersion;
    std::array<juce::Array<int>, numTracks> stepMasks;
    juce::ValueTree rootTree;
    juce::ValueTree temporaryState;
    juce::ValueTree superTemporaryState;
    int trackPitchCache[numTracks] {};
    int trackMidiChannelCache[numTracks] {};
    bool routingsWereMissing = false;
    bool legacyMidiPlaybackRequested = false;
    std::vector<std::unique_ptr<BeatSlot>> beatSlots;
    std::unique_ptr<MidiExportDefaults> midiExportDefaults;
    AudioEngineUpdater* engineUpdater;
    std::set<int> soloRememberedMutes;
    std::mt19937 random;
    std::unique_ptr<juce::UndoManager> undoManager;
    PresetServiceHandle presetService;
    std::vector<int> allTracks;
    WeakListenerList<Listener> listeners;
    bool suppressTrackEventsReread = false;
    bool trackSelectionMode = false;
    // Set while setPadNote writes the note itself, so the tree handling does not announce it twice.
    bool padNoteWriteInProgress = false;
    double swingAmount = 0.0;
    juce::String renderedBeatFiles[numPads];
    float padTrims[numPads] {};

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
    void _ensureBeatTrees();

    // ---- Reading the beats back from the tree -------------------------------------------------
    void _readBeatFromState (int slot);
    void _readTrackEventsFromState (int slot, int track);
    void _readAllBeatsFromState();

    // ---- Pads and clipboards -------------------------------------------------------------------
    bool _pasteSteps (std::vector<int> tracks, int atStep, const std::vector<int>& slots, const juce::String& undoName);
    void _applySavedTemporaryState (juce::ValueTree savedTemporaryState);

    std::unique_ptr<PadClipboard> padClipboard;
    std::unique_ptr<StepClipboard> stepClipboard;
    // Filled by copyFxRows (the beat editor's FX-row copy); pasteFx reads it.
    std::unique_ptr<FxRowClipboard> fxRowClipboard;

    // The refusal on the message line (showRefusal) and the pad it speaks of; empty when none.
    juce::String shownRefusal;
    int refusedPad = -1;
    // The left-out files last reported (reportLeftOutFiles) and the line said of them.
    juce::StringArray reportedLeftOut;
    juce::String leftOutLine;

    // ---- Beats, locks and FX: helpers ---------------------------------------------------------
    // Swaps the pad's beat subtree for `copy` at the same index, through the undo manager.
    void _replaceBeatTree (int slot, const juce::ValueTree& copy);
    void _setBeatBar (int slot, const juce::Identifier& key, int bar, const juce::String& undoName);
    void _storeSingleStepEdit (int track, int step, const juce::String& undoName,
                               const std::function<void (BeatEventV3&)>& edit);
    void _writeTrackEventsV3 (int slot, int track);
    void _writeFxLanes (int pad, const FxLanes& oldLanes, const FxLanes& newLanes, const juce::String& undoName,
                        bool newTransaction);

    std::unique_ptr<LockClipboard> lockClipboard;

    // ---- Undo --------------------------------------------------------------------------------
    // Opens a named transaction; every tree change of the edit then goes through undoManager.
    void beginTransaction (const juce::String& name);

    void writeTrackMute (int track, bool muted);
    void setTrackSelectedFlag (int track, bool selected);

    JUCE_DECLARE_NON_COPYABLE (ProjectStateService)
};
} // namespace grovik

#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/EventScheduler.h"
#include "engine/FactorySampleStore.h"
#include "engine/HostChangeNotifier.h"
#include "engine/LiveSequencerEngine.h"
#include "engine/MasterBus.h"
#include "engine/PlaybackCommands.h"
#include "engine/PlaybackSnapshot.h"
#include "engine/ProcessorKits.h"
#include "engine/ProcessorParameters.h"
#include "engine/SampleTableLoader.h"
#include "engine/SendLineMapper.h"
#include "engine/TrackSoundSettings.h"
#include "engine/TransportState.h"
#include "library/KitFolderService.h"
#include "generation/BeatVariation.h"
#include "model/AudioEngineUpdater.h"
#include "model/ProjectStateService.h"
#include "model/UserSettingsStore.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <random>

namespace grovik
{
class EventGeneratorService;
class GrovikAudioProcessor;

// The editor window, made by the editor shell: the processor itself knows no views.
juce::AudioProcessorEditor* createProcessorEditor (GrovikAudioProcessor&);

// The host-facing processor: one per plug-in instance. It owns the project, the host
// parameters, both engines, the sequencer with its snapshots, the queues between the message
// and audio threads, the sample tables and the master bus.
class GrovikAudioProcessor : public juce::AudioProcessor,
                             public AudioEngineUpdater,
                             public juce::AsyncUpdater,
                             public Zel::MIDIEventRenderer,
                             public juce::Timer,
                             public ProjectStateService::Listener
{
public:
    static constexpr int numPads = 16;
    static constexpr int reportedLatency = 63;
    static constexpr int timerIntervalMs = 33;
    static constexpr const char* conversionFolderPrefix = "GrovikMachine_conv_";

    explicit GrovikAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout = {});
    ~GrovikAudioProcessor() override;

    // Plug-in instances are allocated with 64-byte alignment.
    static void* operator new (std::size_t size);
    static void operator delete (void* memory) noexcept;

    //==========================================================================
    const juce::String getName() const override { return "Brindlex"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    // Called on the message thread; a host that runs a message loop of its own may have just
    // handed it to the thread that makes the editor.
    juce::AudioProcessorEditor* createEditor() override
    {
        noteMessageThread();
        return createProcessorEditor (*this);
    }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // Asks the message thread to reset and start the live engine again; a second request while
    // one waits does nothing.
    void restartEngine();
    // True from restartEngine until the posted restart has run.
    bool isRestartPending() const noexcept { return restartPending.load(); }
    // Compiles and starts the live engine, reloads the samples and tells the audio thread.
    bool startEngine();
    // Lets a stopped, started engine play again from a clean state (voices ended, tables kept);
    // false when there is none to resume or a restart waits.
    bool resumeEngine();
    // Where the last engine start spent its time (read after prepareToPlay returned).
    EngineStartStages getLastEngineStartStages() const noexcept { return lastEngineStart; }
    // How many times the live engine built every send effect's buffers: once per engine start; a
    // resumed engine keeps them.
    int getSendEffectBuilds() const noexcept { return sendEffectBuilds.load(); }

    // Samples (message thread).
    // The choice is recorded at once; the file is read and filled on the sample loader's thread.
    void selectTrackSampleOption (int track, int option);
    void setTrackCustomSample (int track, const juce::String& path);
    // True once every requested sample is in its table (false when `timeoutMs` passed first).
    bool waitForSampleLoads (int timeoutMs = 30000) { return sampleLoader.waitForRequestedLoads (timeoutMs); }
    // Every track's chosen sample again; with `alongside` read on the sample loader's thread.
    void reloadAllTrackSamples (bool alongside = false);
    void loadTrackSample (int track, const juce::String& path) { sampleLoader.loadTrackSample (track, path); }
    bool convertSampleForEngine (int track, int slot, const juce::String& path)
    {
        return sampleLoader.convertSampleForEngine (track, slot, path);
    }
    void retryPendingSampleLoads() { sampleLoader.retryPendingSampleLoads(); }
    // The track's factory sample count, or 0 while factory samples are switched off.
    int getFactoryOptionCount (int track) const;
    // Plays the track's current sample once on the live engine with its play region (message
    // thread). Nothing happens while the engine is not running; a full score queue drops it.
    void auditionPad (int track);
    bool queueScoreLine (const ScoreLine& line) { return liveEngine.queueScoreLine (line); }

    // Sets the host "Pad" parameter to a pad (0-based) without switching playback a second time;
    // as a gesture, the host records it as one user change.
    void setSlotParameter (int pad, bool asGesture = false);
    // Playback gain of a pad's rendered audio from its trim in dB: 0 at -100 dB or below.
    void setSlotGainDb (int pad, float dB);
    // Audio thread: asks the scheduler to play a pad (rendered when it has rendered audio).
    void selectPlayingPad (int pad, bool switchFlag) noexcept;

    //==========================================================================
    // Kits (message thread; ProcessorKits holds the work).
    std::unique_ptr<juce::XmlElement> writeKitXml() const { return kits->writeKitXml(); }
    void readKitXml (const juce::XmlElement& kit, bool respectLocks, bool applyRegions)
    {
        kits->readKitXml (kit, respectLocks, applyRegions);
    }
    void setKitInfo (const KitInfo& info) { kits->setKitInfo (info); }
    KitInfo getKitInfo() const { return kits->getKitInfo(); }
    void markKitSaved (const juce::String& name) { kits->markKitSaved (name); }
    bool isKitModified() const { return kits->isKitModified(); }
    void loadKit (const juce::XmlElement& kit, const juce::String& name, bool isUser) { kits->loadKit (kit, name, isUser); }
    void performKitChange (const juce::String& transactionName, std::function<void()> change)
    {
        kits->performKitChange (transactionName, std::move (change));
    }
    // The external sound folder is switched on and names an existing folder.
    bool hasUsableSoundFolder() const;
    void rerollTrackSample (int track, std::function<void (int)> onDone) { kits->rerollTrackSample (track, std::move (onDone)); }
    void generateKit (std::function<void (int)> onDone) { kits->generateKit (std::move (onDone)); }
    void applyGeneratedKit() { kits->applyGeneratedKit(); }
    bool ensureSoundFolderScanned (std::function<void()> retry, std::function<void (int)> onDone)
    {
        return kits->ensureSoundFolderScanned (std::move (retry), std::move (onDone));
    }
    bool hasSampleSources() const { return kits->hasSampleSources(); }
    juce::String getSampleSourcesWarning() const { return kits->getSampleSourcesWarning(); }
    juce::String getLastKitRequestProblem() const { return kits->getLastRequestProblem(); }
    KitFolderService& getKitFolderService() noexcept { return kitFolder; }

    // Host state and presets: the processor's own attributes and elements on a "ProjectState"
    // element (written after the project's own), and reading them back, which removes the
    // processor's elements so that the project's own tree remains.
    void writeProcessorExtras (juce::XmlElement& projectState);
    // A preset's samples load alongside, as a kit change's do (the editor never waits for the
    // files); a host state's are loaded before the call returns.
    void readProcessorExtras (juce::XmlElement& projectState, bool samplesAlongside = false);
    // What reading the processor's elements changes in the project's own part (the own tempo
    // goes, older sample regions take today's form), and nothing else: a preset has it done
    // before its project is checked, so the project needs reading only once. Done again, it
    // changes nothing.
    static void adaptProjectElements (juce::XmlElement& projectState);

    // Sends every track parameter to the engine's control channels again.
    void refreshTrackChannels();
    // Generation, variation and mutation (message thread).
    static constexpr const char* generationFailedMessage = "Generate failed.";

    // Generate with the project's layers on the selected pad: with the notes layer the generator
    // thread runs and its result arrives as one undo step; locks and FX alone are rolled at once
    // as the step "Generate". False (nothing changes) while a Generate is still running or when
    // the generator thread cannot start.
    bool startBeatGeneration();
    bool isGenerationRunning() const noexcept { return generationInFlight; }
    // Rolls the pad's step locks and FX lanes for the layers of the generation in progress.
    void rollLocksAndFx (int slot, bool newTransaction);
    VariationRequest buildVariationRequest (int slot, int level);
    // The pad menu's Vary (levels 1..3) as the undo step "RandomiseBeat"; false when the
    // variation equals the stored beat (nothing is stored then).
    bool varyBeatSlot (int slot, int level);
    // The step editor's Vary on steps startStep..endStep-1 of the selected pad ("Vary"). False
    // when no variation of the range's bars changes a note inside the range; the line under the
    // Generate button then says why: the range holds no note that may vary, or it does and the
    // variations drew no change there.
    bool varyStepRange (int level, int startStep, int endStep);
    static constexpr int rangeVariationAttempts = 16;
    static constexpr const char* nothingToVaryMessage = "Nothing to vary in the selected steps.";
    static constexpr const char* varyNoChangeMessage = "Vary made no change in the selected steps.";
    // A playback-only variation of the pad's notes, locks and FX for the randomiser: the project
    // never changes.
    void mutateBeatSlot (int slot);
    EventGeneratorService& getGenerator() noexcept;
    int generationLayers = 0;
    // From here on, Generate, the lock and FX rolls and the variations of this instance draw from
    // generators seeded with `seed`, so the same steps give the same project (authoring of the
    // factory content and tests). Instances otherwise start from the system's random device.
    // Between Generates only.
    void seedAlgorithms (std::uint32_t seed);

    //==========================================================================
    // AudioEngineUpdater (message thread).
    void disableAllTracks() override;
    void setTrackMuted (int track, bool muted) override;
    void setSyncEnabled (bool on) override;
    void setPadNote (int pad, int note) override;
    std::array<int, 16> getPadNotes() override;
    std::array<bool, 16> getPadLocks() override;
    void setPadLocked (int pad, bool locked) override;
    void playSelectedBeatSlot() override;
    void setRandomiserCycle (int cycles) override;
    // The tempo the audio thread last played at (the host's while it supplies one); the own
    // transport's tempo until the first block has run.
    double getTempo() override;

    // Zel::MIDIEventRenderer (audio thread).
    void renderMidiEvent (const TransportState& transport, const Zel::MidiOutEvent& event) override;

    //==========================================================================
    ProjectStateService& getProjectStateService() noexcept { return *projectState; }
    UserSettingsStore& getUserSettings() noexcept { return *userSettings; }
    ProcessorParameters& getParameters() noexcept { return parameters.table; }
    // A track's EQ parameter by display band 0..4 and kind (0 frequency, 1 gain, 2 Q).
    juce::AudioParameterFloat& getEqParameter (int band, int kind, int track) const
    {
        return *parameters.table.eqParameter (band, kind, track);
    }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters.state; }
    FactorySampleStore& getSampleStore() noexcept { return sampleStore; }
    SampleTableLoader& getSampleLoader() noexcept { return sampleLoader; }
    // What the audio side shows: views read the sequencer's positions and flags and the live
    // engine's state through these and change them only through the operations below.
    const CsoundEngine& getLiveEngine() const noexcept { return liveEngine; }
    const EventScheduler& getScheduler() const noexcept { return sequencer->getScheduler(); }
    // The audio side's own objects, for the processor's stages and for the tests and benchmarks
    // that stand in for the audio thread.
    CsoundEngine& getMutableLiveEngine() noexcept { return liveEngine; }
    EventScheduler& getMutableScheduler() noexcept { return sequencer->getScheduler(); }
    CsoundEngine& getOfflineEngine() noexcept { return offlineEngine; }
    // Frames per period of the live engine, fixed for measuring and testing (0, the default, has
    // prepareToPlay choose it from the host's block: livePeriodForBlock); set before prepareToPlay.
    void setEnginePeriodFrames (int frames) noexcept { fixedEnginePeriodFrames = frames; }
    juce::File getConversionFolder() const { return conversionFolder; }
    // The registered audio formats; reading through it is safe from worker threads.
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    bool isEngineReady() const;

    // Rebuilds every pad's playback snapshot from the project and sends them to the audio thread.
    void rebuildAllSnapshots();
    // One pad's loop length, FX window and twelve track lists.
    void rebuildSlotSnapshot (int slot);
    // One pad's FX-lane window.
    void sendSlotFxLanes (int slot);

    // Message thread: hands a command (and the objects it owns) to the audio thread. A command
    // the queue cannot take frees its objects here and asks the timer for a full rebuild.
    bool queueEngineCommand (const EngineCommand& command);
    // As queueEngineCommand, but a command the queue cannot take stays the caller's, objects and
    // all (nothing freed, no rebuild flagged): for objects a rebuild cannot bring back, which the
    // caller offers again later.
    bool tryQueueEngineCommand (const EngineCommand& command) { return commandQueue.tryEnqueue (command); }
    // Commands waiting for the audio thread to take them (approximate while it runs).
    std::size_t queuedCommandCount() const noexcept { return commandQueue.sizeApprox(); }

    //==========================================================================
    // Pad and MIDI state shared with the audio thread.
    std::array<std::atomic<int>, numPads> padNotes;
    // Per track: the MIDI note, routing (nonzero: the track sends MIDI) and channel, the play
    // region and the table slot and choke group the sequencer uses.
    PlaybackTrackTables trackTables;
    std::atomic<bool> transportPlaying { false };
    std::atomic<bool> syncEnabled { true };
    std::atomic<bool> midiModeEnabled { false };
    std::atomic<int> midiLearnTarget { 0 };
    std::atomic<int> lastNoteOn { -1 };
    std::atomic<int> lastRequestedPad { -1 };
    std::array<std::atomic<std::uint8_t>, numPads> padLocks {};

    // Tempo of the own transport (the editor's tempo entry sets 40..300 through setOwnTempo).
    std::atomic<double> tempoBpm { 120.0 };
    // The host state's root attribute that holds it.
    static constexpr const char* ownTempoAttribute = "ownTempo";
    static constexpr double minimumOwnTempo = 40.0;
    static constexpr double maximumOwnTempo = 300.0;
    // Sets the own transport's tempo, clamped to 40..300 BPM. It is kept in the host state (where
    // the plug-in runs, so never in a preset) and the host hears of the change.
    void setOwnTempo (double bpm);

    // Tells the host that something its state holds changed outside the host parameters and the
    // project's own edits (which the notifier sees by itself): a sample choice, a sound-folder
    // setting. Message thread.
    void reportProjectChange();
    std::atomic<float> meterLeft { 0.0f };
    std::atomic<float> meterRight { 0.0f };
    // Linear gain of each pad's rendered audio (written on the message thread).
    std::array<std::atomic<float>, numPads> renderedGains {};
    // The pad whose rendered audio plays (written by the audio thread).
    std::atomic<int> renderedPad { 0 };

    std::function<void (int slot, bool rendered)> onPlayingSlotChanged;

    // The calling thread is the message thread (where the editor is made and where a host
    // attaches it): an edit of a parameter hosts do not automate made on it reaches the host.
    void noteMessageThread();

    //==========================================================================
    // What the editor changes on the processor and its audio side (message thread). Views write
    // nothing else there, except the MIDI-learn pair (midiLearnTarget, lastNoteOn), which a
    // learning view arms with a store and disarms with a compare-and-swap itself.

    // The track the instrument screen and the step editor's PARAM and LOCK lanes show, 0..11.
    int getSelectedInstrumentTrack() const noexcept { return selectedInstrument; }
    void setSelectedInstrumentTrack (int track) noexcept { selectedInstrument = juce::jlimit (0, numTracks - 1, track); }
    // The step editor's follow-playhead switch, kept here so it outlives editor instances.
    bool isFollowingPlayhead() const noexcept { return followPlayhead; }
    void setFollowPlayhead (bool on) noexcept { followPlayhead = on; }
    // The own transport (sync off): running or stopped, and its tempo.
    void setOwnTransportPlaying (bool playing) noexcept { transportPlaying.store (playing); }
    // While the own transport plays, playback jumps at the next step to the loop bar barOffset
    // bars after the loop's first; false (nothing queued) when the host's transport leads or
    // the own one stands.
    bool jumpToLoopBar (int barOffset) noexcept;
    // The track whose signal the live engine copies to the EQ analyser, and the track whose EQ it
    // bypasses (-1: none).
    void setEqAnalyserTrack (int track) noexcept { liveEngine.eqTapTrack.store (track); }
    void setEqBypassTrack (int track) noexcept { liveEngine.eqBypassTrack.store (track); }
    // Up to maxCount of the analyser's oldest samples (the EQ editor is its one reader).
    int readEqAnalyser (float* destination, int maxCount) { return liveEngine.readAudioFifo (destination, maxCount); }
    // The pad whose rendered audio plays.
    void setRenderedPad (int pad) noexcept { renderedPad.store (pad); }

    // The editor's theme switch: stores "uiTheme" and saves the settings at once, then calls
    // onUiThemeChanged, through which the editor's theme layer applies the palette and tells the
    // open editors (the processor itself knows no views).
    void setUiTheme (bool light);
    std::function<void (bool light)> onUiThemeChanged;
    juce::ChangeBroadcaster kitChangeBroadcaster;

    // How many blocks found non-finite samples (written by the audio thread, for diagnostics).
    std::atomic<int> nonFiniteBlocks { 0 };

private:
    int selectedInstrument = 0;
    bool followPlayhead = true;

    void handleAsyncUpdate() override;
    TrackLockBases buildBaseLockValues() const;
    // A variation of the pad in which the tracks that are not selected count as held; false
    // when it equals the stored notes.
    bool varySelectedTracks (int slot, VariationRequest request, BeatNotes& varied);
    void timerCallback() override;

    // Project listener: what the audio side plays follows the project.
    void onDidRestoreProjectState() override;
    void onDidChangeBeat (int slot) override;
    void onDidChangeTrackEvents (int slot, int track) override;
    void onDidChangeSwing() override;
    void onDidChangeFx (int slot) override;
    void onDidChangeStepLocks (int slot) override;
    void onDidChangeSampleRegion (int track) override;
    void onDidChangePadNote (int pad, int note) override { setPadNote (pad, note); }
    void onDidChangeTrackPitch (int track, int note) override;
    void onDidChangeTrackMidiRouting (int track, bool toMidi) override;
    void onDidChangeTrackMidiChannel (int track, int channel) override;
    void onDidChangeMidiMode() override;

    void readProjectIntoAudioState();
    void drainNotifications();
    void copyHostSwing();
    // What the timer passes on at its tick and a host state restore at once: the host's swing
    // into the project, and every pad's FX lanes after a change of the rack.
    void passOnSwingAndRack();

    // Audio-thread steps of a block.
    void handleMidiInput (const juce::MidiBuffer& midi) noexcept;
    void followPadParameter() noexcept;
    // The channels that follow the transport, every block; with `parametersChanged` those of the
    // send buses and the LFOs too, and the tracks' whenever their table is dirty.
    void pushControlChannels (bool parametersChanged) noexcept;
    void updatePlayPosition (int numSamples) noexcept;
    void applyRenderedRequest() noexcept;
    void mixRenderedPads (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void fillTrackTables() noexcept;

    void restoreStateOnMessageThread (const juce::MemoryBlock& block);
    // Sets a "ProjectState" element's sync switch to the project's current one.
    void keepSyncSetting (juce::XmlElement& projectStateXml) const;
    juce::MemoryBlock saveStateOnMessageThread();

    //==========================================================================
    FactorySampleStore sampleStore;
    KitFolderService kitFolder;
    HostParameters parameters;
    TrackChannelTable trackChannels;
    TrackChannelNames trackChannelNames;
    ParameterChangeCount parameterChanges;
    // The count of parameter changes that the engine's channels last took (audio thread).
    std::uint32_t channelsTookChanges = 0;

    float engineTempo = 0.0f;
    // engineTempo as the message thread reads it; 0 until the first block.
    std::atomic<double> lastBlockTempo { 0.0 };
    // The last host tempo that could time a step (the audio thread's own).
    double lastUsableTempo = 120.0;
    // The host's last usable tempo while it played (0: none yet). A host that drops its tempo for
    // a while (not a number) but keeps its position running plays on at this one.
    double lastHostTempo = 0.0;
    // 1 while a rendered pad plays instead of the engine (written by the audio thread).
    std::atomic<int> renderedPlayMode { 0 };

    CsoundEngine liveEngine;
    CsoundEngine offlineEngine;
    LiveSequencerEngine liveRenderer;

    std::shared_ptr<UserSettingsStore> userSettings;
    std::mt19937 randomGenerator;
    // Seeds of the lock and FX rolls (message thread).
    std::mt19937 rollSeeds;
    std::shared_ptr<ProjectStateService> projectState;
    std::unique_ptr<ProcessorKits> kits;
    std::unique_ptr<EventGeneratorService> generator;
    bool generationInFlight = false;

    TransportState transport;
    std::unique_ptr<PlaybackSnapshotSet> snapshotSet;
    std::unique_ptr<BeatSequencer> sequencer;

    EngineCommandQueue commandQueue { (std::size_t) commandQueueSize };
    EngineNotificationQueue notificationQueue { (std::size_t) notificationQueueSize };
    EngineCommandQueue resourceOutQueue { (std::size_t) resourceOutQueueSize };
    RetirementChannel retirements { resourceOutQueue };
    std::unique_ptr<MemoryFreeThread> memoryFreeThread;
    RenderedPads renderedPads {};
    std::atomic<int> unhandledCommands { 0 };

    juce::AudioFormatManager formatManager;
    juce::File conversionFolder;
    SampleTableLoader sampleLoader;

    std::atomic<bool> restartPending { false };
    std::atomic<bool> rebuildNeeded { false };
    // Raised by an FX-rack change: the next tick sends every pad's FX-lane window.
    bool fxLanesResendPending = false;
    // Written by prepareToPlay on the host's thread, read by the engine start on any thread.
    std::atomic<double> hostSampleRate { 44100.0 };
    int fixedEnginePeriodFrames = 0;
    // The period the next engine start compiles with, written by prepareToPlay like the rate.
    std::atomic<int> enginePeriodFrames { livePeriodFrames };
    EngineStartStages lastEngineStart;
    std::atomic<int> sendEffectBuilds { 0 };

    // Maps a send slot's lines when its effect changes to one that uses them: at once on the
    // message thread, else on a thread of its own that the change wakes without a lock.
    std::unique_ptr<SendLineMapper> sendLineMapper;
    // The thread that ran the last block: a change it makes never maps lines on it.
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    // A send slot kept its effect for want of mapped lines: the next block tries again (audio thread).
    bool sendBusesHeld = false;

    // Rendered playback (audio thread): requests, the sounding voice and the fading tail.
    int renderedRequestPad = -1;
    int renderedRequestMode = -1;
    float mainGain = 0.0f;
    float mainTargetGain = 0.0f;
    int soundingPad = -1;
    int soundingMode = -1;
    bool tailActive = false;
    int tailPad = -1;
    float tailFadeIn = 0.0f;
    float tailGain = 1.0f;
    double tailPosition = 0.0;

    // MIDI state of the audio thread.
    int echoNote = -1;
    int echoChannel = 1;
    int lastPadParameter = -1;
    juce::MidiBuffer* blockMidiOut = nullptr;
    juce::MidiBuffer blockMidi;
    // Bytes prepareToPlay reserved in blockMidi: events that would not fit are dropped, so the
    // buffer never grows on the audio thread.
    size_t blockMidiCapacity = 0;
    void addBlockMidi (const juce::MidiMessage& message, int samplePosition) noexcept;

    MasterBus masterBus;
    // Set by a prepare and a host state restore: the next block sets the master EQ to its
    // parameters at once instead of gliding there (a glide is for a change while playing: at a
    // start it would colour the first hits by how soon the host asked for them).
    std::atomic<bool> masterEqToSettings { true };

    juce::CriticalSection engineReadyLock;
    bool engineReady = false;
    bool samplesReloadPending = false;

    // Made last and destroyed first: it watches the project service.
    std::unique_ptr<HostChangeNotifier> hostChanges;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GrovikAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrovikAudioProcessor)
};
} // namespace grovik

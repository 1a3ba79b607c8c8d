#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/EventScheduler.h"
#include "engine/FactorySampleStore.h"
#include "engine/LiveSequencerEngine.h"
#include "engine/MasterBus.h"
#include "engine/PlaybackCommands.h"
#include "engine/PlaybackSnapshot.h"
#include "engine/ProcessorParameters.h"
#include "engine/SampleTableLoader.h"
#include "engine/TrackSoundSettings.h"
#include "engine/TransportState.h"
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
    // The editor is not part of this build: hosts show their own view of the parameters.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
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
    // Compiles and starts the live engine, reloads the samples and tells the audio thread.
    bool startEngine();

    // Samples (message thread).
    void selectTrackSampleOption (int track, int option) { sampleLoader.selectTrackSampleOption (track, option); }
    void setTrackCustomSample (int track, const juce::String& path) { sampleLoader.setTrackCustomSample (track, path); }
    void reloadAllTrackSamples();
    void loadTrackSample (int track, const juce::String& path) { sampleLoader.loadTrackSample (track, path); }
    bool convertSampleForEngine (int track, int slot, const juce::String& path)
    {
        return sampleLoader.convertSampleForEngine (track, slot, path);
    }
    void retryPendingSampleLoads() { sampleLoader.retryPendingSampleLoads(); }
    int getFactoryOptionCount (int track) const;
    bool queueScoreLine (const ScoreLine& line) { return liveEngine.queueScoreLine (line); }

    // Sets the host "Pad" parameter to a pad (0-based) without switching playback a second time.
    void setSlotParameter (int pad);
    // Playback gain of a pad's rendered audio from its trim in dB: 0 at -100 dB or below.
    void setSlotGainDb (int pad, float dB);
    // Audio thread: asks the scheduler to play a pad (rendered when it has rendered audio).
    void selectPlayingPad (int pad, bool switchFlag) noexcept;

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
    double getTempo() override { return tempoBpm.load(); }

    // Zel::MIDIEventRenderer (audio thread).
    void renderMidiEvent (const TransportState& transport, const Zel::MidiOutEvent& event) override;

    //==========================================================================
    ProjectStateService& getProjectStateService() noexcept { return *projectState; }
    std::shared_ptr<ProjectStateService> getProjectStateServicePointer() const noexcept { return projectState; }
    UserSettingsStore& getUserSettings() noexcept { return *userSettings; }
    ProcessorParameters& getParameters() noexcept { return parameters.table; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters.state; }
    FactorySampleStore& getSampleStore() noexcept { return sampleStore; }
    SampleTableLoader& getSampleLoader() noexcept { return sampleLoader; }
    CsoundEngine& getLiveEngine() noexcept { return liveEngine; }
    CsoundEngine& getOfflineEngine() noexcept { return offlineEngine; }
    EventScheduler& getScheduler() noexcept { return sequencer->getScheduler(); }
    juce::File getConversionFolder() const { return conversionFolder; }
    bool isEngineReady() const;

    // Rebuilds every pad's playback snapshot from the project and sends them to the audio thread.
    void rebuildAllSnapshots();

    // Message thread: hands a command (and the objects it owns) to the audio thread. A command
    // the queue cannot take frees its objects here and asks the timer for a full rebuild.
    bool queueEngineCommand (const EngineCommand& command);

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
    bool beatEditorOption = true;

    // Tempo of the own transport (the editor's tempo entry sets 40..300).
    std::atomic<double> tempoBpm { 120.0 };
    std::atomic<float> meterLeft { 0.0f };
    std::atomic<float> meterRight { 0.0f };
    int selectedInstrument = 0;
    // Linear gain of each pad's rendered audio (written on the message thread).
    std::array<std::atomic<float>, numPads> renderedGains {};
    // The pad whose rendered audio plays (written by the audio thread).
    std::atomic<int> renderedPad { 0 };

    std::function<void (int slot, bool rendered)> onPlayingSlotChanged;
    juce::ChangeBroadcaster kitChangeBroadcaster;

    // How many blocks found non-finite samples (written by the audio thread, for diagnostics).
    std::atomic<int> nonFiniteBlocks { 0 };

private:
    void handleAsyncUpdate() override {}
    void timerCallback() override;

    // Project listener: what the audio side plays follows the project.
    void onDidRestoreProjectState() override;
    void onDidChangeBeat (int) override { snapshotsDirty = true; }
    void onDidChangeTrackEvents (int, int) override { snapshotsDirty = true; }
    void onDidChangeSwing() override { snapshotsDirty = true; }
    void onDidChangeFx (int) override { snapshotsDirty = true; }
    void onDidChangeStepLocks (int) override { snapshotsDirty = true; }
    void onDidChangeSampleRegion (int track) override;
    void onDidChangePadNote (int pad, int note) override { setPadNote (pad, note); }
    void onDidChangeTrackPitch (int track, int note) override;
    void onDidChangeTrackMidiRouting (int track, bool toMidi) override;
    void onDidChangeTrackMidiChannel (int track, int channel) override;
    void onDidChangeMidiMode() override;

    void readProjectIntoAudioState();
    void drainNotifications();

    // Audio-thread steps of a block.
    void handleMidiInput (const juce::MidiBuffer& midi) noexcept;
    void followPadParameter() noexcept;
    void pushControlChannels() noexcept;
    void updatePlayPosition (int numSamples) noexcept;
    void applyRenderedRequest() noexcept;
    void mixRenderedPads (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void fillTrackTables() noexcept;

    void restoreStateOnMessageThread (const juce::MemoryBlock& block);
    juce::MemoryBlock saveStateOnMessageThread();

    //==========================================================================
    FactorySampleStore sampleStore;
    HostParameters parameters;
    TrackChannelTable trackChannels;
    TrackChannelNames trackChannelNames;

    float engineTempo = 0.0f;
    // The last host tempo that could time a step (the audio thread's own).
    double lastUsableTempo = 120.0;
    // 1 while a rendered pad plays instead of the engine (written by the audio thread).
    std::atomic<int> renderedPlayMode { 0 };

    CsoundEngine liveEngine;
    CsoundEngine offlineEngine;
    LiveSequencerEngine liveRenderer;

    std::shared_ptr<UserSettingsStore> userSettings;
    std::mt19937 randomGenerator;
    std::shared_ptr<ProjectStateService> projectState;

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
    bool snapshotsDirty = false;
    double hostSampleRate = 44100.0;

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

    juce::CriticalSection engineReadyLock;
    bool engineReady = false;
    bool samplesReloadPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GrovikAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrovikAudioProcessor)
};
} // namespace grovik

#include "engine/GrovikAudioProcessor.h"

#include "model/NumberText.h"
#include "model/ProgramFolders.h"
#include "engine/SendEffects.h"
#include "engine/SnapshotPosting.h"
#include "engine/WorkAlongside.h"
#include "generation/EventGeneratorService.h"
#include "library/PresetService.h"
#include "model/ProjectStateReader.h"
#include "model/ProjectTree.h"
#include "model/RegularFiles.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace grovik
{
namespace
{
constexpr std::array<int, numTracks> defaultTrackMidiNotes { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 };

juce::File makeConversionFolder()
{
    const auto temp = getTemporaryFolder();
    if (temp == juce::File())
        return {};
    return temp.getChildFile (GrovikAudioProcessor::conversionFolderPrefix + juce::Uuid().toString());
}

void removeSessionOnlyAttributes (juce::XmlElement& project)
{
    auto* temporary = project.getChildByName ("TemporaryProjectState");
    if (temporary == nullptr)
        return;
    temporary->removeAttribute ("SelectedGeneratedBeatSlotID");
    temporary->removeAttribute ("IsInSoloMode");
    if (auto* tracks = temporary->getChildByName ("Tracks"))
        for (auto* track : tracks->getChildIterator())
        {
            track->removeAttribute ("IsTrackMute");
            track->removeAttribute ("IsTrackSolo");
        }
}

// The RMS level of n samples for the meters, summed in eight running parts so the loop runs on
// vector registers (the order of the sum moves the meter by float rounding only).
float rmsLevel (const float* samples, int n) noexcept
{
    float parts[8] {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            parts[k] += samples[i + k] * samples[i + k];
    for (; i < n; ++i)
        parts[0] += samples[i] * samples[i];
    float sum = 0.0f;
    for (const float part : parts)
        sum += part;
    return n > 0 ? std::sqrt (sum / (float) n) : 0.0f;
}

// Tempi a step can be timed by.
bool isUsableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= 1.0 && bpm <= 1000.0;
}

bool isPlayable (const RenderedPad& pad) noexcept
{
    return pad.buffer != nullptr && pad.buffer->getNumSamples() > 0;
}
} // namespace

void* GrovikAudioProcessor::operator new (std::size_t size)
{
    return ::operator new (size, std::align_val_t (64));
}

void GrovikAudioProcessor::operator delete (void* memory) noexcept
{
    ::operator delete (memory, std::align_val_t (64));
}

GrovikAudioProcessor::GrovikAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sampleStore (getFactorySamplesFolder()),
      parameters (*this, std::move (layout)),
      trackChannels (parameters.table),
      parameterChanges (parameters.table),
      liveRenderer (liveEngine),
      userSettings (std::make_shared<UserSettingsStore>()),
      randomGenerator (std::random_device {}()),
      rollSeeds (std::random_device {}()),
      sampleLoader (sampleStore, liveEngine, offlineEngine, formatManager, conversionFolder = makeConversionFolder())
{
    for (int p = 0; p < numPads; ++p)
        padNotes[(size_t) p].store (36 + p);
    for (int t = 0; t < numTracks; ++t)
    {
        trackTables.midiNotes[(size_t) t].store (defaultTrackMidiNotes[(size_t) t]);
        trackTables.midiRoutings[(size_t) t].store (0);
        trackTables.midiChannels[(size_t) t].store (1);
    }
    for (auto& gain : renderedGains)
        gain.store (1.0f, std::memory_order_relaxed);
    // The master bus look-ahead never changes, so hosts that read the latency before they
    // activate the plug-in already see it.
    setLatencySamples (reportedLatency);
    buildTrackChannelNames (trackChannelNames);

    projectState = ProjectStateService::create (this);
    kits = std::make_unique<ProcessorKits> (*this);
    generator = std::make_unique<EventGeneratorService> (this);

    sendLineMapper = std::make_unique<SendLineMapper> (parameters.table, liveEngine, audioThread);
    memoryFreeThread = std::make_unique<MemoryFreeThread> (resourceOutQueue);
    memoryFreeThread->startThread();

    juce::Logger::writeToLog ("Starting Grovik");

    formatManager.registerBasicFormats();
    sampleStore.scanFactorySamples();
    // A refused sample is told to the user under the Generate button, from the message thread.
    sampleLoader.onSampleRefused = [weak = juce::WeakReference<GrovikAudioProcessor> (this)] (int, const juce::String&)
    {
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* self = weak.get(); self != nullptr && self->projectState != nullptr)
                self->projectState->setMessageLabel (SampleTableLoader::refusedSampleMessage);
        });
    };

    snapshotSet = std::make_unique<PlaybackSnapshotSet>();
    sequencer = std::make_unique<BeatSequencer> (
        this,
        [this] (int slot, bool releaseMutation)
        {
            if (releaseMutation)
            {
                EngineCommand retired;
                retired.mutationSnapshot = snapshotSet->activeMutation.release();
                retirements.retire (retired);
            }
            if (slot != -1)
                notificationQueue.tryEnqueue ({ EngineNotificationType::SlotLooped, slot });
        },
        [this]
        {
            if (snapshotSet->activeMutation != nullptr)
            {
                EngineCommand retired;
                retired.mutationSnapshot = snapshotSet->activeMutation.release();
                retirements.retire (retired);
            }
            snapshotSet->activeMutation = std::move (snapshotSet->nextMutation);
        });

    projectState->addListener (this);
    // Presets never carry the selected pad, solo mode, mutes or solos.
    auto& presets = projectState->getPresetService();
    presets.onWillWritePresetXml = [this] (juce::XmlElement& project) {
        writeProcessorExtras (project);
        removeSessionOnlyAttributes (project);
    };
    // What the processor changes in a preset's project is done before the project is checked;
    // its own elements are taken once the project was accepted.
    presets.onWillReadPresetXml = [this] (juce::XmlElement& project) {
        adaptProjectElements (project);
        keepSyncSetting (project);
    };
    presets.onDidReadPresetXml = [this] (juce::XmlElement& project) { readProcessorExtras (project, true); };
    // The Standalone app has no host to follow: its own transport runs it from the start.
    if (wrapperType == wrapperType_Standalone)
        projectState->setSyncEnabled (false);
    readProjectIntoAudioState();
    rebuildAllSnapshots();

    // From here on, what the user changes marks the host's session as modified.
    hostChanges = std::make_unique<HostChangeNotifier> (*projectState, AudioProcessor::getParameters(), audioThread, [this]
    {
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    });

    startTimer (timerIntervalMs);
}

GrovikAudioProcessor::~GrovikAudioProcessor()
{
    hostChanges.reset();
    stopTimer();
    sendLineMapper.reset();
    // The generator's run ends before anything it reports to goes away.
    generator.reset();
    cancelPendingUpdate();
    if (projectState != nullptr)
        projectState->removeListener (this);
    // A kit change may still be reading a file on the loader's thread: it finishes before the
    // formats it reads with and the folder it converts into go.
    sampleLoader.stopRequests();

    for (auto& pad : renderedPads)
    {
        delete pad.buffer;
        pad.buffer = nullptr;
    }

    if (conversionFolder != juce::File() && conversionFolder.exists())
        conversionFolder.deleteRecursively();

    formatManager.clearFormats();

    memoryFreeThread->stop();
    memoryFreeThread.reset();

    discardQueuedCommands (resourceOutQueue);
    discardQueuedCommands (commandQueue);

    snapshotSet.reset();
    sequencer.reset();
    projectState.reset();
    userSettings.reset();
    // The engines, the sample store and the parameters go with the members.
}

//==============================================================================
void GrovikAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Hosts call this on whatever thread they like (an offline export re-activates the plug-in
    // from its own audio thread while the message thread, the timer and the editor run on):
    // nothing here touches what only the message thread may touch.
    juce::Logger::writeToLog ("The sample rate is " + juce::String (sampleRate, 6));
    if (getLatencySamples() != reportedLatency)
        setLatencySamples (reportedLatency);
    for (auto& gain : renderedGains)
        gain.store (1.0f, std::memory_order_relaxed);
    // Room for a busy block's MIDI, so adding events on the audio thread does not allocate.
    const auto midiCapacity = (size_t) juce::jmax (4096, maximumBlockSize * 16);
    const int period = fixedEnginePeriodFrames > 0 ? fixedEnginePeriodFrames : livePeriodForBlock (sampleRate, maximumBlockSize);

    masterEqToSettings.store (true);
    // The same rate, period and a block size the buffers already serve: the running engine stays,
    // its voices end, and the host's first block plays from a clean start in milliseconds instead
    // of compiling and loading every sample again.
    if (sampleRate == hostSampleRate.load() && period == enginePeriodFrames.load() && midiCapacity <= blockMidiCapacity
        && resumeEngine())
    {
        masterBus.prepare (sampleRate);
        return;
    }

    hostSampleRate.store (sampleRate);
    enginePeriodFrames.store (period);
    masterBus.prepare (sampleRate);
    blockMidiCapacity = juce::jmax (blockMidiCapacity, midiCapacity);
    blockMidi.ensureSize (blockMidiCapacity);
    startEngine();
}

void GrovikAudioProcessor::releaseResources()
{
    // The engine only stops: a host that activates the plug-in again at the same rate (as
    // offline exports do) finds it compiled, with its samples loaded. A new rate or a restart
    // builds it anew.
    const juce::ScopedLock loads (sampleLoader.getLoadLock());
    liveEngine.stopWhenIdle();
}

bool GrovikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
namespace
{
constexpr double warmUpNoteSeconds = 0.002;

void performWarmUpPeriods (CsoundEngine& engine, int periods)
{
    for (int period = 0; period < periods; ++period)
    {
        engine.mirrorTrackChannels();
        engine.csound.PerformKsmps();
        engine.framesPerformed.fetch_add (engine.ksmps);
    }
}

// Engine periods that cover `seconds`, at least one.
int periodsFor (const CsoundEngine& engine, double seconds)
{
    return engine.ksmps > 0 ? std::max (1, (int) std::ceil (seconds * CsoundEngine::engineRate / engine.ksmps)) : 1;
}

// An effect builds its buffers the first time its instance starts (Pitch's short delay lines;
// Repeat and Tape stop write lines the orchestra makes), and every later start clears them. So the
// FX-lane effects start here twice on each of their instances, and are stopped each time: the
// first start makes the buffers (fresh memory, of which its one period writes only the
// beginning), the second clears them, which maps their pages here rather than on the audio thread
// at a lane effect's start while playing.
void warmUpFxLanes (CsoundEngine& engine)
{
    for (int start = 0; start < 2; ++start)
    {
        if (start > 0)
            // Until the first instances have faded out (4 ms) and ended, so the second start
            // takes the same instances again.
            performWarmUpPeriods (engine, periodsFor (engine, 0.01) + 1);
        for (const int instrument : fxLaneInstruments)
            for (int instance = 0; instance < preallocatedPerFxLane; ++instance)
            {
                // One-second steps, 16 steps long, preset 1; each instance newer than the one before.
                const double event[] = { (double) instrument, 0.0, 1.0, 1.0, 0.0, 1.0, 16.0, 1.0, 0.0, 1.0, 0.0, 0.0 };
                engine.csound.Event ('i', event, 12, 0);
            }
        performWarmUpPeriods (engine, 1);
        for (int instance = 0; instance < preallocatedPerFxLane; ++instance)
        {
            const double stop[] = { (double) fxStopInstrument, 0.0, 0.01 };
            engine.csound.Event ('i', stop, 3, 0);
        }
    }
}

// A send bus builds an effect's buffers the first time that effect starts on it, so every
// effect is started here on both slots of every bus, and then the project's own: an effect
// switch while playing only clears buffers that exist. A bus started anew sets up the effects
// its channels name in the period it starts, without the channel read and the 10 ms fade-out a
// switch while playing waits for, so each effect takes one period. A stopped bus keeps its
// buffers for its next start; the three buses share their instances, and each instance goes
// through every effect.
void restartSendBuses (CsoundEngine& engine)
{
    for (const int instrument : sendBusInstruments)
    {
        engine.csound.KillInstances (instrument);
        const double event[] = { (double) instrument, 0.0, alwaysOnSeconds };
        engine.csound.Event ('i', event, 3, 0);
    }
}

// Sets both slots of every bus to effect `type` (1-based): slot A's channel takes the effect's
// code (type - 1), slot B's the code plus one (0 is off), so both slots run the same effect.
void setAllSendBusTypes (CsoundEngine& engine, int type)
{
    for (int bus = 0; bus < sendBusCount; ++bus)
    {
        const auto first = (size_t) (bus * channelsPerSendBus);
        engine.csound.SetControlChannel (sendBusChannelNames[first + 0], (double) (type - 1));
        engine.csound.SetControlChannel (sendBusChannelNames[first + 3], (double) type);
    }
}

// Every effect started twice on both slots of every bus (the last effect's second start is the
// project's effects' start that follows), which builds their buffers for good. The first start
// makes an effect's buffers (fresh memory, of which its one period writes only the beginning);
// every later one clears them (the reverbs' network lines only while "sendclearlines" is 1: a
// switch while playing keeps and masks them), so the second maps their pages here rather than the
// audio thread at a switch while playing. `builds` counts the calls.
void buildSendEffects (CsoundEngine& engine, std::atomic<int>& builds)
{
    builds.fetch_add (1);
    engine.csound.SetControlChannel ("sendclearlines", 1.0);
    for (int pass = 0; pass < 2 * numSendEffects - 1; ++pass)
    {
        setAllSendBusTypes (engine, pass % numSendEffects + 1);
        restartSendBuses (engine);
        performWarmUpPeriods (engine, 1);
    }
}

// The buses started afresh with the last effect, and then the project's effects as a switch,
// after that start has settled for 20 ms (a switch sooner after a start returns slightly
// differently at first): the bus's next channel read, its fade-out and the new effects' 20 ms
// fade-in. The first block thus finds the buses as a long warm-up left them, their reads every
// four periods in the same phase, whether the engine was built just now or kept from an earlier
// activation. `restartBuses` false: the buses' start is already queued.
void startProjectSendEffects (CsoundEngine& engine, const ProcessorParameters& parameters, bool restartBuses)
{
    // Their lines cleared as they start, off the audio thread, also those of a kept engine.
    engine.csound.SetControlChannel ("sendclearlines", 1.0);
    setAllSendBusTypes (engine, numSendEffects);
    if (restartBuses)
        restartSendBuses (engine);
    performWarmUpPeriods (engine, 1);
    performWarmUpPeriods (engine, periodsFor (engine, 0.02));
    pushSendBusChannels (parameters, engine);
    const int periodsPerSwitch = 4 + periodsFor (engine, 0.01) + 2;
    performWarmUpPeriods (engine, periodsPerSwitch + periodsFor (engine, 0.02) + 1);
    engine.csound.SetControlChannel ("sendclearlines", 0.0);
}

// The first periods of a fresh engine set up every always-on instrument and the voices'
// instances: done here, before the host's first block, which then only plays. The twelve voices
// are one instrument under twelve numbers, so they share one pool of instances, and each instance
// keeps the channel names of the track it last played, growing them when a track with a longer
// number comes: every instance plays one silent note of the last track (two-digit names, the
// longest), so no later note grows a name on the audio thread, and the note's first set-up (its
// filters' memory) is done too. Every lane and send effect builds its buffers (above). The
// periods run until those notes have ended. The next period the audio thread asks for is still
// the first it hears, so no note moves.
constexpr int warmUpTrack = numTracks - 1;

void warmUpEngine (CsoundEngine& engine, const FactorySampleStore& store, const ProcessorParameters& parameters,
                   std::atomic<int>& sendEffectBuilds)
{
    static const std::array<float, numLockParams> noLocks {};
    constexpr int track = warmUpTrack;
    // Without a sample the voice takes its names and ends at once.
    const int slot = juce::jlimit (0, CsoundEngine::tablesPerTrack - 1, store.currentSlot[(size_t) track].load());
    const int table = engine.sampleFrames[(size_t) track][(size_t) slot].load() > 0 ? sampleTableNumber (track, slot) : 0;
    for (int instance = 0; instance < preallocatedVoicesPerTrack * numTracks; ++instance)
        sendNoteEvent (engine, makeNoteEvent (track, warmUpNoteSeconds, 0, table, {}, noLocks));
    warmUpFxLanes (engine);
    // Much longer than the notes with their 5 ms release and the lane effects' 4 ms fade.
    buildSendEffects (engine, sendEffectBuilds);
    startProjectSendEffects (engine, parameters, true);
}
} // namespace

bool GrovikAudioProcessor::resumeEngine()
{
    if (restartPending.load())
        return false;
    const juce::ScopedLock loads (sampleLoader.getLoadLock());
    if (! liveEngine.started.load() || ! isEngineReady())
        return false;
    resumeLiveEngine (liveEngine, hostSampleRate.load());
    // A change the audio thread made to an effect while the engine was stopped.
    mapSendLinesInUse (parameters.table, liveEngine);
    // The send buses start afresh. Every effect's buffers were built by the engine's start and
    // kept by its instances, so only the project's effects start here, as at the first start
    // and not in the host's first blocks: milliseconds, where building them all again took a
    // hundred.
    startProjectSendEffects (liveEngine, parameters.table, false);
    trackChannels.markDirty();
    parameterChanges.bump();
    liveEngine.running.store (true);
    return true;
}

bool GrovikAudioProcessor::startEngine()
{
    EngineStartStages stages;
    auto stageStart = juce::Time::getMillisecondCounterHiRes();
    const auto endStage = [&stageStart] (double& stage)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        stage += now - stageStart;
        stageStart = now;
    };

    const int period = enginePeriodFrames.load();
    const auto csd = buildLiveCsd (period);
    {
        const juce::ScopedLock sl (engineReadyLock);
        engineReady = false;
    }
    endStage (stages.text);

    {
        // No sample load may meet the engine between its reset and its start.
        const juce::ScopedLock loads (sampleLoader.getLoadLock());
        // The sample files are read and decoded while the engine compiles and starts.
        sampleLoader.beginEngineStartRead();
        const auto result = startLiveEngine (liveEngine, csd, hostSampleRate.load(), period, &stages);
        stageStart = juce::Time::getMillisecondCounterHiRes();
        if (! result.ok)
        {
            sampleLoader.dropEngineStartRead();
            return false;
        }

        liveEngine.frameInPeriod.store (0);
        liveEngine.channels = 2;

        // The lane effects' lines, and those of the send slots whose effects use lines, are
        // mapped on a thread of their own while the tables fill and the warm-up runs, so no
        // effect's start maps a page on the audio thread. A slot whose effect changes to one that
        // uses lines later has them mapped then (see SendLineMapper).
        liveEngine.findLines();
        WorkAlongside linePages ([this]
        {
            liveEngine.mapLaneLines();
            mapSendLinesInUse (parameters.table, liveEngine);
        });

        // Every track's table is filled before the engine plays a period for the host, so the
        // first block already sounds the downbeat. The warm-up reads one track's table, filled
        // first; the others are filled on another thread while it runs.
        sampleLoader.reloadForEngineStart ([&]
        {
            trackChannels.markDirty();
            parameterChanges.bump();
            endStage (stages.tables);
            warmUpEngine (liveEngine, sampleStore, parameters.table, sendEffectBuilds);
            endStage (stages.warmUp);
        }, warmUpTrack);
        linePages.join();
        // An effect changed meanwhile, before its slot's lines were found.
        mapSendLinesInUse (parameters.table, liveEngine);
        // Whatever copying outlasted the warm-up.
        endStage (stages.tables);
        liveEngine.running.store (true);
    }
    lastEngineStart = stages;

    bool reload = false;
    {
        const juce::ScopedLock sl (engineReadyLock);
        engineReady = true;
        reload = std::exchange (samplesReloadPending, false);
    }
    if (reload)
    {
        // Track choices belong to the message thread; a host may start the engine elsewhere.
        if (juce::MessageManager::existsAndIsCurrentThread())
            sampleLoader.reloadAllTrackSamples();
        else
            juce::MessageManager::callAsync ([weak = juce::WeakReference<GrovikAudioProcessor> (this)]
            {
                if (auto* self = weak.get())
                    self->reloadAllTrackSamples();
            });
    }
    return true;
}

void GrovikAudioProcessor::restartEngine()
{
    if (restartPending.exchange (true))
        return;

    juce::WeakReference<GrovikAudioProcessor> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* self = weak.get())
        {
            self->startEngine();
            self->restartPending.store (false);
        }
    });
}

bool GrovikAudioProcessor::isEngineReady() const
{
    const juce::ScopedLock sl (engineReadyLock);
    return engineReady;
}

void GrovikAudioProcessor::selectTrackSampleOption (int track, int option)
{
    sampleLoader.requestTrackSampleOption (track, option);
    reportProjectChange();
}

void GrovikAudioProcessor::setTrackCustomSample (int track, const juce::String& path)
{
    sampleLoader.requestTrackCustomSample (track, path);
    reportProjectChange();
}

void GrovikAudioProcessor::reloadAllTrackSamples (bool alongside)
{
    {
        const juce::ScopedLock sl (engineReadyLock);
        if (! engineReady)
        {
            samplesReloadPending = true;
            return;
        }
    }
    sampleLoader.reloadAllTrackSamples (alongside);
}

int GrovikAudioProcessor::getFactoryOptionCount (int track) const
{
    return isValidTrack (track) && kitFolder.useFactory.load() ? sampleStore.factoryOptionCount[(size_t) track] : 0;
}

void GrovikAudioProcessor::auditionPad (int track)
{
    if (! isValidTrack (track) || ! isEngineReady())
        return;
    const int slot = juce::jlimit (0, CsoundEngine::tablesPerTrack - 1, sampleStore.currentSlot[(size_t) track].load());
    const int frames = liveEngine.sampleFrames[(size_t) track][(size_t) slot].load();
    const auto region = projectState->getSampleRegion (track);
    const auto f = region.toFrames (frames);
    queueAudition (liveEngine, track, slot, region.isDefault(), region.loop, { f.startFrame, f.endFrame, f.reverse, f.loop, f.reserved });
}

bool GrovikAudioProcessor::hasUsableSoundFolder() const
{
    const auto folder = kitFolder.getFolder();
    return kitFolder.useExternal.load() && fileForAbsolutePath (folder).isDirectory();
}

void GrovikAudioProcessor::refreshTrackChannels()
{
    copyTrackParameterValues (parameters.table, trackChannels);
}

//==============================================================================
bool GrovikAudioProcessor::queueEngineCommand (const EngineCommand& command)
{
    return enqueueCommandOrFlagRebuild (commandQueue, command, rebuildNeeded,
                                        [] (EngineCommand& orphan) { freeCommandObjects (orphan); });
}

void GrovikAudioProcessor::rebuildAllSnapshots()
{
    std::vector<std::unique_ptr<PadPlaybackSource>> sources;
    std::array<PadPlaybackInputs, numPads> pads;
    for (int pad = 0; pad < numPads; ++pad)
    {
        sources.push_back (std::make_unique<PadPlaybackSource> (*projectState, pad));
        pads[(size_t) pad] = sources.back()->inputs;
    }
    postAllSnapshots (commandQueue, rebuildNeeded, pads);
}

void GrovikAudioProcessor::readProjectIntoAudioState()
{
    auto& service = *projectState;
    const auto notes = service.getPadNotes();
    for (int p = 0; p < numPads; ++p)
        if (notes[(size_t) p] >= 0 && notes[(size_t) p] <= 127)
            padNotes[(size_t) p].store (notes[(size_t) p]);

    for (int t = 0; t < numTracks; ++t)
    {
        const int pitch = service.getTrackPitch (t);
        if (pitch >= 0 && pitch <= 127)
            trackTables.midiNotes[(size_t) t].store (pitch);
        trackTables.midiRoutings[(size_t) t].store (service.isTrackMidiRouted (t) ? 1 : 0);
        trackTables.midiChannels[(size_t) t].store (juce::jlimit (1, 16, service.getTrackMidiChannel (t)));
        onDidChangeSampleRegion (t);
    }
    midiModeEnabled.store (service.isMidiModeEnabled());
    syncEnabled.store (service.isSyncEnabled());
}

//==============================================================================
void GrovikAudioProcessor::disableAllTracks()
{
    for (int t = 0; t < numTracks; ++t)
        setTrackMuted (t, true);
}

void GrovikAudioProcessor::setTrackMuted (int track, bool muted)
{
    if (! isValidTrack (track))
        return;
    EngineCommand command;
    command.type = EngineCommandType::SetTrackEnabled;
    command.track = track;
    command.enabled = ! muted;
    queueEngineCommand (command);
}

void GrovikAudioProcessor::setSyncEnabled (bool on)
{
    syncEnabled.store (on);
}

void GrovikAudioProcessor::setPadNote (int pad, int note)
{
    if (pad >= 0 && pad < numPads && note >= 0 && note <= 127)
        padNotes[(size_t) pad].store (note);
}

std::array<int, 16> GrovikAudioProcessor::getPadNotes()
{
    std::array<int, 16> notes {};
    for (int p = 0; p < numPads; ++p)
        notes[(size_t) p] = padNotes[(size_t) p].load();
    return notes;
}

std::array<bool, 16> GrovikAudioProcessor::getPadLocks()
{
    std::array<bool, 16> locks {};
    for (int p = 0; p < numPads; ++p)
        locks[(size_t) p] = padLocks[(size_t) p].load() != 0;
    return locks;
}

void GrovikAudioProcessor::setPadLocked (int pad, bool locked)
{
    if (pad < 0 || pad >= numPads)
        return;
    // The locks are saved with the host state (its pad mappings), though they are no project edit.
    if (padLocks[(size_t) pad].exchange (locked ? 1 : 0) != (locked ? 1 : 0))
        reportProjectChange();
    if (sequencer != nullptr)
        sequencer->getScheduler().padLocked[(size_t) pad].store (locked ? 1 : 0);
}

void GrovikAudioProcessor::keepSyncSetting (juce::XmlElement& projectStateXml) const
{
    // Following a host belongs to where the plug-in runs, not to the beat a file brings.
    projectStateXml.setAttribute (keys::isSyncEnabled, projectState->isSyncEnabled() ? "1" : "0");
}

void GrovikAudioProcessor::reportProjectChange()
{
    if (hostChanges != nullptr)
        hostChanges->projectChanged();
}

void GrovikAudioProcessor::setOwnTempo (double bpm)
{
    if (! std::isfinite (bpm))
        return;
    const double clamped = juce::jlimit (minimumOwnTempo, maximumOwnTempo, bpm);
    if (tempoBpm.exchange (clamped) != clamped)
        reportProjectChange();
}

bool GrovikAudioProcessor::jumpToLoopBar (int barOffset) noexcept
{
    if (barOffset < 0 || barOffset >= numBars || syncEnabled.load (std::memory_order_relaxed)
        || ! transportPlaying.load (std::memory_order_relaxed))
        return false;
    sequencer->getScheduler().jumpBar.store (barOffset, std::memory_order_relaxed);
    return true;
}

void GrovikAudioProcessor::setSlotParameter (int pad, bool asGesture)
{
    if (pad < 0 || pad >= numPads || parameters.table.pad == nullptr)
        return;
    lastRequestedPad.store (pad);
    auto* parameter = parameters.table.pad;
    if (asGesture)
        parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (pad + 1)));
    if (asGesture)
        parameter->endChangeGesture();
}

//==============================================================================
void GrovikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The project lives on the message thread. A host calling from a thread of its own gets the
    // work done right here while the message thread is held (never deferred, never on a
    // time-out: an edit can neither race the save nor land after it).
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        destData = saveStateOnMessageThread();
        return;
    }
    const juce::MessageManagerLock lock;
    destData = saveStateOnMessageThread();
}

juce::MemoryBlock GrovikAudioProcessor::saveStateOnMessageThread()
{
    const auto tree = projectState->createProjectStateToSave();
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
    {
        writeProcessorExtras (*xml);
        // Where the plug-in runs, so in the host state only, never in a preset.
        setDoubleAttribute (*xml, ownTempoAttribute, tempoBpm.load());
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

void GrovikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::MemoryBlock block (data, (size_t) juce::jmax (0, sizeInBytes));
    // Hosts read the parameters and process audio right after this returns, so the project, the
    // processor's own elements and every parameter are restored before it does.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        restoreStateOnMessageThread (block);
        return;
    }
    const juce::MessageManagerLock lock;
    restoreStateOnMessageThread (block);
}

void GrovikAudioProcessor::restoreStateOnMessageThread (const juce::MemoryBlock& block)
{
    // The host sets its own state: no change of the session to tell it about.
    const HostChangeNotifier::ScopedHostRestore restoring (*hostChanges);
    juce::MemoryInputStream in (block, false);
    juce::String problem;
    const auto xml = parseCheckedXml (in.readEntireStreamAsString(), problem);
    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("Host state was refused: " + problem);
        projectState->setMessageLabel ("Error - unknown format");
        return;
    }

    // The own transport's tempo (none in older states, which keep the tempo there is); what is
    // no tempo at all (text, zero, below) is left out, anything else brought into 40..300.
    if (const double bpm = xml->getDoubleAttribute (ownTempoAttribute); bpm >= 1.0)
        setOwnTempo (bpm);
    // The processor's own elements come first, so they apply even when the project is refused.
    readProcessorExtras (*xml);
    // What the timer would pass on at its next tick is passed on before this returns, and the
    // master EQ takes its restored setting at the next block without a glide: a host may play (or
    // export) at once, and the beat must swing, its FX lanes play and its EQ sound from the first
    // block, not from whichever block the timer's tick or the glide's end happens to come before.
    const juce::ScopeGuard passOnAtOnce { [this]
    {
        passOnSwingAndRack();
        masterEqToSettings.store (true);
    } };
    // With no host to follow, the Standalone app keeps the sync it has (off from its start).
    if (wrapperType == wrapperType_Standalone)
        keepSyncSetting (*xml);

    if (! xml->getTagName().equalsIgnoreCase (nodes::projectState))
        return;

    const auto read = readProjectState (*xml);
    if (! read.accepted())
    {
        juce::Logger::writeToLog ("Host state was refused: " + read.problem);
        projectState->setMessageLabel (projectRefusalMessage (read.refusal));
        return;
    }

    if (! projectState->loadProjectState (read.project))
    {
        projectState->setMessageLabel ("Error - unknown format");
        return;
    }

    for (int pad = 0; pad < numPads; ++pad)
        setSlotGainDb (pad, projectState->getPadTrim (pad));

    setSlotParameter (projectState->getSelectedBeatSlot());
}

void GrovikAudioProcessor::setSlotGainDb (int pad, float dB)
{
    if (pad < 0 || pad >= numPads)
        return;
    // A trim that is not a number, or so low it is meant as off, silences the pad; an
    // infinite boost would only produce samples the block then zeroes, so it is off too.
    const float gain = std::isfinite (dB) && dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    renderedGains[(size_t) pad].store (gain, std::memory_order_relaxed);
}

//==============================================================================
// Audio thread.

void GrovikAudioProcessor::addBlockMidi (const juce::MidiMessage& message, int samplePosition) noexcept
{
    // An event takes its position, its size and its bytes; one that would not fit the room
    // prepareToPlay gave is dropped rather than grow the buffer here.
    constexpr size_t bytesPerEvent = sizeof (std::int32_t) + sizeof (std::uint16_t) + 3;
    if (blockMidiOut == nullptr || (size_t) blockMidiOut->data.size() + bytesPerEvent > blockMidiCapacity)
        return;
    blockMidiOut->addEvent (message, samplePosition);
}

void GrovikAudioProcessor::renderMidiEvent (const TransportState& state, const Zel::MidiOutEvent& event)
{
    if (blockMidiOut == nullptr)
        return;
    const int last = juce::jmax (0, (int) state.numSamples - 1);
    const int position = (int) juce::jlimit<std::int64_t> (0, last, event.samplePosition);
    addBlockMidi (juce::MidiMessage (event.status, event.data1, event.data2), position);
}

void GrovikAudioProcessor::selectPlayingPad (int pad, bool switchFlag) noexcept
{
    const bool rendered = pad >= 0 && pad < numPads && isPlayable (renderedPads[(size_t) pad]);
    renderedRequestPad = rendered ? pad : -1;
    renderedRequestMode = rendered ? 1 : 0;
    auto& scheduler = sequencer->getScheduler();
    scheduler.pendingPlaybackMode = renderedRequestMode;
    scheduler.pendingSlot = pad;
    scheduler.pendingSwitchGrace = switchFlag;
}

void GrovikAudioProcessor::followPadParameter() noexcept
{
    auto* parameter = parameters.table.pad;
    if (parameter == nullptr)
        return;
    const int p = (int) std::nearbyint ((double) parameter->get()) - 1;
    if (lastPadParameter < 0)
    {
        lastPadParameter = p;
        return;
    }
    if (p != lastPadParameter)
    {
        lastPadParameter = p;
        const int previous = lastRequestedPad.exchange (-1);
        if (previous != p)
            selectPlayingPad (p, true);
    }
}

void GrovikAudioProcessor::handleMidiInput (const juce::MidiBuffer& midi) noexcept
{
    auto& scheduler = sequencer->getScheduler();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const int s = metadata.samplePosition;
        const int n = message.getNoteNumber();
        const int bank = scheduler.playingSlot.load (std::memory_order_relaxed) / 16;

        if (message.isNoteOn())
        {
            lastNoteOn.store (n);
            const int target = midiLearnTarget.load();
            if ((target & ~0xFF) == 0x100)
            {
                const int t = juce::jlimit (0, numTracks - 1, target & 0xFF);
                const int c = trackTables.midiChannels[(size_t) t].load();
                if (echoNote != -1)
                    addBlockMidi (juce::MidiMessage ((std::uint8_t) (0x80 + juce::jlimit (0, 15, echoChannel - 1)),
                                                               (std::uint8_t) (echoNote & 0x7F), (std::uint8_t) 0), s);
                addBlockMidi (juce::MidiMessage ((std::uint8_t) (0x90 + juce::jlimit (0, 15, c - 1)),
                                                           (std::uint8_t) (n & 0x7F), message.getVelocity()), s);
                echoNote = n;
                echoChannel = c;
            }

            int pad = -1;
            for (int p = 0; p < numPads; ++p)
                if (padNotes[(size_t) p].load (std::memory_order_relaxed) == n)
                    pad = p;

            if (pad >= 0 && midiModeEnabled.load() && target == 0)
            {
                const int slot = bank * 16 + pad;
                const bool rendered = slot >= 0 && slot < numPads && isPlayable (renderedPads[(size_t) slot]);
                renderedRequestPad = rendered ? slot : -1;
                renderedRequestMode = rendered ? 1 : 0;
                scheduler.pendingPlaybackMode = renderedRequestMode;
                scheduler.pendingSlot = slot;
                scheduler.pendingSwitchGrace = false;
            }
        }
        else if (message.isNoteOff (true))
        {
            // The editor clears the learned note too: release it only if it is still this one.
            int released = n;
            lastNoteOn.compare_exchange_strong (released, -1);
            if (n == echoNote)
            {
                addBlockMidi (juce::MidiMessage ((std::uint8_t) (0x80 + juce::jlimit (0, 15, echoChannel - 1)),
                                                           (std::uint8_t) (n & 0x7F), (std::uint8_t) 0), s);
                echoNote = -1;
            }
        }
    }
}

void GrovikAudioProcessor::pushControlChannels (bool parametersChanged) noexcept
{
    auto& globals = liveEngine.channelPointers.globals;
    auto& scheduler = sequencer->getScheduler();
    const double values[globalChannelNames.size()] = {
        (double) liveEngine.eqTapTrack.load() + 1, (double) liveEngine.eqBypassTrack.load() + 1, engineTempo,
        transportPlaying.load() ? 1.0 : 2.0, scheduler.loopBeats.load (std::memory_order_relaxed),
        scheduler.loopLengthBeats.load (std::memory_order_relaxed)
    };
    // The tempo and the LFO positions follow this block's transport; the others go first.
    for (size_t i = 0; i < 2; ++i)
        writeChannel (liveEngine, globals[i], globalChannelNames[i], values[i]);
    if (trackChannels.takeDirty())
        pushTrackChannels (trackChannels, trackChannelNames, liveEngine);
    writeChannel (liveEngine, globals[2], globalChannelNames[2], values[2]);
    // A switch to an effect whose slot's lines are not mapped yet waits for them, that slot
    // alone (a block or two: the mapper's thread maps them as soon as the switch is made, see
    // SendLineMapper), so no effect maps a page here. Offline, where the host waits for every
    // block, it plays at once, as the same render does every time.
    if (parametersChanged || sendBusesHeld)
        sendBusesHeld = ! pushSendBusChannels (parameters.table, liveEngine, ! isNonRealtime());
    if (parametersChanged)
        pushLfoChannels (parameters.table, liveEngine);
    for (size_t i = 3; i < globalChannelNames.size(); ++i)
        writeChannel (liveEngine, globals[i], globalChannelNames[i], values[i]);
}

void GrovikAudioProcessor::updatePlayPosition (int numSamples) noexcept
{
    transport.numSamples = (std::uint32_t) numSamples;
    transport.sampleRate = hostSampleRate.load (std::memory_order_relaxed);
    // The own tempo; a host tempo that cannot time a step (not a number, infinite, zero,
    // negative or absurdly slow or fast) never reaches the clock: the sequencer would never
    // finish the block.
    const double ownTempo = tempoBpm.load();
    double tempo = isUsableTempo (ownTempo) ? ownTempo : lastUsableTempo;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    if (syncEnabled.load())
    {
        auto& scheduler = sequencer->getScheduler();
        scheduler.jumpBar.store (-1);
        bool playing = false, looping = false;
        transport.hostBeatsKnown = false;
        transport.hostSamplesKnown = false;
        if (position.hasValue())
        {
            bool usable = true;
            if (auto ppq = position->getPpqPosition())
            {
                usable = std::isfinite (*ppq);
                transport.ppqPosition = usable ? *ppq : 0.0;
                transport.hostBeatsKnown = true;
            }
            if (auto samples = position->getTimeInSamples())
            {
                transport.hostSamplesKnown = true;
                transport.hostSamples = *samples;
            }
            if (auto loop = position->getLoopPoints())
            {
                const bool finite = std::isfinite (loop->ppqStart) && std::isfinite (loop->ppqEnd);
                transport.loopStartPpq = finite ? loop->ppqStart : 0.0;
                transport.loopEndPpq = finite ? loop->ppqEnd : 0.0;
            }
            if (auto bpm = position->getBpm())
            {
                if (isUsableTempo (*bpm))
                    tempo = *bpm;
                else if (lastHostTempo > 0.0 && usable)
                    tempo = lastHostTempo; // the position runs on: the beat follows it at the tempo it had
                else
                    usable = false;
            }
            // A transport whose position is not usable, or whose tempo never was, counts as
            // stopped.
            playing = usable && position->getIsPlaying();
            lastHostTempo = playing ? tempo : 0.0;
            looping = position->getIsLooping();
        }
        else
        {
            transport.ppqPosition = 0.0;
            transport.hostBeatsKnown = true;
            transport.loopStartPpq = transport.loopEndPpq = 0.0;
            lastHostTempo = 0.0;
        }
        lastUsableTempo = tempo;
        transport.bpm = tempo;
        engineTempo = (float) tempo;
        transportPlaying.store (playing);
        computePlayPosition (transport, playing, looping, true);
        const auto state = transport.state;
        transportPlaying.store (state == TransportState::startedThisBlock || state == TransportState::playingState);
    }
    else
    {
        if (position.hasValue())
            if (auto bpm = position->getBpm())
                if (isUsableTempo (*bpm))
                    tempo = *bpm;
        lastUsableTempo = tempo;
        transport.bpm = tempo;
        engineTempo = (float) tempo;
        computePlayPosition (transport, transportPlaying.load(), false, false);
    }
    lastBlockTempo.store ((double) engineTempo, std::memory_order_relaxed);
}

double GrovikAudioProcessor::getTempo()
{
    const double played = lastBlockTempo.load (std::memory_order_relaxed);
    return played > 0.0 ? played : tempoBpm.load();
}

void GrovikAudioProcessor::fillTrackTables() noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = (size_t) t;
        // Acquire: a slot is published only once its table is filled.
        trackTables.tableSlots[i].store (sampleStore.currentSlot[i].load (std::memory_order_acquire), std::memory_order_relaxed);
        auto* choke = parameters.table.choke[i];
        trackTables.chokeGroups[i].store (choke != nullptr ? choke->getIndex() : 0, std::memory_order_relaxed);
    }
}

void GrovikAudioProcessor::applyRenderedRequest() noexcept
{
    auto& scheduler = sequencer->getScheduler();
    if (scheduler.bufferSlot == -1 || renderedRequestMode == -1)
        return;
    int mode = renderedRequestMode;
    const int slot = scheduler.bufferSlot;
    if (mode == 0 && renderedRequestPad < 0 && slot >= 0 && slot < numPads && isPlayable (renderedPads[(size_t) slot]))
    {
        renderedRequestPad = slot;
        mode = 1;
    }
    if (renderedRequestPad >= 0)
        renderedPad.store (renderedRequestPad, std::memory_order_relaxed);
    renderedPlayMode.store (mode, std::memory_order_relaxed);
    renderedRequestPad = renderedRequestMode = -1;
    scheduler.bufferSlot = -1;
    scheduler.pendingPlaybackMode = -1;
}

void GrovikAudioProcessor::mixRenderedPads (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int playingPad = renderedPad.load (std::memory_order_relaxed);
    const int playMode = renderedPlayMode.load (std::memory_order_relaxed);
    auto validPlayable = [this] (int pad) { return pad >= 0 && pad < numPads && isPlayable (renderedPads[(size_t) pad]); };
    auto resetVoices = [this]
    {
        mainGain = mainTargetGain = 0.0f;
        tailActive = false;
        tailPad = -1;
        tailFadeIn = 0.0f;
        tailGain = 1.0f;
    };

    const double f = juce::jlimit (0.0, 1.0, (double) sequencer->getScheduler().blockStartFraction.load (std::memory_order_relaxed));
    const bool playRendered = playMode == 1 && validPlayable (playingPad);

    if (playingPad != soundingPad || playMode != soundingMode)
    {
        if (mainGain > 0.0f && validPlayable (soundingPad))
        {
            // The buffer that sounded fades out as a tail while the new one comes in.
            const int frames = renderedPads[(size_t) soundingPad].buffer->getNumSamples();
            tailActive = true;
            tailPad = soundingPad;
            tailFadeIn = 0.0f;
            tailGain = 1.0f;
            tailPosition = juce::jlimit (0.0, (double) (frames - 1), f * frames);
            soundingPad = playingPad;
            soundingMode = playMode;
        }
        else
        {
            mainTargetGain = 0.0f;
        }
    }

    const juce::AudioBuffer<float>* main = playRendered ? renderedPads[(size_t) playingPad].buffer : nullptr;
    const bool tailValid = tailActive && validPlayable (tailPad);
    if (main == nullptr && ! tailValid)
    {
        soundingPad = playingPad;
        soundingMode = playMode;
        resetVoices();
        return;
    }

    if (playRendered && mainGain == 0.0f && mainTargetGain == 0.0f)
    {
        mainTargetGain = 1.0f;
        soundingPad = playingPad;
        soundingMode = playMode;
    }

    const double hostRate = hostSampleRate.load (std::memory_order_relaxed);
    auto ratioOf = [hostRate] (const RenderedPad& pad) { return pad.sampleRate > 0.0 && hostRate > 0.0 ? pad.sampleRate / hostRate : 1.0; };
    int mainFrames = main != nullptr ? main->getNumSamples() : 0;
    double mainRatio = main != nullptr ? ratioOf (renderedPads[(size_t) playingPad]) : 1.0;
    double mainPosition = mainFrames > 0 ? juce::jlimit (0.0, (double) (mainFrames - 1), f * mainFrames) : 0.0;
    const juce::AudioBuffer<float>* tail = tailValid ? renderedPads[(size_t) tailPad].buffer : nullptr;
    const double tailRatio = tailValid ? ratioOf (renderedPads[(size_t) tailPad]) : 1.0;

    if (! transportPlaying.load (std::memory_order_relaxed))
    {
        // Rendered audio only plays while the transport runs.
        soundingPad = soundingMode = -1;
        resetVoices();
        return;
    }

    const float g = playingPad >= 0 && playingPad < numPads ? renderedGains[(size_t) playingPad].load (std::memory_order_relaxed) : 1.0f;
    const int outChannels = buffer.getNumChannels();

    auto readAt = [] (const juce::AudioBuffer<float>& source, int channel, double position) noexcept
    {
        const int count = source.getNumSamples();
        const int k = (int) position;
        if (k < 0 || k >= count)
            return 0.0f;
        const int next = k + 1 < count ? k + 1 : 0;
        const float frac = (float) (position - k);
        const float* data = source.getReadPointer (channel);
        return data[k] + (data[next] - data[k]) * frac;
    };
    auto sourceChannel = [] (const juce::AudioBuffer<float>& source, int ch) noexcept
    {
        return source.getNumChannels() == 1 ? 0 : juce::jmin (ch, source.getNumChannels() - 1);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if (mainGain < mainTargetGain)
            mainGain = juce::jmin (mainTargetGain, mainGain + 1.0f / 256.0f);
        else if (mainGain > mainTargetGain)
            mainGain = juce::jmax (mainTargetGain, mainGain - 1.0f / 256.0f);

        if (mainGain == 0.0f && (soundingPad != playingPad || soundingMode != playMode))
        {
            soundingPad = playingPad;
            soundingMode = playMode;
            if (playRendered)
            {
                mainTargetGain = 1.0f;
                main = renderedPads[(size_t) playingPad].buffer;
                mainFrames = main->getNumSamples();
                mainRatio = ratioOf (renderedPads[(size_t) playingPad]);
                mainPosition = juce::jlimit (0.0, (double) (mainFrames - 1), f * mainFrames);
            }
        }

        if (tailActive)
        {
            tailFadeIn = juce::jmin (1.0f, tailFadeIn + 1.0f / 128.0f);
            tailGain = juce::jmax (0.0f, tailGain - 1.0f / 512.0f);
            if (tailGain <= 0.0f)
            {
                tailActive = false;
                tailFadeIn = 0.0f;
                tailGain = 1.0f;
                tailPad = -1;
                tail = nullptr;
            }
        }

        const float mainFactor = mainGain * (tailActive ? tailFadeIn : 1.0f) * g;
        for (int ch = 0; ch < outChannels; ++ch)
        {
            float value = 0.0f;
            if (main != nullptr && mainFrames > 0)
                value += readAt (*main, sourceChannel (*main, ch), mainPosition) * mainFactor;
            if (tailActive && tail != nullptr)
                value += readAt (*tail, sourceChannel (*tail, ch), tailPosition) * mainGain * tailGain * g;
            buffer.addSample (ch, i, value);
        }

        if (mainFrames > 0)
        {
            mainPosition += mainRatio;
            while (mainPosition >= mainFrames)
                mainPosition -= mainFrames;
        }
        if (tailActive && tail != nullptr)
        {
            tailPosition += tailRatio;
            while (tailPosition >= tail->getNumSamples())
                tailPosition -= tail->getNumSamples();
        }
    }
}

void GrovikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();
    audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    blockMidi.clear();
    blockMidiOut = &blockMidi;
    transport.numSamples = (std::uint32_t) numSamples;

    followPadParameter();
    handleMidiInput (midi);

    auto& scheduler = sequencer->getScheduler();
    PlaybackAudioContext context { scheduler, *snapshotSet, transport, retirements, renderedPads,
                                   liveEngine.running, this, &unhandledCommands };
    applyQueuedCommands (commandQueue, context);

    // The parameters are read, and the channels they feed written, only after a change (the count
    // moves before the block that follows it). One section covers every engine call of the
    // block, so a reset never lands in the middle.
    const auto changes = parameterChanges.current();
    const bool parametersChanged = changes != channelsTookChanges;
    if (parametersChanged)
        refreshTrackParameterValues (parameters.table, trackChannels);
    const bool inEngine = liveEngine.beginAudioSection();
    if (inEngine)
    {
        pushControlChannels (parametersChanged);
        channelsTookChanges = changes;
    }

    updatePlayPosition (numSamples);
    fillTrackTables();
    // A start is news to the sequencer (no earlier block could start its notes ahead): with the
    // engine silent, its period is made to begin here so the downbeat is not a period late.
    if (inEngine && transport.state == TransportState::startedThisBlock)
        liveRenderer.beginPeriodHereIfSilent();

    // The engine's channel count is written by its start, which a restart runs on the message
    // thread while no block is inside the section: read it only from inside.
    const int engineChannels = inEngine && liveEngine.channels > 0 ? liveEngine.channels : 2;
    const int channels = juce::jmin (engineChannels, getTotalNumOutputChannels(), buffer.getNumChannels());
    scheduler.renderBlock (channels, buffer, inEngine ? &liveRenderer : nullptr, transport, *snapshotSet, trackTables,
                           renderedPlayMode.load (std::memory_order_relaxed));
    if (inEngine)
        liveEngine.endAudioSection();

    if (scheduler.slotChangeToReport != -1)
    {
        notificationQueue.tryEnqueue ({ EngineNotificationType::PlayingSlotChanged, scheduler.slotChangeToReport });
        scheduler.slotChangeToReport = -1;
    }

    applyRenderedRequest();
    mixRenderedPads (buffer, numSamples);

    // The block's MIDI output replaces the incoming events. Copied rather than swapped, so the
    // member buffer keeps the room prepareToPlay gave it and never grows on this thread.
    midi.clear();
    midi.addEvents (blockMidi, 0, -1, 0);
    blockMidi.clear();
    blockMidiOut = nullptr;

    if (buffer.getNumChannels() >= 2)
    {
        const auto settings = parameters.table.masterBusSettings();
        if (masterEqToSettings.exchange (false, std::memory_order_relaxed))
            masterBus.jumpToEqGains (settings.lowDb, settings.midDb, settings.highDb);
        masterBus.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, settings);
    }

    if (numSamples > 0 && buffer.getNumChannels() >= 2)
    {
        meterLeft.store (rmsLevel (buffer.getReadPointer (0), numSamples), std::memory_order_relaxed);
        meterRight.store (rmsLevel (buffer.getReadPointer (1), numSamples), std::memory_order_relaxed);
    }

    bool foundNonFinite = false;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        foundNonFinite = silenceNonFinite (buffer.getWritePointer (c), numSamples) || foundNonFinite;
    if (foundNonFinite)
        nonFiniteBlocks.fetch_add (1, std::memory_order_relaxed);

    recordPlayedBlock (transport);
}
} // namespace grovik

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new grovik::GrovikAudioProcessor();
}

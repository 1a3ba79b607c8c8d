// What the processor does on the message thread when something happens elsewhere: its 33 ms
// timer takes what the audio thread reported and finishes work that had to wait; the project's
// listener callbacks turn edits into playback snapshots and into the plain values the audio
// thread reads; a send effect's change has its slot's lines mapped (SendLineMapper).

#include "engine/GrovikAudioProcessor.h"

#include "engine/SnapshotPosting.h"
#include "model/ProjectTree.h"

#include <cerrno>

namespace grovik
{
//==============================================================================
// Project listener.

void GrovikAudioProcessor::onDidRestoreProjectState()
{
    readProjectIntoAudioState();
    rebuildAllSnapshots();
}

void GrovikAudioProcessor::onDidChangeBeat (int slot)
{
    rebuildSlotSnapshot (slot);
}

void GrovikAudioProcessor::onDidChangeTrackEvents (int slot, int track)
{
    if (! isValidPad (slot) || ! isValidTrack (track))
        return;
    PadPlaybackSource source (*projectState, slot);
    postTrackEvents (commandQueue, rebuildNeeded, slot, track, source.inputs);
}

void GrovikAudioProcessor::onDidChangeSwing()
{
    rebuildAllSnapshots();
}

void GrovikAudioProcessor::onDidChangeFx (int slot)
{
    // A pad's lanes go at once; a rack change concerns every pad and waits for the next tick.
    if (isValidPad (slot))
        sendSlotFxLanes (slot);
    else
        fxLanesResendPending = true;
}

void GrovikAudioProcessor::onDidChangeStepLocks (int slot)
{
    if (isValidPad (slot))
        rebuildSlotSnapshot (slot);
}

void GrovikAudioProcessor::onDidChangeSampleRegion (int track)
{
    if (! isValidTrack (track))
        return;
    const auto region = projectState->getSampleRegion (track).normalised();
    trackTables.setRegion (track, { region.start, region.end, (region.reverse ? 1 : 0) | (region.loop ? 2 : 0) });
}

void GrovikAudioProcessor::onDidChangeTrackPitch (int track, int note)
{
    if (isValidTrack (track) && note >= 0 && note <= 127)
        trackTables.midiNotes[(size_t) track].store (note);
}

void GrovikAudioProcessor::onDidChangeTrackMidiRouting (int track, bool toMidi)
{
    if (isValidTrack (track))
        trackTables.midiRoutings[(size_t) track].store (toMidi ? 1 : 0);
}

void GrovikAudioProcessor::onDidChangeTrackMidiChannel (int track, int channel)
{
    if (isValidTrack (track))
        trackTables.midiChannels[(size_t) track].store (juce::jlimit (1, 16, channel));
}

void GrovikAudioProcessor::onDidChangeMidiMode()
{
    midiModeEnabled.store (projectState->isMidiModeEnabled());
}

//==============================================================================
// Snapshots of single pads.

void GrovikAudioProcessor::rebuildSlotSnapshot (int slot)
{
    if (! isValidPad (slot))
        return;
    PadPlaybackSource source (*projectState, slot);
    postPadSnapshot (commandQueue, rebuildNeeded, slot, source.inputs);
}

void GrovikAudioProcessor::sendSlotFxLanes (int slot)
{
    if (isValidPad (slot))
        postSlotFxLanes (commandQueue, rebuildNeeded, slot, projectState->buildFxLaneWindow (slot));
}

//==============================================================================
// Updater calls that start playback work.

void GrovikAudioProcessor::playSelectedBeatSlot()
{
    const int slot = juce::jlimit (0, numPads - 1, projectState->getSelectedBeatSlot());
    setSlotParameter (slot, true);
    EngineCommand command;
    command.type = EngineCommandType::SelectSlot;
    command.slot = slot;
    queueEngineCommand (command);
}

void GrovikAudioProcessor::setRandomiserCycle (int cycles)
{
    if (sequencer == nullptr)
        return;
    auto& scheduler = sequencer->getScheduler();
    const int previous = scheduler.randomiserCycles.exchange (juce::jlimit (0, 8, cycles));
    scheduler.settingsChanged.store (true);
    // Switching the randomiser on prepares the first mutation at once, so the first loop end
    // already has one to play.
    if (previous == 0 && cycles > 0)
        mutateBeatSlot (projectState->getSelectedBeatSlot());
}

//==============================================================================
// Send effects' lines.

SendLineMapper::SendLineMapper (ProcessorParameters& p, CsoundEngine& e, const std::atomic<juce::Thread::ThreadID>& audio)
    : parameters (p), engine (e), audioThread (audio)
{
    const int made = ::sem_init (&wakeUp, 0, 0);
    jassertquiet (made == 0);
    thread.startThread();
    for (size_t bus = 0; bus < parameters.sendEffect.size(); ++bus)
    {
        parameters.sendEffect[bus]->addListener (this);
        parameters.sendSlotEffect[bus]->addListener (this);
    }
}

SendLineMapper::~SendLineMapper()
{
    // A change under way on another thread finishes before its listener goes (the parameter
    // holds its listener lock for both), and none comes after.
    for (size_t bus = 0; bus < parameters.sendEffect.size(); ++bus)
    {
        parameters.sendEffect[bus]->removeListener (this);
        parameters.sendSlotEffect[bus]->removeListener (this);
    }
    thread.signalThreadShouldExit();
    ::sem_post (&wakeUp);
    thread.waitForThreadToExit (-1);
    ::sem_destroy (&wakeUp);
}

void SendLineMapper::parameterValueChanged (int, float)
{
    const auto self = juce::Thread::getCurrentThreadId();
    if (juce::MessageManager::existsAndIsLockedByCurrentThread() && audioThread.load (std::memory_order_relaxed) != self)
        mapSendLinesInUse (parameters, engine);
    else
        wake();
}

void SendLineMapper::wake() noexcept
{
    // Several changes before the thread runs need one run: it reads the effects after it took
    // the flag, so a change after that wakes it again.
    if (! wanted.exchange (true))
        ::sem_post (&wakeUp);
}

SendLineMapper::MappingThread::MappingThread (SendLineMapper& owner)
    : juce::Thread ("Vemor.sendLineMapper"), mapper (owner)
{
}

void SendLineMapper::MappingThread::run()
{
    for (;;)
    {
        if (::sem_wait (&mapper.wakeUp) != 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (threadShouldExit())
            return;
        if (mapper.wanted.exchange (false))
            mapSendLinesInUse (mapper.parameters, mapper.engine);
    }
}

//==============================================================================
// Timer.

void GrovikAudioProcessor::drainNotifications()
{
    EngineNotification note;
    while (notificationQueue.tryDequeue (note))
    {
        if (note.type == EngineNotificationType::PlayingSlotChanged)
        {
            const int pad = note.slot;
            setSlotParameter (pad, true);
            auto& project = *projectState;
            if (project.getSelectedBeatSlot() != pad)
            {
                project.setSelectedBeatSlot (pad);
                if (onPlayingSlotChanged)
                    onPlayingSlotChanged (pad, project.hasRenderedBeatFile (pad));
            }
        }
        else if (note.type == EngineNotificationType::SlotLooped)
        {
            mutateBeatSlot (note.slot);
        }
    }
}

void GrovikAudioProcessor::copyHostSwing()
{
    auto* swing = parameters.table.swing;
    if (swing == nullptr)
        return;
    const double amount = juce::jlimit (0.0, 1.0, (double) swing->get());
    projectState->setSwingAmount (amount);
}

void GrovikAudioProcessor::passOnSwingAndRack()
{
    copyHostSwing();
    if (std::exchange (fxLanesResendPending, false))
        for (int pad = 0; pad < numPads; ++pad)
            sendSlotFxLanes (pad);
}

void GrovikAudioProcessor::noteMessageThread()
{
    if (hostChanges != nullptr)
        hostChanges->noteMessageThread();
}

void GrovikAudioProcessor::timerCallback()
{
    noteMessageThread();
    drainNotifications();
    sampleLoader.retryPendingSampleLoads();
    // A pad switch asked for meanwhile takes effect at the next bar line.
    sequencer->getScheduler().switchMode.store (0);
    passOnSwingAndRack();

    // A command the queue could not take was dropped with its objects: send everything again.
    if (rebuildNeeded.exchange (false))
        rebuildAllSnapshots();
}
//==============================================================================
// Theme.

void GrovikAudioProcessor::setUiTheme (bool light)
{
    {
        const juce::ScopedLock sl (userSettings->lock);
        auto& settings = userSettings->getUserSettings();
        settings.setValue (UserSettingsStore::themeKey, light ? "light" : "dark");
        if (settings.needsToBeSaved())
            settings.saveIfNeeded();
    }
    if (onUiThemeChanged)
        onUiThemeChanged (light);
}
} // namespace grovik

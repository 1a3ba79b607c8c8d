/*
 * Shows the bank of pads and, in the area from panelTop down, one of three panels: the master
 * strip, the pad note editor or the swing editor. Project, tree and export callbacks refresh the
 * pad views, which repaint mostly on a real change, while a timer polls the scheduler for the
 * playing and queued pads. Pad gestures go the other way, into the project service and the
 * processor. Rendered audio has its own path: the loader delivers a buffer, a generation number
 * decides whether it is still wanted, and it waits here until the engine's command queue takes it.
 */
#include "ui/beats/BeatThumbnailContainerView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"
#include "ui/common/PitchSelectorView.h"

#include <cmath>

namespace grovik
{
namespace
{
// Guards the pads, waitingAudio, waitingRates and renderGenerations arrays, which are indexed by
// pad number without any other bounds check.
bool isPad (int pad) { return pad >= 0 && pad < BeatThumbnailContainerView::numPads; }

// Stores the value and tells whether it differed, so callers can skip the repaint when nothing
// changed. That matters most in refreshPlayState(), which the timer runs again and again.
template <typename T>
bool assign (T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

BeatThumbnailContainerView::BeatThumbnailContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                        BeatThumbnailContainerViewDelegate* d, AudioExportService* e)
    : GrovikComponent (p, s, u), delegate (d), exportService (e), masterStrip (p), padNotePanel (p, s), swingPanel (s)
{
    // The loader has to exist before the pad loop below, because _loadRenderedPad() returns
    // without loading when there is none.
    loader = std::make_unique<RenderedPadLoader> (processor.getFormatManager(), *this);

    // The tick does two jobs: it polls the play state, and it retries buffers that an earlier full
    // queue left waiting.
    playStateTimer.callback = [this] {
        refreshPlayState();
        sendWaitingRenderedAudio();
    };

    for (int i = 0; i < numPads; ++i)
    {
        pads[(size_t) i] = std::make_unique<BeatThumbnailViewV2> (i, this);
        addAndMakeVisible (*pads[(size_t) i]);
        // Pads that already have a rendered file start loading here, since the view registers as a
        // project listener only at the end of the constructor.
        if (projectService.hasRenderedBeatFile (i))
            _loadRenderedPad (i);
    }
    _refreshPads();
    _refreshSelection();
    _refreshMidiMode();

    addAndMakeVisible (masterStrip);
    // Both panels are added hidden, so the master strip is the one that shows at first.
    addChildComponent (padNotePanel);
    addChildComponent (swingPanel);
    padNotePanel.onClose = [this] { _onPadNotePanelClosed(); };
    masterStrip.onEditSwing = [this] { _openSwingPanel(); };
    swingPanel.onDone = [this] { _closeSwingPanel(); };

    swingPanel.refresh();
    playStateTimer.startTimer (timerIntervalMs);

    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);
    projectService.addListener (this);
    if (exportService != nullptr)
        exportService->addListener (this);
}

BeatThumbnailContainerView::~BeatThumbnailContainerView()
{
    // The listeners go first and the timer next, so no callback or tick starts work on members
    // that are about to be destroyed. The project service, and the export service when there is
    // one, must still be alive here.
    if (exportService != nullptr)
        exportService->removeListener (this);
    projectService.removeTemporaryStateListener (this);
    projectService.removeSuperTemporaryStateListener (this);
    projectService.removeListener (this);
    playStateTimer.stopTimer();
    // Joins the worker before the pads, the panels and the waiting audio go.
    loader.reset();
}

// The pointers are borrowed: the pads stay owned by this view and are valid only as long as it
// lives.
std::vector<juce::Component*> BeatThumbnailContainerView::getPadViews()
{
    std::vector<juce::Component*> views;
    for (auto& pad : pads)
        views.push_back (pad.get());
    return views;
}

// ---- Layout --------------------------------------------------------------------------------

void BeatThumbnailContainerView::resized()
{
    const int W = getWidth(), H = getHeight();
    // Three gaps of 8 pixels separate four columns, hence the 24. A width of 424 gives pads 100
    // wide at x 0, 108, 216 and 324. Below 24 the result can turn negative, so the width is
    // clamped to 0 where it is used.
    const int w = (W - 24) / 4;
    for (int i = 0; i < numPads; ++i)
    {
        // Rows count upwards from the bottom: pad 0 sits bottom left at y = 3 * rowPitch, and pad
        // 5 is in column 1, row 1, at y = 2 * rowPitch.
        const int c = i % 4, r = i / 4;
        pads[(size_t) i]->setBounds (c * (w + 8), (3 - r) * rowPitch, std::max (0, w), padHeight);
    }
    // The three panels share the same bounds, so whichever code shows one must hide the others.
    const juce::Rectangle<int> panel (0, panelTop, W, std::max (0, H - panelTop));
    for (juce::Component* c : { (juce::Component*) &masterStrip, (juce::Component*) &padNotePanel, (juce::Component*) &swingPanel })
        c->setBounds (panel);
    _refreshSelection();
}

// ---- Refreshes -----------------------------------------------------------------------------

void BeatThumbnailContainerView::_refreshPadEmpty (int pad)
{
    if (! isPad (pad))
        return;
    const auto* beat = projectService.getBeatSlot (pad);
    // A slot without a beat counts as empty, just like a beat without notes.
    const bool empty = beat == nullptr || ! beat->hasAnyNote();
    auto& view = *pads[(size_t) pad];
    if (assign (view.isEmpty, empty))
        view.repaint();
}

void BeatThumbnailContainerView::_refreshPads()
{
    // The locks are fetched once for the whole pass, so the pads are compared against one copy.
    const auto locks = processor.getPadLocks();
    for (int i = 0; i < numPads; ++i)
    {
        auto& view = *pads[(size_t) i];
        _refreshPadEmpty (i);
        bool changed = assign (view.noteName, PitchSelectorView::noteName (projectService.getPadNote (i)));
        bool tooltipChanged = assign (view.padName, projectService.getPadName (i));
        // The assignment stands left of the || on purpose: the other way round, a changed name
        // would short-circuit it and the lock would keep its old value.
        tooltipChanged = assign (view.isLocked, locks[(size_t) i]) || tooltipChanged;
        if (tooltipChanged)
            view.updateTooltip();
        if (changed || tooltipChanged)
            view.repaint();
    }
    _refreshMidiMode();
    padNotePanel.refresh();
}

void BeatThumbnailContainerView::_refreshSelection()
{
    selectedPad = projectService.getSelectedBeatSlot();
    for (int i = 0; i < numPads; ++i)
        if (assign (pads[(size_t) i]->isSelected, i == selectedPad))
            pads[(size_t) i]->repaint();
}

void BeatThumbnailContainerView::_refreshMidiMode()
{
    const bool on = projectService.isMidiModeEnabled();
    for (auto& pad : pads)
        if (assign (pad->showsNoteBadge, on))
            pad->repaint();
    // The note panel is reached through the note badges, so it closes when the mode that shows
    // them goes off.
    if (! on)
        padNotePanel.close();
}

// Counts down the beats left in a group of four, from 4 to 1. At beat 4.0 the remainder is 0 and
// the result 4; at 5.25 the remainder is 1.25, leaving 2.75, which rounds up to 3. A negative
// position such as -0.5 gives 4.5, rounded up to 5, and is reported as 0, the value that pads
// which are not queued also get.
int BeatThumbnailContainerView::countdownAt (double beats)
{
    const int k = std::max (1, (int) std::ceil (4.0 - std::fmod (beats, 4.0)));
    return k > 4 ? 0 : k;
}

// True during the first quarter of a beat: 5.2 flashes, 5.25 no longer does. Using floor keeps the
// fraction between 0 and 1 for negative positions too.
bool BeatThumbnailContainerView::flashAt (double beats) { return beats - std::floor (beats) < 0.25; }

void BeatThumbnailContainerView::refreshPlayState()
{
    auto& scheduler = processor.getScheduler();
    // A negative slot means nothing is queued, which turns off the countdown and the flash for the
    // whole bank.
    const int queued = scheduler.queuedSlot.load();
    const double beats = scheduler.loopBeats.load (std::memory_order_relaxed);
    const int k = queued >= 0 ? countdownAt (beats) : 0;
    const bool flash = queued >= 0 && flashAt (beats);
    // The pad of the step the sequencer last played (0 in the word: none yet).
    const int playing = processor.transportPlaying.load (std::memory_order_relaxed)
                            ? (scheduler.positionWord.load (std::memory_order_relaxed) & 0xff) - 1
                            : -1;
    for (int i = 0; i < numPads; ++i)
    {
        auto& view = *pads[(size_t) i];
        const bool isQueued = i == queued;
        bool changed = assign (view.isQueued, isQueued);
        // From here on the new value is assigned before "changed" is tested, so that an earlier
        // change cannot short-circuit the remaining updates.
        changed = assign (view.isBeatFlash, flash && isQueued) || changed;
        changed = assign (view.countdown, isQueued ? k : 0) || changed;
        changed = assign (view.isPlaying, i == playing) || changed;
        if (changed)
            view.repaint();
    }
}

// ---- Pad gestures --------------------------------------------------------------------------

void BeatThumbnailContainerView::onDidSelectPad (int pad)
{
    // Clicking the pad that is already selected does not call playSelectedBeatSlot() again, but
    // the delegate still hears of the click. The selection must be stored before that call, which
    // takes no pad and works on the selected one.
    if (pad != projectService.getSelectedBeatSlot())
    {
        projectService.setSelectedBeatSlot (pad);
        _refreshSelection();
        processor.playSelectedBeatSlot();
    }
    if (delegate != nullptr)
        delegate->onDidSelectPad (pad);
}

void BeatThumbnailContainerView::onDidToggleLock (int pad)
{
    if (! isPad (pad))
        return;
    auto& view = *pads[(size_t) pad];
    // The view is flipped first and its new state passed on. A later _refreshPads() reads the lock
    // back from the processor, so both have to agree.
    view.isLocked = ! view.isLocked;
    view.updateTooltip();
    view.repaint();
    processor.setPadLocked (pad, view.isLocked);
    // A refusal of a locked pad would now contradict the pad: the line says it no more.
    projectService.endRefusal();
}

void BeatThumbnailContainerView::onDidTapNote (int pad)
{
    if (! isPad (pad))
        return;
    // A second tap on the pad the panel is open for closes it. A tap on another pad moves the open
    // panel there, and the loop below moves the target mark along with it.
    if (padNotePanel.currentPad == pad)
    {
        padNotePanel.close();
        return;
    }
    padNotePanel.open (pad);
    for (int i = 0; i < numPads; ++i)
        if (assign (pads[(size_t) i]->isNoteLearnTarget, i == pad))
            pads[(size_t) i]->repaint();
    swingPanel.setVisible (false);
    masterStrip.setVisible (false);
    padNotePanel.setVisible (true);
    // JUCE expects a component to be on screen when it grabs the focus, and being visible is not
    // enough if a parent is hidden.
    if (padNotePanel.isShowing())
        padNotePanel.grabKeyboardFocus();
}

void BeatThumbnailContainerView::onDidStartDrag (int pad)
{
    // Pads with a rendered file cannot be dragged, just as buildPadMenu() gives them no menu.
    if (! isPad (pad) || projectService.hasRenderedBeatFile (pad))
        return;
    auto& view = *pads[(size_t) pad];
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // The drag description is the pad index as text, so a drop target can tell which pad is being
    // dragged.
    startDragging (juce::String (pad), &view, juce::ScaledImage (image, 1.0), false);
}

void BeatThumbnailContainerView::onDidDropPad (int fromPad, int toPad)
{
    if (fromPad == toPad || ! isPad (fromPad))
        return;
    // The copy runs after the drop callback has returned. The view may be deleted in between, so
    // the message holds a SafePointer rather than a bare this.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BeatThumbnailContainerView> (this), fromPad, toPad] {
        auto* bank = safe.getComponent();
        if (bank == nullptr)
            return;
        // A drop uses the same copyPad() and pastePad() calls as the Copy and Paste items, then
        // selects the target pad, which also starts it if it was not selected before.
        bank->projectService.copyPad (fromPad);
        bank->projectService.pastePad (toPad);
        if (isPad (toPad))
            bank->onDidSelectPad (toPad);
    });
}

// Returns no menu for a pad out of range or one with a rendered file. The items reflect the state
// at the time of building: Paste needs a filled clipboard, Vary a beat with notes.
std::optional<MenuModel> BeatThumbnailContainerView::buildPadMenu (int pad)
{
    if (! isPad (pad) || projectService.hasRenderedBeatFile (pad))
        return std::nullopt;

    juce::PopupMenu menu;
    const auto name = projectService.getPadName (pad);
    // Users see pads counted from 1, so index 2 is headed "Pad 3", followed by its name in
    // brackets if it has one.
    menu.addSectionHeader ("Pad " + juce::String (pad + 1) + (name.isNotEmpty() ? " (" + name + ")" : juce::String()));

    const juce::String prefix = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX) != 0 ? "Cmd+" : "Ctrl+";
    const bool selected = pad == projectService.getSelectedBeatSlot();
    auto add = [&menu] (int id, const juce::String& text, bool enabled, const juce::String& shortcut) {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isEnabled = enabled;
        // This text is only displayed and binds no key. It appears just on the selected pad's
        // menu.
        item.shortcutKeyDescription = shortcut;
        menu.addItem (item);
    };
    add (copyId, "Copy", true, selected ? prefix + "C" : juce::String());
    add (pasteId, "Paste", projectService.getPadClipboard() != nullptr, selected ? prefix + "V" : juce::String());
    add (clearId, "Clear", true, {});
    menu.addSeparator();
    const auto* beat = projectService.getBeatSlot (pad);
    if (beat != nullptr && beat->hasAnyNote())
    {
        juce::PopupMenu vary;
        vary.addItem (varySubtleId, "Subtle");
        vary.addItem (varyMediumId, "Medium");
        vary.addItem (varyStrongId, "Strong");
        menu.addSubMenu ("Vary", vary);
    }
    // Without the Vary submenu two separators would meet here; JUCE skips one that directly
    // follows another.
    menu.addSeparator();
    add (renameId, name.isNotEmpty() ? "Rename..." : "Name...", true, {});

    return makeMenuModel (std::move (menu), *this, [this, pad] (int id) {
        auto& service = projectService;
        switch (id)
        {
            case copyId: service.copyPad (pad); break;
            case pasteId: service.pastePad (pad); break;
            case clearId: service.clearPad (pad); break;
            case renameId:
                // The new name arrives only when the user finishes typing, by which time the view
                // may be gone, hence the SafePointer.
                pads[(size_t) pad]->beginRename (
                    [safe = juce::Component::SafePointer<BeatThumbnailContainerView> (this), pad] (const juce::String& text) {
                        if (auto* bank = safe.getComponent())
                            bank->projectService.setPadName (pad, text);
                    });
                break;
            case varySubtleId:
            case varyMediumId:
            // The subtraction turns the three ids into strengths 1, 2 and 3, so they must stay
            // consecutive in this order.
            case varyStrongId: processor.varyBeatSlot (pad, id - varySubtleId + 1); break;
            default: break;
        }
    });
}

void BeatThumbnailContainerView::onDidRequestPadMenu (int pad)
{
    if (auto padMenu = buildPadMenu (pad))
        showMenuModel (std::move (*padMenu), juce::PopupMenu::Options().withTargetComponent (pads[(size_t) pad].get()));
}

// ---- Panels --------------------------------------------------------------------------------

void BeatThumbnailContainerView::_openSwingPanel()
{
    // Closing the note panel comes first because its onClose handler makes the master strip
    // visible again. Done after the strip is hidden, it could leave the strip showing together
    // with the swing panel.
    padNotePanel.close();
    swingPanel.refresh();
    masterStrip.setVisible (false);
    swingPanel.setVisible (true);
    if (swingPanel.isShowing())
        swingPanel.grabKeyboardFocus();
}

void BeatThumbnailContainerView::_closeSwingPanel()
{
    swingPanel.refresh();
    masterStrip.setVisible (true);
    swingPanel.setVisible (false);
}

// Runs through the panel's onClose: it takes the target mark off the pads and brings the master
// strip back.
void BeatThumbnailContainerView::_onPadNotePanelClosed()
{
    for (auto& pad : pads)
        if (assign (pad->isNoteLearnTarget, false))
            pad->repaint();
    masterStrip.setVisible (true);
    padNotePanel.setVisible (false);
}

void BeatThumbnailContainerView::visibilityChanged()
{
    // Once the view is hidden both editors are closed, so it comes back with the master strip
    // showing.
    if (isVisible())
        return;
    padNotePanel.close();
    _closeSwingPanel();
}

// ---- Project and tree listeners ------------------------------------------------------------

void BeatThumbnailContainerView::onDidRestoreProjectState()
{
    _refreshPads();
    swingPanel.refresh();
    // Each of these loads takes a new generation number, so results still on their way from the
    // previous project are dropped for those pads.
    _loadAllRenderedPads();
}

void BeatThumbnailContainerView::onDidChangeBeat (int pad) { _refreshPadEmpty (pad); }
void BeatThumbnailContainerView::onDidChangeTrackEvents (int pad, int) { _refreshPadEmpty (pad); }

void BeatThumbnailContainerView::onDidChangePadNote (int pad, int note)
{
    // The badge is built from the note passed in, whereas _refreshPads() asks the project service
    // for it.
    if (isPad (pad) && assign (pads[(size_t) pad]->noteName, PitchSelectorView::noteName (note)))
        pads[(size_t) pad]->repaint();
    padNotePanel.refresh();
}

void BeatThumbnailContainerView::onDidChangeSwing() { swingPanel.refresh(); }

void BeatThumbnailContainerView::onDidChangePadNames()
{
    for (int i = 0; i < numPads; ++i)
    {
        auto& view = *pads[(size_t) i];
        assign (view.padName, projectService.getPadName (i));
        view.updateTooltip();
        view.repaint();
    }
}

void BeatThumbnailContainerView::onDidChangeMidiMode() { _refreshMidiMode(); }

void BeatThumbnailContainerView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType().toString();
    const auto name = property.toString();
    // A tree can report a change from another thread, but components may be touched only on the
    // message thread. On that thread the change is handled at once; otherwise only the two names
    // are posted, and the handler reads the current values from the project service when it runs.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        _handlePropertyChange (type, name);
        return;
    }
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BeatThumbnailContainerView> (this), type, name] {
        if (auto* bank = safe.getComponent())
            bank->_handlePropertyChange (type, name);
    });
}

void BeatThumbnailContainerView::_handlePropertyChange (const juce::String& treeType, const juce::String& property)
{
    if (treeType == nodes::temporaryProjectState)
    {
        if (property == keys::selectedPad)
            _refreshSelection();
        else if (property == keys::midiMode)
            _refreshMidiMode();
    }
    else if (treeType == nodes::superTemporaryProjectState && property == keys::isBeatGenerated)
    {
        _refreshPads();
    }
}

// ---- Export listener -----------------------------------------------------------------------

void BeatThumbnailContainerView::onDidStartMixExport()
{
    setAlpha (0.4f);
    // Both flags are needed: the first covers the view itself, the second its children.
    // onDidEndMixExport() has to undo both, or the pads would stay dead to clicks.
    setInterceptsMouseClicks (false, false);
}

void BeatThumbnailContainerView::onDidEndMixExport()
{
    setAlpha (1.0f);
    setInterceptsMouseClicks (true, true);
}

void BeatThumbnailContainerView::onDidClearRenderedBeat (int pad)
{
    if (! isPad (pad))
        return;
    // A load still running or waiting for the queue must not bring the old audio back.
    ++renderGenerations[(size_t) pad];
    // Drops a buffer that is loaded but not yet queued, which the generation check can no longer
    // stop.
    waitingAudio[(size_t) pad].reset();
    EngineCommand command;
    command.type = EngineCommandType::SetSlotBuffer;
    command.pad = pad;
    processor.queueEngineCommand (command);
}

// ---- Rendered pads -------------------------------------------------------------------------

void BeatThumbnailContainerView::_loadRenderedPad (int pad)
{
    if (! isPad (pad) || loader == nullptr)
        return;
    // The newest number marks the only load whose result counts. If load 3 is running and a clear
    // raises the number to 4, result 3 fails the comparison in onDidLoadRenderedAudio().
    const auto generation = ++renderGenerations[(size_t) pad];
    loader->load (pad, juce::File (projectService.getRenderedBeatFile (pad)), generation);
}

void BeatThumbnailContainerView::_loadAllRenderedPads()
{
    for (int i = 0; i < numPads; ++i)
        if (projectService.hasRenderedBeatFile (i))
            _loadRenderedPad (i);
}

void BeatThumbnailContainerView::onDidLoadRenderedAudio (RenderedPadLoader::Result result)
{
    if (! isPad (result.pad) || result.audio == nullptr || result.generation != renderGenerations[(size_t) result.pad])
        return; // overtaken by a newer load or a clear: the buffer goes with the result
    // Replaces, and thereby frees, an older buffer of this pad that was still waiting. The sample
    // rate is kept beside it, because the command may be built on a later tick.
    waitingAudio[(size_t) result.pad] = std::move (result.audio);
    waitingRates[(size_t) result.pad] = result.sampleRate;
    // Tries at once instead of waiting for the next tick.
    sendWaitingRenderedAudio();
}

void BeatThumbnailContainerView::sendWaitingRenderedAudio()
{
    for (int pad = 0; pad < numPads; ++pad)
    {
        auto& audio = waitingAudio[(size_t) pad];
        if (audio == nullptr)
            continue;
        EngineCommand command;
        command.type = EngineCommandType::SetSlotBuffer;
        command.pad = pad;
        // The command carries only a raw pointer, so waitingAudio stays the owner until the queue
        // has accepted it.
        command.buffer = audio.get();
        command.bufferSampleRate = waitingRates[(size_t) pad];
        // A full queue leaves the buffer here for the next tick.
        if (! processor.tryQueueEngineCommand (command))
            return;
        // Must follow a successful queueing: released earlier, a refused buffer would leak; not
        // released at all, it would be freed here while the engine still uses it.
        audio.release(); // the audio thread owns it now
    }
}
} // namespace grovik

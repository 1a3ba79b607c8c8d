// The top bar's clicks, the keyboard shortcuts and the undo history of the root view.

#include "ui/shell/RootViewV2.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "ui/common/TextFieldFocus.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
bool RootViewV2::keyPressed (const juce::KeyPress& key)
{
    // What is typed into a name belongs to it: a field open for typing takes a key that reached
    // here, and while a text field, a menu or a dialog has the keyboard no shortcut fires.
    if (textfield::takeKeyForOpenField (key))
        return true;
    if (textfield::isTypingElsewhere (*this))
        return false;

    int code = key.getKeyCode();
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCommandDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();

    if (ctrl)
    {
        if (alt)
            return false;
        if (code == 'Z')
        {
            shift ? _redo() : _undo();
            return true;
        }
        if (shift)
            return false;
        switch (code)
        {
            case 'Y': _redo(); return true;
            case 'C': projectService.copyPad (projectService.getSelectedBeatSlot()); return true;
            case 'V': projectService.pastePad (projectService.getSelectedBeatSlot()); return true;
            default: return false;
        }
    }
    if (shift || alt)
        return false;
    if (code == 'G')
    {
        // Consumed even while a generation runs, so the host does not take the key meanwhile.
        if (generateButton.isEnabled())
            generateButton.triggerClick();
        return true;
    }
    if (code == juce::KeyPress::spaceKey && playStopButton.isEnabled())
    {
        playStopButton.triggerClick();
        return true;
    }
    return false;
}

void RootViewV2::_undo()
{
    projectService.notifyShouldExitSelectionMode();
    projectService.undo();
}

void RootViewV2::_redo()
{
    projectService.notifyShouldExitSelectionMode();
    projectService.redo();
}

void RootViewV2::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The undo history is the one broadcaster the root view listens to.
    _refreshUndoRedo();
}

void RootViewV2::_refreshUndoRedo()
{
    undoButton.setEnabled (projectService.canUndo());
    redoButton.setEnabled (projectService.canRedo());
}

//==============================================================================
void RootViewV2::_syncClicked()
{
    const bool on = syncButton.getToggleState();
    projectService.setSyncEnabled (on);
    if (! on)
        processor.setOwnTransportPlaying (false);
    _showTransportControls (on, false);
}

void RootViewV2::_playStopClicked()
{
    const bool playing = ! processor.transportPlaying.load();
    processor.setOwnTransportPlaying (playing);
    playStopButton.setToggleState (playing, juce::dontSendNotification);
}

void RootViewV2::_refreshSyncState()
{
    // The switch shows the project's own setting, so a project saved with sync off can still
    // start and stop its own transport; play/stop then shows whether that transport runs.
    const bool on = projectService.isSyncEnabled();
    syncButton.setToggleState (on, juce::dontSendNotification);
    _showTransportControls (on, ! on && processor.transportPlaying.load());
}

void RootViewV2::_showTransportControls (bool syncOn, bool playing)
{
    // While the host's transport leads, play/stop is greyed out and its tip says why.
    playStopButton.setEnabled (! syncOn);
    playStopButton.setTooltip (tooltipText (syncOn ? "top.play.sync" : "top.play"));
    playStopButton.setToggleState (playing, juce::dontSendNotification);
    tempoEntry.setVisible (! syncOn);
}

//==============================================================================
std::pair<juce::String, juce::String> RootViewV2::_generateButtonLabels() const
{
    const int layers = projectService.getGenerationLayers();
    juce::StringArray names;
    if ((layers & 1) != 0)
        names.add ("Notes");
    if ((layers & 2) != 0)
        names.add ("Locks");
    if ((layers & 4) != 0)
        names.add ("FX");
    juce::String title = "Generate";
    if ((layers & 3) != 0)
    {
        const auto n = (int) projectService.getGenerationTargetTracks().size();
        title << " " << n << (n == 1 ? " track" : " tracks");
    }
    return { title, names.joinIntoString (", ") };
}

void RootViewV2::_setGenerationLayers (int mask)
{
    projectService.setGenerationLayers (mask);
}

//==============================================================================
void RootViewV2::_refreshPresetName()
{
    presetSelector.setButtonText (projectService.getPresetService().presetNameValue.toString());
}

void RootViewV2::_stepPreset (int direction)
{
    auto& presets = projectService.getPresetService();
    const auto names = presets.getPresetNames();
    if (! names.isEmpty())
    {
        const int current = names.indexOf (presets.presetNameValue.toString());
        int i = current + direction;
        if (i >= names.size())
            i = 0;
        else if (i < 0)
            i = names.size() - 1;
        presets.loadPreset (i, names[i]);
    }
    _refreshPresetName();
}

juce::String RootViewV2::presetNameFromFile (const juce::File& chosen)
{
    return chosen == juce::File() ? juce::String() : chosen.getFileNameWithoutExtension();
}

void RootViewV2::_savePresetAs()
{
    savePresetChooser =
        std::make_unique<juce::FileChooser> ("Save preset", projectService.getPresetService().presetFolder,
                                             juce::String ("*.") + PresetService::fileExtension, true, false, this);
    savePresetChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting,
                                    [safe = juce::Component::SafePointer<RootViewV2> (this)] (const juce::FileChooser& chooser) {
                                        if (safe != nullptr)
                                            safe->_savePresetAsFile (chooser.getResult());
                                    });
    // Without a system dialog JUCE's own opens inside the root view: its name field takes the keys.
    for (auto* child : getChildren())
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (child))
            if (auto* field = textfield::findTextField (*dialog); field != nullptr && field->isShowing())
                textfield::focus (*field);
}

void RootViewV2::_savePresetAsFile (const juce::File& chosen)
{
    // The dialog only names the preset: the preset service turns the name into its file name
    // through the one sanitiser, inside the preset folder, whatever folder the dialog showed. An
    // empty name (a cancelled dialog) writes nothing; a refused one says why under Generate.
    juce::String problem;
    if (! projectService.getPresetService().savePreset (presetNameFromFile (chosen), &problem) && problem.isNotEmpty())
        projectService.setMessageLabel ("Preset not saved. " + problem);
    _refreshPresetName();
}

//==============================================================================
void RootViewV2::_toggleInstrumentPanel()
{
    if (instrumentToggle.getToggleState())
    {
        padBank.setVisible (false);
        instrumentPanel.tiles.startTimer (33);
        instrumentPanel.selectTrack (processor.getSelectedInstrumentTrack());
        addAndMakeVisible (instrumentPanel);
        instrumentPanel.setBounds (padBank.getBounds());
        instrumentPanel.toFront (false);
        if (eqEditor != nullptr)
            eqEditor->toFront (false);
    }
    else
    {
        removeChildComponent (&instrumentPanel);
        instrumentPanel.setVisible (false);
        instrumentPanel.tiles.stopTimer();
        padBank.setVisible (true);
    }
    _updateFxPresetEditor();
}
} // namespace grovik

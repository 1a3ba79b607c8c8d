// The top bar's clicks, the keyboard shortcuts and the undo history of the root view.

#include "ui/shell/RootViewV2.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "model/ProjectTree.h"

namespace grovik
{
bool RootViewV2::keyPressed (const juce::KeyPress& key)
{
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
    playStopButton.setEnabled (! on);
    playStopButton.setToggleState (false, juce::dontSendNotification);
    tempoEntry.setVisible (! on);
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
    playStopButton.setEnabled (! on);
    playStopButton.setToggleState (! on && processor.transportPlaying.load(), juce::dontSendNotification);
    tempoEntry.setVisible (! on);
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
    projectService.getProjectStateTree().setProperty (keys::padLayers, juce::jlimit (0, 7, mask), nullptr);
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
}

void RootViewV2::_savePresetAsFile (const juce::File& chosen)
{
    // The preset service turns the name into its file name through the one sanitiser; an empty
    // name (a cancelled dialog) writes nothing.
    projectService.getPresetService().savePreset (presetNameFromFile (chosen));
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

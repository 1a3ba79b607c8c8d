// The kit browser's kit buttons and its name editor: the current kit saved into its own user kit
// file, saved as a new user kit, a user kit renamed, and a user kit moved to the trash. The kit
// files themselves are the content library's; here the browser decides what to call and what
// the user is told.

#include "ui/instrument/DrumKitView.h"

#include "engine/GrovikAudioProcessor.h"

namespace grovik
{
void DrumKitView::updateNamingControls()
{
    const bool naming = namingMode != NamingMode::none;
    for (auto* button : { &saveButton, &saveAsButton, &renameButton, &deleteButton })
        button->setVisible (! naming);
    nameEditor.setVisible (naming);
    confirmButton.setVisible (naming);
    cancelButton.setVisible (naming);
}

void DrumKitView::saveCurrentKit()
{
    const auto* current = getCurrentUserKit();
    if (current == nullptr)
        return;
    const auto entry = *current;

    // Into the entry's own file: a kit placed by hand may live in a file whose name is not the
    // one its kit name would give, and writing that other name would make a second copy or hit
    // another kit's file.
    if (kit::saveKitOver (entry, processor.writeKitXml()) != juce::File())
    {
        processor.markKitSaved (entry.name);
        showNote ("Saved " + entry.name + ".");
    }
    else
    {
        showWarning ("Couldn't save " + entry.name + ".");
    }
    refreshList();
    refreshAll();
}

void DrumKitView::beginNaming (NamingMode mode)
{
    if (mode == NamingMode::none)
        return;
    const auto* entry = getSelectedUserKit();
    if (mode == NamingMode::rename && entry == nullptr)
        return;

    namingMode = mode;
    const auto current = processor.getKitInfo().name;
    const auto proposal = mode == NamingMode::rename ? entry->name
                          : current.isNotEmpty()     ? current + " 2"
                                                     : juce::String();
    nameEditor.setText (proposal, juce::dontSendNotification);
    confirmButton.setButtonText (mode == NamingMode::rename ? "OK" : "Save");
    updateNamingControls();
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    showNote (mode == NamingMode::rename ? "Rename the kit." : "Name the new kit.");
}

void DrumKitView::cancelNaming()
{
    if (namingMode == NamingMode::none)
        return;
    namingMode = NamingMode::none;
    updateNamingControls();
    clearStatus();
    // So that Escape closes the browser again.
    if (isShowing())
        grabKeyboardFocus();
}

void DrumKitView::commitName()
{
    if (namingMode == NamingMode::none)
        return;
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
    {
        showWarning ("Type a name.");
        return;
    }

    const auto* selectedUser = getSelectedUserKit();
    const bool renaming = namingMode == NamingMode::rename && selectedUser != nullptr;
    if (namingMode == NamingMode::rename && ! renaming)
        return;
    if (kit::isNameTaken (name, entries, renaming ? selectedUser : nullptr))
    {
        showWarning ("There is already a kit called " + name + ".");
        return;
    }

    if (renaming)
    {
        const auto entry = *selectedUser;
        const bool wasCurrent = isCurrentKit (entry);
        if (kit::renameKit (entry, name) == juce::File())
        {
            showWarning ("Couldn't rename the kit.");
            return;
        }
        if (wasCurrent)
        {
            auto info = processor.getKitInfo();
            info.name = name;
            processor.setKitInfo (info);
        }
    }
    else
    {
        if (kit::saveKit (processor.writeKitXml(), name) == juce::File())
        {
            showWarning ("Couldn't save " + name + ".");
            return;
        }
        processor.markKitSaved (name);
    }

    hasSelection = true;
    selectedIsFactory = false;
    selectedName = name;
    cancelNaming();
    refreshList();
    refreshAll();
    showNote (renaming ? "Renamed to " + name + "." : "Saved " + name + ".");
}

void DrumKitView::deleteSelectedKit()
{
    const auto* selected = getSelectedUserKit();
    if (selected == nullptr)
        return;
    const auto entry = *selected;
    const bool wasCurrent = isCurrentKit (entry);

    // A file that is already gone counts as moved.
    if (! entry.file.moveToTrash())
    {
        showWarning ("Couldn't move " + entry.name + " to the Trash.");
        return;
    }
    // The sounds stay loaded but are no longer a named kit.
    if (wasCurrent)
        processor.setKitInfo ({});
    hasSelection = false;
    refreshList();
    refreshAll();
    showNote (entry.name + " was moved to the Trash.");
}
} // namespace grovik

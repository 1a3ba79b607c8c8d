// The kit browser's frame: construction, layout and painting, the kit list with its model, the
// selection, loading, the kit-name header with its edited mark, the status line, and the layer
// that dims the editor around it. Saving and naming are in DrumKitNaming.cpp, the sound folder,
// generation and track rows in DrumKitSources.cpp.

#include "ui/instrument/DrumKitView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/RegularFiles.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
// The order of the steps matters: the track rows must exist before refreshAll and setSize, which
// both go through them, and the list must be filled before the current kit can be looked up in it.
DrumKitView::DrumKitView (GrovikAudioProcessor& p, std::function<void()> requestClose)
    : processor (p), onDidRequestClose (std::move (requestClose))
{
    namespace colours = theme::colours;

    // 1. Children, texts, fonts, colours and tooltips.
    theme::styleCaptionLabel (titleLabel, "Drumkit");
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    kitNameLabel.setFont (makeSemiBoldFont (15.0f));
    kitNameLabel.setJustificationType (juce::Justification::centredLeft);
    // A minimum scale of 1 keeps the letters at full width: a long kit name is cut with an
    // ellipsis instead of being squeezed.
    kitNameLabel.setMinimumHorizontalScale (1.0f);
    theme::styleCaptionLabel (tracksCaption, "Tracks");
    tracksCaption.setJustificationType (juce::Justification::centredLeft);
    theme::styleCaptionLabel (folderCaption, "Sound folder");
    folderCaption.setJustificationType (juce::Justification::centredLeft);
    folderLabel.setFont (makeRegularFont (12.0f));
    folderLabel.setColour (juce::Label::textColourId, colours::controlText);
    folderLabel.setMinimumHorizontalScale (1.0f);
    statusLabel.setFont (makeRegularFont (12.0f));
    statusLabel.setColour (juce::Label::textColourId, colours::controlText);
    statusLabel.setMinimumHorizontalScale (1.0f);
    hintLabel.setText ("Double-click to load", juce::dontSendNotification);
    hintLabel.setFont (makeRegularFont (11.0f));
    hintLabel.setColour (juce::Label::textColourId, colours::secondaryText);
    hintLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* label : { &titleLabel, &kitNameLabel, &tracksCaption, &folderCaption, &folderLabel, &statusLabel, &hintLabel })
    {
        // Labels have an inner border by default. Without it the text starts exactly at the
        // positions given in resized().
        label->setBorderSize ({});
        addAndMakeVisible (label);
    }

    // The model needs the list itself to learn which row the mouse is over when it paints.
    listModel.listBox = &list;
    list.setModel (&listModel);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colours::hoverFill);
    addAndMakeVisible (list);

    const std::pair<juce::Button*, const char*> buttons[] = {
        { &saveButton, "kits.save" },       { &saveAsButton, "kits.saveAs" },    { &renameButton, "kits.rename" },
        { &deleteButton, "kits.delete" },   { &chooseButton, "kits.choose" },    { &generateButton, "kits.generate" },
        { &doneButton, "kits.done" },       { &factoryToggle, "kits.factory" },  { &externalToggle, "kits.external" },
        { &onePackToggle, "kits.onePack" }, { &confirmButton, nullptr },         { &cancelButton, nullptr },
    };
    for (const auto& [button, tip] : buttons)
    {
        // The confirm and cancel buttons carry no tooltip, marked by a null key.
        if (tip != nullptr)
            button->setTooltip (tooltipText (tip));
        // Clicking a button leaves the keyboard where it is, with the browser or the name editor,
        // so Escape goes on working.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    for (auto* toggle : { &factoryToggle, &externalToggle, &onePackToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, colours::controlText);
        toggle->setColour (juce::ToggleButton::tickColourId, colours::accent);
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, colours::disabledText);
    }

    nameEditor.setFont (makeRegularFont (13.0f));
    nameEditor.setIndents (6, 4);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, colours::widgetBackground);
    nameEditor.setColour (juce::TextEditor::outlineColourId, colours::outline);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, colours::accent);
    nameEditor.setColour (juce::TextEditor::textColourId, colours::text);
    nameEditor.setColour (juce::CaretComponent::caretColourId, colours::text);
    nameEditor.onReturnKey = [this] { commitName(); };
    // Escape inside the editor ends only the naming. cancelNaming hands the focus back to the
    // browser, where the next Escape asks to close it.
    nameEditor.onEscapeKey = [this] { cancelNaming(); };
    // A warning such as "Type a name." goes away with the next edit of the text.
    nameEditor.onTextChange = [this] { clearStatus(); };
    addChildComponent (nameEditor);

    saveButton.onClick = [this] { saveCurrentKit(); };
    saveAsButton.onClick = [this] { beginNaming (NamingMode::saveAs); };
    renameButton.onClick = [this] { beginNaming (NamingMode::rename); };
    deleteButton.onClick = [this] { deleteSelectedKit(); };
    confirmButton.onClick = [this] { commitName(); };
    cancelButton.onClick = [this] { cancelNaming(); };
    chooseButton.onClick = [this] { chooseSoundFolder(); };
    generateButton.onClick = [this] { generateKit(); };
    doneButton.onClick = [this] {
        if (onDidRequestClose)
            onDidRequestClose();
    };
    factoryToggle.onClick = [this] { toggleFactory(); };
    externalToggle.onClick = [this] { toggleExternal(); };
    onePackToggle.onClick = [this] { toggleOnePack(); };

    for (int t = 0; t < (int) trackRows.size(); ++t)
    {
        auto row = std::make_unique<TrackRow> (t);
        row->onDidToggleLock = [this, t] {
            auto& folder = processor.getKitFolderService();
            folder.setLocked (t, ! folder.isLocked (t));
            // The row does not flip its own lock, so it has to be read back from the service here.
            refreshTrackRows();
        };
        row->onDidRequestReroll = [this, t] { rerollTrack (t); };
        addAndMakeVisible (*row);
        trackRows[(size_t) t] = std::move (row);
    }

    // 2. Kit changes, from loads, saves, generated kits, re-rolls and their undo and redo.
    processor.kitChangeBroadcaster.addChangeListener (this);

    // 3. and 4. The list, and the current kit selected when it is listed.
    refreshList();
    // A current kit that is not in the list, or one without a name, matches no entry and nothing
    // is selected.
    for (const auto& entry : entries)
        if (isCurrentKit (entry))
            selectEntry (entry);

    // 5. and 6.
    refreshAll();
    updateNamingControls();
    setWantsKeyboardFocus (true);
    startTimer (headerCheckMs);
    // Setting the size calls resized(), which uses each track row without a null check, so it must
    // stay after the loop that creates them.
    setSize (viewWidth, viewHeight);
}

DrumKitView::~DrumKitView()
{
    // The broadcaster belongs to the processor, which goes on without this view. Left registered,
    // it would call a destroyed listener at the next kit change.
    processor.kitChangeBroadcaster.removeChangeListener (this);
    stopTimer();
    // The list and its model are both members, so the link is cut before either of them is
    // destroyed.
    list.setModel (nullptr);
    folderChooser.reset();
}

//==============================================================================
void DrumKitView::paint (juce::Graphics& g)
{
    // Inset by half a pixel so that the outline, one pixel wide and centred on the edge, fills
    // whole pixels and stays inside the bounds.
    const juce::Rectangle<float> card (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (theme::colours::panelBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (card, 10.0f, 1.0f);
    g.fillRect (266, 46, 1, 362);
}

void DrumKitView::resized()
{
    titleLabel.setBounds (13, 12, 70, 22);
    kitNameLabel.setBounds (82, 11, 170, 24);
    list.setBounds (16, 46, 236, 312);
    hintLabel.setBounds (16, 360, 236, 16);

    // The kit buttons share a row of 236 pixels: each takes up to 56, then a gap of up to 4.
    int x = 16, remaining = 236;
    // With 236 pixels the buttons start at 16, 76, 136 and 196. Four widths of 56 and three gaps
    // of 4 use up the row, so the last gap is 0 and the last button ends at 252, level with the
    // list.
    for (auto* button : { &saveButton, &saveAsButton, &renameButton, &deleteButton })
    {
        const int w = std::min (remaining, 56);
        button->setBounds (x, 382, w, 24);
        remaining -= w;
        const int gap = std::min (remaining, 4);
        remaining -= gap;
        x += w + gap;
    }
    // The naming controls lie on the same strip as the kit buttons, from 16 to 252.
    // updateNamingControls shows one set or the other, never both.
    nameEditor.setBounds (16, 382, 132, 24);
    confirmButton.setBounds (152, 382, 42, 24);
    cancelButton.setBounds (198, 382, 54, 24);

    tracksCaption.setBounds (279, 44, 342, 16);
    // Twelve rows have to fit between 64 and the folder caption at 340, which allows a row height
    // of up to 23. The kit list uses the same constant.
    for (int t = 0; t < (int) trackRows.size(); ++t)
        trackRows[(size_t) t]->setBounds (282, 64 + rowHeight * t, 342, rowHeight);
    folderCaption.setBounds (279, 340, 96, 16);
    folderLabel.setBounds (374, 340, 250, 16);
    chooseButton.setBounds (282, 360, 78, 24);
    generateButton.setBounds (364, 360, 78, 24);
    factoryToggle.setBounds (278, 388, 82, 24);
    externalToggle.setBounds (360, 388, 88, 24);
    onePackToggle.setBounds (448, 388, 130, 24);
    statusLabel.setBounds (13, 418, 528, 24);
    doneButton.setBounds (552, 418, 72, 24);
}

// Only Escape without Shift, Ctrl or Alt asks to close, and it counts as used even when no close
// handler is set. Other keys return false, so JUCE offers them to the parent components.
bool DrumKitView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (onDidRequestClose)
            onDidRequestClose();
        return true;
    }
    return false;
}

// Polling covers the header and the kit buttons' enabled state. The track rows, the folder and the
// source toggles wait for refreshAll.
void DrumKitView::timerCallback() { updateHeader(); }

void DrumKitView::changeListenerCallback (juce::ChangeBroadcaster*) { refreshAll(); }

//==============================================================================
void DrumKitView::refreshList()
{
    // Replaces `entries`, so pointers and references into it from before this call no longer hold.
    // Callers that need an entry afterwards copy it first.
    std::vector<LeftOutFile> leftOut;
    entries = kit::listKits (&leftOut);
    rows.clear();
    rows.push_back ({ RowKind::header, "FACTORY", -1, {} });
    bool userHeader = false;
    // The rows keep the order of the entries and expect the factory kits first: the first user kit
    // brings in the USER header. Two factory kits and one user kit give FACTORY, kit 0, kit 1,
    // USER, kit 2.
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        if (! entry.isFactory && ! userHeader)
        {
            rows.push_back ({ RowKind::header, "USER", -1, {} });
            userHeader = true;
        }
        rows.push_back ({ RowKind::kit, entry.name, i, {} });
    }
    // Without user kits the header is still shown, with "Empty" below it unless there are files
    // left out to name instead.
    if (! userHeader)
        rows.push_back ({ RowKind::header, "USER", -1, {} });
    if (! userHeader && leftOut.empty())
        rows.push_back ({ RowKind::placeholder, "Empty", -1, {} });
    // A file in the Kits folder that is not listed is named where the user looks for it, with why.
    for (const auto& file : leftOut)
        rows.push_back ({ RowKind::placeholder, file.name + " (not listed)", -1, "Not listed: " + file.reason + "." });
    // The list box caches its row count, so it must be told of the new one. The repaint covers a
    // list of the same length with other names.
    list.updateContent();
    list.repaint();
}

// A kit is matched by its name, whatever the case, together with its kind, so a user kit named
// like a factory kit is not taken for it. Without a name no entry is current.
bool DrumKitView::isCurrentKit (const kit::Entry& entry) const
{
    const auto info = processor.getKitInfo();
    return info.name.isNotEmpty() && info.isUser == ! entry.isFactory && info.name.equalsIgnoreCase (entry.name);
}

// The selection is kept as name and kind, not as an index or a pointer, which is why it survives
// refreshList.
bool DrumKitView::isSelected (const kit::Entry& entry) const
{
    return hasSelection && selectedIsFactory == entry.isFactory && selectedName.equalsIgnoreCase (entry.name);
}

void DrumKitView::selectEntry (const kit::Entry& entry)
{
    hasSelection = true;
    selectedIsFactory = entry.isFactory;
    selectedName = entry.name;
    clearStatus();
    // Rename and Delete depend on the selection, so the header is updated at once instead of at
    // the next timer tick.
    updateHeader();
    list.repaint();
}

// Null when a factory kit is selected, when nothing is, or when the selected name is no longer
// listed. The pointer leads into `entries` and holds until the next refreshList.
const kit::Entry* DrumKitView::getSelectedUserKit() const
{
    for (const auto& entry : entries)
        if (isSelected (entry))
            return entry.isFactory ? nullptr : &entry;
    return nullptr;
}

// The kit that Save writes over, which need not be the selected one: Rename and Delete go by the
// selection. Null for a factory kit or a kit not in the list.
const kit::Entry* DrumKitView::getCurrentUserKit() const
{
    for (const auto& entry : entries)
        if (! entry.isFactory && isCurrentKit (entry))
            return &entry;
    return nullptr;
}

// Turns a list row into its kit, or null for headers, placeholders and rows out of range. In the
// list FACTORY, kit 0, kit 1, USER, kit 2, row 4 gives entry 2 and row 3 gives null.
const kit::Entry* DrumKitView::entryForRow (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].kind != RowKind::kit)
        return nullptr;
    const int index = rows[(size_t) row].entryIndex;
    return index >= 0 && index < (int) entries.size() ? &entries[(size_t) index] : nullptr;
}

void DrumKitView::loadEntry (const kit::Entry& chosen)
{
    // A copy: a failed read rebuilds the list the entry lives in.
    const auto entry = chosen;
    // Ends any naming first, since a proposed name comes from the kit that is about to be
    // replaced. It also clears the status line, so it must come before the warning below.
    cancelNaming();
    if (const auto xml = kit::loadKitXml (entry))
    {
        processor.loadKit (*xml, entry.name, ! entry.isFactory);
        clearStatus();
        refreshAll();
        return;
    }
    showWarning ("Couldn't read " + entry.name + ".");
    // The file may have gone or changed since the last listing. Rebuilding the list leaves the
    // status line alone, so the warning stays readable.
    refreshList();
}

// Brings everything but the list's contents up to date from the processor and the kit-folder
// service. The kit files are not listed again here; that takes refreshList.
void DrumKitView::refreshAll()
{
    updateHeader();
    refreshTrackRows();

    // The sound folder and the sources.
    auto& folder = processor.getKitFolderService();
    const auto path = fileForAbsolutePath (folder.getFolder());
    // A stored folder that no longer exists is shown as "None chosen", and the one-pack toggle is
    // disabled with it.
    const bool folderExists = path != juce::File() && path.isDirectory();
    folderLabel.setText (folderExists ? path.getFileName() : juce::String ("None chosen"), juce::dontSendNotification);
    folderLabel.setTooltip (folderExists ? path.getFullPathName() : juce::String());
    // Set without notification: a notified change counts as a click and would run the toggle's
    // handler, which itself ends in refreshAll.
    factoryToggle.setToggleState (folder.useFactory.load(), juce::dontSendNotification);
    externalToggle.setToggleState (folder.useExternal.load(), juce::dontSendNotification);
    onePackToggle.setToggleState (folder.onePack.load(), juce::dontSendNotification);
    onePackToggle.setEnabled (folderExists && folder.useExternal.load());

    list.repaint();
}

void DrumKitView::updateHeader()
{
    const auto info = processor.getKitInfo();
    bool edited = false;
    // The edited mark comes from comparing contents, not from a flag, so setting a value back to
    // what was saved removes it. A kit without a name or without saved content gets no mark. The
    // kit is written out as XML on each call, timer ticks included.
    if (info.name.isNotEmpty() && info.savedContent.isNotEmpty())
        edited = kitContentText (*processor.writeKitXml()) != info.savedContent;

    const auto header = info.name.isEmpty() ? juce::String ("Untitled kit") : info.name + (edited ? " *" : "");
    // The label is touched only when its text changes. Becoming edited adds " *" to the text, so
    // the tooltip follows through the same test.
    if (header != kitNameLabel.getText())
    {
        kitNameLabel.setText (header, juce::dontSendNotification);
        kitNameLabel.setColour (juce::Label::textColourId, info.name.isNotEmpty() ? theme::colours::text : theme::colours::controlText);
        kitNameLabel.setTooltip (edited ? tooltipText ("kits.edited") : juce::String());
    }

    // Outside the test above, because the list or the selection can change while the header text
    // stays the same.
    saveButton.setEnabled (getCurrentUserKit() != nullptr);
    const bool userSelected = getSelectedUserKit() != nullptr;
    renameButton.setEnabled (userSelected);
    deleteButton.setEnabled (userSelected);
    saveAsButton.setEnabled (true);
}

//==============================================================================
void DrumKitView::showNote (const juce::String& text)
{
    statusLabel.setColour (juce::Label::textColourId, theme::colours::controlText);
    statusLabel.setText (text, juce::dontSendNotification);
}

void DrumKitView::showWarning (const juce::String& text)
{
    // The colour is also the record that the line holds a warning: isStatusWarning reads it back.
    // Text set past showNote and showWarning would leave the wrong answer there.
    statusLabel.setColour (juce::Label::textColourId, theme::colours::warning);
    statusLabel.setText (text, juce::dontSendNotification);
}

// An empty note also puts the normal colour back, so the line no longer counts as a warning.
void DrumKitView::clearStatus() { showNote ({}); }

bool DrumKitView::isStatusWarning() const
{
    return statusLabel.findColour (juce::Label::textColourId) == theme::colours::warning;
}

//==============================================================================
int DrumKitView::ListModel::getNumRows() { return (int) owner.rows.size(); }

// The list box's own selected flag is ignored. The highlight follows isSelected, which goes by
// name and so stays with the kit when the rows are rebuilt.
void DrumKitView::ListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    namespace colours = theme::colours;
    // A list box may paint rows beyond the last one to fill its height, so the index is checked
    // first.
    if (row < 0 || row >= (int) owner.rows.size())
        return;
    const auto& item = owner.rows[(size_t) row];
    const auto textArea = juce::Rectangle<int> (12, 0, std::max (0, width - 16), height);

    if (item.kind == RowKind::header)
    {
        g.setColour (colours::secondaryText);
        g.setFont (makeRegularFont (11.0f).withExtraKerningFactor (0.1f));
        g.drawText (item.text, juce::Rectangle<int> (4, 0, std::max (0, width - 8), height), juce::Justification::centredLeft, true);
        return;
    }
    if (item.kind == RowKind::placeholder)
    {
        g.setColour (colours::secondaryText);
        g.setFont (makeRegularFont (12.0f));
        g.drawText (item.text, textArea, juce::Justification::centredLeft, true);
        return;
    }

    const auto* entry = owner.entryForRow (row);
    if (entry == nullptr)
        return;
    const bool selected = owner.isSelected (*entry);
    const bool hovered = listBox != nullptr && listBox->hoveredRow == row;
    const auto background = juce::Rectangle<float> (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f);
    if (selected)
    {
        g.setColour (colours::widgetBackground);
        g.fillRoundedRectangle (background, 4.0f);
    }
    else if (hovered)
    {
        // 0x99 is 153 of 255, a fill at 60 percent. A selected row keeps its solid background
        // under the mouse.
        g.setColour (colours::hoverFill.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (background, 4.0f);
    }

    const bool current = owner.isCurrentKit (*entry);
    // The current kit stands out by accent colour and heavier type, independent of selection, so
    // one row can show both.
    g.setColour (current ? colours::accent : hovered ? colours::text : colours::controlText);
    g.setFont (current ? makeSemiBoldFont (13.0f) : makeRegularFont (13.0f));
    g.drawText (item.text, textArea, juce::Justification::centredLeft, true);
}

void DrumKitView::ListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (const auto* entry = owner.entryForRow (row))
    {
        const auto chosen = *entry;
        // Naming ends before the selection moves: commitName renames whichever user kit is
        // selected when it runs, and a name typed for one kit would otherwise go to another.
        owner.cancelNaming();
        owner.selectEntry (chosen);
    }
}

void DrumKitView::ListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (const auto* entry = owner.entryForRow (row))
    {
        const auto chosen = *entry;
        // Selecting clears the status line, so it comes before the load, whose warning must
        // remain. When the load fails the kit stays selected if it is still listed.
        owner.selectEntry (chosen);
        owner.loadEntry (chosen);
    }
}

juce::String DrumKitView::ListModel::getTooltipForRow (int row)
{
    if (owner.entryForRow (row) != nullptr)
        return tooltipText ("kits.row");
    // For a file left out of the list this is the reason. Headers and the "Empty" row have no
    // text, so no tooltip appears.
    return row >= 0 && row < (int) owner.rows.size() ? owner.rows[(size_t) row].tooltip : juce::String();
}

//==============================================================================
DrumKitContainerView::DrumKitContainerView (GrovikAudioProcessor& processor, std::function<void()> closed)
    : onDidClose (std::move (closed)), kitView (processor, [this] { requestClose(); })
{
    addAndMakeVisible (kitView);
}

void DrumKitContainerView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground.withAlpha ((juce::uint8) 0x99));
}

void DrumKitContainerView::resized()
{
    // Centres the browser at its fixed size. In a smaller window the position turns negative and
    // the edges are cut off, not scaled.
    kitView.setBounds (getWidth() / 2 - DrumKitView::viewWidth / 2, getHeight() / 2 - DrumKitView::viewHeight / 2,
                       DrumKitView::viewWidth, DrumKitView::viewHeight);
}

void DrumKitContainerView::mouseDown (const juce::MouseEvent& e)
{
    // A click on the dimmed area asks to close; one within the browser's bounds does nothing here.
    if (! kitView.getBounds().contains (e.getPosition()))
        requestClose();
}

void DrumKitContainerView::requestClose()
{
    // Posted: the owner destroys this layer when it hears of the close, which must never happen
    // inside the browser's own button or key handler.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DrumKitContainerView> (this)] {
        // Two quick requests post two messages. If the first makes the owner destroy this layer,
        // the pointer is null when the second arrives and nothing is called.
        if (auto* container = safe.getComponent(); container != nullptr && container->onDidClose)
            container->onDidClose();
    });
}
} // namespace grovik

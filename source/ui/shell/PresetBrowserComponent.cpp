/*
 * Browses presets in two lists, categories on the left and names on the right, and loads or
 * deletes the one chosen. The category and shownNames are the state the methods share. A change of
 * names runs in a fixed order: _showNames fills shownNames, _showPresetList builds the rows from
 * it, _selectCurrentPreset marks the loaded preset, and _updateDeleteButton reads the resulting
 * selection. Deleting passes through two asynchronous steps, the question and then the service
 * call.
 */
#include "ui/shell/PresetBrowserComponent.h"

#include "library/PresetService.h"
#include "model/Fonts.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
PresetBrowserComponent::PresetBrowserComponent (PresetService& service) : presetService (service)
{
    // Must be set before the first _showPresetList, which copies it into the model.
    rowTooltip = tooltipText ("presets.row");
    // The order matters: category holds the row number, and the rest of the class takes 0 as
    // Factory and 1 as User.
    categories = { "Factory", "User" };

    deleteButton.setLookAndFeel (&deleteLookAndFeel);
    deleteButton.setTooltip (tooltipText ("presets.delete"));
    deleteButton.onClick = [this] { _confirmDelete(); };
    addAndMakeVisible (deleteButton);

    const auto current = presetService.presetNameValue.toString();

    categoryModel = std::make_unique<CategoryListBoxModel> (categories, [this] (const juce::String&, int row) { _selectCategory (row); });
    categoryModel->tooltip = tooltipText ("presets.category");
    categoryModel->hoverSource = &categoryList;
    categoryList.setModel (categoryModel.get());
    categoryList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    categoryList.setRowHeight (categoryRowHeight);

    // Opens on the category that holds the loaded preset, so that its row can be selected below.
    category = presetService.isUserPreset (current) ? 1 : 0;
    categoryList.selectRow (category);
    addAndMakeVisible (categoryList);

    notListedLabel.setFont (makeRegularFont (11.0f));
    notListedLabel.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    notListedLabel.setMinimumHorizontalScale (1.0f);
    // Added hidden; _showNames makes it visible when there are files to name.
    addChildComponent (notListedLabel);
    _showNames (category == 0 ? presetService.getFactoryPresetNames() : juce::StringArray());
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setRowHeight (presetRowHeight);
    _showPresetList();
    addAndMakeVisible (presetList);

    _selectCurrentPreset();
    _updateDeleteButton();
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    categoryList.setModel (nullptr);
    presetList.setModel (nullptr);
    // The delete button uses a look-and-feel that is a member here, and JUCE requires that none is
    // still in use when it is destroyed.
    theme::clearLookAndFeelRecursively (*this);
}

// Builds a new model for each set of names. Do not call it from a click on a preset row: that
// callback belongs to the model being replaced.
void PresetBrowserComponent::_showPresetList()
{
    auto model = std::make_unique<PresetListBoxModel> (shownNames, [this] (const juce::String& name, int row) { _loadPreset (name, row); });
    model->tooltip = rowTooltip;
    model->hoverSource = &presetList;
    presetList.setModel (model.get());
    presetModel = std::move (model); // the old model goes only once the list no longer points at it
    presetList.updateContent();
}

void PresetBrowserComponent::_updateDeleteButton()
{
    // Only a selected user preset can be deleted, so this has to run after each change of category
    // or selection.
    deleteButton.setEnabled (category == 1 && presetList.getSelectedRow() >= 0);
}

void PresetBrowserComponent::_selectCategory (int row)
{
    if (row < 0 || row >= categories.size())
        return;
    categoryList.selectRow (row);
    category = row;
    // For the User category the empty array is only a placeholder, as _showNames asks the service
    // itself.
    _showNames (row == 0 ? presetService.getFactoryPresetNames() : juce::StringArray());
    _showPresetList();
    _selectCurrentPreset();
    _updateDeleteButton();
}

void PresetBrowserComponent::_loadPreset (const juce::String& name, int row)
{
    // The service, not the category on show, decides how the name is loaded. A factory preset is
    // loaded by its index in the service's full list, not by the clicked row.
    if (presetService.isUserPreset (name))
        presetService.loadUserPreset (name);
    else
        presetService.loadPreset (presetService.getFactoryPresetNames().indexOf (name), name);
    presetList.selectRow (row);
    _updateDeleteButton();
}

void PresetBrowserComponent::_selectCurrentPreset()
{
    // The match is case-sensitive. When the loaded preset belongs to the other category the row is
    // -1 and nothing stays selected, which also disables the delete button.
    const int row = shownNames.indexOf (presetService.presetNameValue.toString(), false);
    if (row >= 0)
        presetList.selectRow (row);
    else
        presetList.deselectAllRows();
}

void PresetBrowserComponent::_confirmDelete()
{
    const int row = presetList.getSelectedRow();
    if (category != 1 || row < 0 || row >= shownNames.size())
        return;

    // The name is copied now because the answer comes later, when the selection or the list may
    // have changed.
    const auto name = shownNames[row];
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Delete preset")
                             .withMessage ("Move the preset " + name.quoted() + " to the Trash?")
                             .withButton ("Delete")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    // The call returns at once, and the browser may be closed before the user answers; the safe
    // pointer is then null and nothing is deleted. Result 1 is the first button, Delete.
    juce::AlertWindow::showAsync (options, [safe = juce::Component::SafePointer<PresetBrowserComponent> (this), name] (int result) {
        if (result == 1 && safe != nullptr)
            safe->_deleteConfirmed (name);
    });
}

void PresetBrowserComponent::_deleteConfirmed (const juce::String& name)
{
    // The service answers only yes or no; whether the file was still there tells the two
    // failures apart for the user.
    const bool existed = presetService.getUserPresetFile (name).existsAsFile();
    if (! presetService.deletePreset (name))
    {
        if (existed)
            _tellUser ("The preset " + name.quoted() + " could not be moved to the Trash, so it was kept. "
                       "This system may have no Trash folder; remove the file from the Presets folder yourself.");
        else
            _tellUser ("The preset " + name.quoted() + " no longer exists.");
    }
    // Runs after a failure too, so that a preset whose file had already gone leaves the list.
    _reloadUserPresets();
}

void PresetBrowserComponent::_tellUser (const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Delete preset")
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

// Relies on the User category being shown, as _confirmDelete checks before it asks; the empty
// array is then ignored and the names are read afresh.
void PresetBrowserComponent::_reloadUserPresets()
{
    _showNames ({});
    _showPresetList();
    _selectCurrentPreset();
    _updateDeleteButton();
}

// Sets shownNames and the note about left-out files, but not the rows: _showPresetList must
// follow, or the list keeps its old names. factoryNames is used for category 0 only.
void PresetBrowserComponent::_showNames (const juce::StringArray& factoryNames)
{
    juce::String notListed, why;
    if (category == 0)
    {
        shownNames = factoryNames;
    }
    else
    {
        // The user presets as the service lists them; the files it leaves out are named below.
        std::vector<LeftOutFile> leftOut;
        shownNames = presetService.getUserPresetNames (&leftOut);
        juce::StringArray names, reasons;
        // Two files A and B give the note "Not listed: A, B" and a tooltip with one line of reason
        // for each.
        for (const auto& file : leftOut)
        {
            names.add (file.name);
            reasons.add (file.name + ": " + file.reason);
        }
        if (! names.isEmpty())
            notListed = "Not listed: " + names.joinIntoString (", ");
        why = reasons.joinIntoString ("\n");
    }
    notListedLabel.setText (notListed, juce::dontSendNotification);
    notListedReasons = why;
    notListedLabel.setTooltip (why);
    notListedLabel.setVisible (notListed.isNotEmpty());
    // The note takes its height from the preset list, so showing or hiding it needs a new layout.
    resized();
}

void PresetBrowserComponent::resized()
{
    // At 400 x 300 the top strip is 34 high and the category column 100 wide. Both lists start at
    // y 44 with a height of 300 - 34 - 20 = 246; a visible note takes 18 of that from the preset
    // list, leaving 228, and sits at y 272. The limits keep sizes from going negative, which
    // matters because the constructor reaches this through _showNames before the component has a
    // size.
    const int w = getWidth(), h = getHeight();
    const int top = std::min (h, 34);
    const int q = w / 4;
    const int buttonSpan = std::min (w, 60);
    deleteButton.setBounds (w - buttonSpan + 8, 8, std::max (0, buttonSpan - 16), std::max (0, top - 16));
    const int listHeight = std::max (0, h - top - 20);
    const int noteHeight = notListedLabel.isVisible() ? std::min (listHeight, 18) : 0;
    categoryList.setBounds (2, top + 10, std::max (0, q - 4), listHeight);
    presetList.setBounds (q + 2, top + 10, std::max (0, w - q - 4), listHeight - noteHeight);
    notListedLabel.setBounds (q + 2, top + 10 + listHeight - noteHeight, std::max (0, w - q - 4), noteHeight);
    presetList.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme::colours::hoverFill);
}

//==============================================================================
PresetBrowserContainerView::PresetBrowserContainerView (PresetService& service, juce::Rectangle<int> cardBounds,
                                                        std::function<void()> close)
    : CardOverlayView (cardBounds, std::move (close))
{
    content = std::make_unique<PresetBrowserComponent> (service);
    // The base gets a reference while this class keeps ownership, so the browser is destroyed
    // before the base's destructor runs.
    setContent (*content);
}

PresetBrowserContainerView::~PresetBrowserContainerView() = default;
} // namespace grovik

#pragma once

#include "ui/shell/CardOverlayView.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/ListBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace grovik
{
class PresetService;

// The preset card's content: "Factory" and "User" on the left, the chosen category's presets on
// the right (a click loads one), and DELETE for the selected user preset, asked first. The
// lists are read when the card opens, when a category is chosen and after a delete. Under the
// user presets a line names the files of the Presets folder that are not listed, and why.
class PresetBrowserComponent : public juce::Component
{
public:
    static constexpr int presetRowHeight = 19;
    static constexpr int categoryRowHeight = 22;

    explicit PresetBrowserComponent (PresetService& service);
    ~PresetBrowserComponent() override;

    void resized() override;

    int getCategory() const noexcept { return category; }
    const juce::StringArray& getShownNames() const noexcept { return shownNames; }
    // The line under the user presets; empty when every file is listed or factory presets show.
    juce::String getNotListedText() const { return notListedLabel.isVisible() ? notListedLabel.getText() : juce::String(); }
    juce::String getNotListedReasons() const { return notListedLabel.isVisible() ? notListedReasons : juce::String(); }

private:
    void _selectCategory (int row);
    void _loadPreset (const juce::String& name, int row);
    void _selectCurrentPreset();
    void _confirmDelete();
    void _deleteConfirmed (const juce::String& name);
    void _reloadUserPresets();
    void _showPresetList();
    void _updateDeleteButton();
    void _tellUser (const juce::String& message);
    void _showNames (const juce::StringArray& factoryOrUser);

    PresetService& presetService;
    juce::String rowTooltip;
    juce::StringArray categories;
    juce::StringArray shownNames;
    std::unique_ptr<CategoryListBoxModel> categoryModel;

public:
    HoverableListBox categoryList { "categories" };

private:
    std::unique_ptr<PresetListBoxModel> presetModel;

public:
    HoverableListBox presetList { "presets" };

private:
    int category = 0;
    theme::FlatButtonLookAndFeel deleteLookAndFeel;
    juce::Label notListedLabel;
    juce::String notListedReasons; // one "file: reason" line each, the label's tooltip

public:
    juce::TextButton deleteButton { "DELETE" };
};

// The layer over the root view with the preset card; a press outside the card closes it.
class PresetBrowserContainerView : public CardOverlayView
{
public:
    PresetBrowserContainerView (PresetService& service, juce::Rectangle<int> card, std::function<void()> onClose);
    ~PresetBrowserContainerView() override;

    PresetBrowserComponent& getContent() noexcept { return *content; }

private:
    std::unique_ptr<PresetBrowserComponent> content;
};
} // namespace grovik

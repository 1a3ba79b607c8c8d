#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// A list box that remembers the row under the mouse, for its model to paint.
class HoverableListBox : public juce::ListBox
{
public:
    explicit HoverableListBox (const juce::String& name);

    // The row at a position in the list's own coordinates, -1 when none.
    int rowAtListPosition (juce::Point<int> position) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    int hoveredRow = -1;

private:
    void updateHover (const juce::MouseEvent&);
};

// Rows of plain text: accent when selected, bright when hovered, dim otherwise.
class PresetListBoxModel : public juce::ListBoxModel
{
public:
    PresetListBoxModel (juce::StringArray items, std::function<void (const juce::String&, int)> onRowClicked);

    int getNumRows() override { return items.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::String getTooltipForRow (int row) override;

    juce::StringArray items;
    std::function<void (const juce::String&, int)> onRowClicked;
    juce::String tooltip;
    HoverableListBox* hoverSource = nullptr;
};

// Category rows: the selected one sits on a rounded fill.
class CategoryListBoxModel : public PresetListBoxModel
{
public:
    using PresetListBoxModel::PresetListBoxModel;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
};
} // namespace grovik

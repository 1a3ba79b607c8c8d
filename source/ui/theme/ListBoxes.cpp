/*
 * Finds the list row under the mouse and paints text rows by selection and hover. Mouse events
 * lead to updateHover, which stores hoveredRow and repaints just the rows whose look changes;
 * PresetListBoxModel reads that field through hoverSource when it paints. hoverSource is a raw
 * pointer, so the list must stay alive while the model can still paint with it.
 */
#include "ui/theme/ListBoxes.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

namespace grovik
{
HoverableListBox::HoverableListBox (const juce::String& name) : juce::ListBox (name, nullptr)
{
    // The row components lie on top of the list and receive the mouse first; true makes their
    // events arrive here too.
    addMouseListener (this, true);
}

int HoverableListBox::rowAtListPosition (juce::Point<int> position) const
{
    if (position.x < 0 || position.x >= getWidth() || getRowHeight() <= 0)
        return -1;
    auto* view = getViewport();
    const int scroll = view != nullptr ? view->getViewPositionY() : 0;
    const int top = view != nullptr ? view->getY() : 0;
    // With 20 pixel rows, scrolled by 30 and the viewport at 0, y = 15 gives offset 45 and row 2.
    // Negative offsets are rejected below because integer division would round -5 / 20 to row 0.
    const int offset = position.y + scroll - top;
    if (offset < 0)
        return -1;
    const int row = offset / getRowHeight();
    auto* rows = getModel();
    return rows != nullptr && row < rows->getNumRows() ? row : -1;
}

void HoverableListBox::updateHover (const juce::MouseEvent& event)
{
    // The event may come from a child, so its position is converted to list coordinates first.
    const int row = getModel() != nullptr ? rowAtListPosition (event.getEventRelativeTo (this).getPosition()) : -1;
    if (row == hoveredRow)
        return;
    const int previous = hoveredRow;
    hoveredRow = row;
    if (previous >= 0)
        repaintRow (previous);
    if (row >= 0)
        repaintRow (row);
}

void HoverableListBox::mouseMove (const juce::MouseEvent& event) { updateHover (event); }
void HoverableListBox::mouseEnter (const juce::MouseEvent& event) { updateHover (event); }

void HoverableListBox::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow >= 0)
        repaintRow (hoveredRow);
    hoveredRow = -1;
}

//==============================================================================
PresetListBoxModel::PresetListBoxModel (juce::StringArray rows, std::function<void (const juce::String&, int)> onClick)
    : items (std::move (rows)), onRowClicked (std::move (onClick))
{
}

void PresetListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const bool hovered = hoverSource != nullptr && hoverSource->hoveredRow == row;
    g.setColour (rowIsSelected ? theme::colours::accent : hovered ? theme::colours::text : theme::colours::controlText);
    g.setFont (makeRegularFont (13.5f));
    g.drawText (items[row], 0, 0, width, height, juce::Justification::centredLeft, true);
}

void PresetListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // items is public and can change, so the row is checked against its present size.
    if (onRowClicked && row >= 0 && row < items.size())
        onRowClicked (items[row], row);
}

juce::String PresetListBoxModel::getTooltipForRow (int)
{
    return tooltip;
}

void CategoryListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
    {
        g.setColour (theme::colours::hoverFill);
        // Hover is not shown here. The fill is inset by 6 pixels at the sides, and the text starts
        // another 6 further in.
        g.fillRoundedRectangle (6.0f, 2.0f, (float) width - 12.0f, (float) height - 4.0f, 4.0f);
        g.setColour (theme::colours::accent);
        g.setFont (makeSemiBoldFont (13.5f));
    }
    else
    {
        g.setColour (theme::colours::controlText);
        g.setFont (makeRegularFont (13.5f));
    }
    g.drawText (items[row], 12, 2, width - 20, height - 4, juce::Justification::centredLeft, true);
}
} // namespace grovik

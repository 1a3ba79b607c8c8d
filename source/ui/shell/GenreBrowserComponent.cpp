/*
 * Lists the genres in a card and turns a click into a change of the project. The click travels
 * from the list model to chooseGenre, which writes the genre to the selected prompt and then tells
 * its delegate. The container is that delegate, and answers by closing the card.
 */
#include "ui/shell/GenreBrowserComponent.h"

#include "model/ProjectStateService.h"
#include "model/TrackVocabulary.h"
#include "ui/theme/Palette.h"

namespace grovik
{
GenreBrowserComponent::GenreBrowserComponent (ProjectStateService& p, GenreBrowserComponentDelegate* d)
    : project (p), delegate (d)
{
    genreModel = std::make_unique<PresetListBoxModel> (makeBrowserGenreNames(),
                                                       [this] (const juce::String& genre, int row) { chooseGenre (genre, row); });
    genreModel->hoverSource = &genreList;
    genreList.setModel (genreModel.get());
    genreList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    genreList.setRowHeight (rowHeight);
    genreList.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme::colours::hoverFill);
    addAndMakeVisible (genreList);
}

GenreBrowserComponent::~GenreBrowserComponent()
{
    // Takes the model away from the list before the members are destroyed, so the list never
    // points at a deleted model.
    genreList.setModel (nullptr);
}

void GenreBrowserComponent::chooseGenre (const juce::String& genre, int row)
{
    // The id is read once, so the comparison and the write concern the same prompt.
    const int prompt = project.getSelectedPromptId();
    if (genre != project.getPromptGenre (prompt))
        project.setPromptGenre (prompt, genre);
    genreList.selectRow (row);
    // Last: the delegate may close and delete this list.
    if (delegate != nullptr)
        delegate->onDidSelectGenre (genre);
}

void GenreBrowserComponent::resized()
{
    genreList.setBounds (13, 10, std::max (0, getWidth() - 26), std::max (0, getHeight() - 20));
}

//==============================================================================
GenreBrowserContainerView::GenreBrowserContainerView (ProjectStateService& project, juce::Rectangle<int> cardBounds,
                                                      std::function<void()> close)
    : CardOverlayView (cardBounds, std::move (close))
{
    // The container passes itself as delegate while still being built; that works because the
    // browser's constructor only stores the pointer.
    content = std::make_unique<GenreBrowserComponent> (project, this);
    setContent (*content);
}

GenreBrowserContainerView::~GenreBrowserContainerView() = default;

juce::Rectangle<int> GenreBrowserContainerView::cardAbove (juce::Rectangle<int> style, int genreCount)
{
    // The card's bottom edge touches the selector's top. With 10 genres the height is 19 * 10 + 26
    // = 216, so a selector at y 300 puts the card at y 84.
    const int height = GenreBrowserComponent::rowHeight * genreCount + 26;
    return { style.getX() + 4, style.getY() - height, style.getWidth() - 8, height };
}

void GenreBrowserContainerView::onDidSelectGenre (const juce::String&)
{
    if (content != nullptr)
        close();
}
} // namespace grovik

#pragma once

#include "ui/shell/CardOverlayView.h"
#include "ui/theme/ListBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace grovik
{
class ProjectStateService;

class GenreBrowserComponentDelegate
{
public:
    virtual ~GenreBrowserComponentDelegate() = default;
    virtual void onDidSelectGenre (const juce::String& genre) = 0;
};

// The list of browser genres; a click makes the row the genre of the prompt in use (one undo
// step, none when it already is) and tells the delegate.
class GenreBrowserComponent : public juce::Component
{
public:
    static constexpr int rowHeight = 19;

    GenreBrowserComponent (ProjectStateService& project, GenreBrowserComponentDelegate* delegate);
    ~GenreBrowserComponent() override;

    void resized() override;

private:
    void chooseGenre (const juce::String& genre, int row);

    ProjectStateService& project;
    std::unique_ptr<PresetListBoxModel> genreModel;

public:
    HoverableListBox genreList { "genres" };

private:
    GenreBrowserComponentDelegate* delegate;
};

// The layer over the root view with the genre card. Choosing a genre or pressing outside the
// card closes it.
class GenreBrowserContainerView : public CardOverlayView, public GenreBrowserComponentDelegate
{
public:
    GenreBrowserContainerView (ProjectStateService& project, juce::Rectangle<int> card, std::function<void()> onClose);
    ~GenreBrowserContainerView() override;

    // The card of n genre rows above a style selector with these bounds.
    static juce::Rectangle<int> cardAbove (juce::Rectangle<int> styleSelector, int genreCount);

    void onDidSelectGenre (const juce::String& genre) override;

    GenreBrowserComponent& getContent() noexcept { return *content; }

private:
    std::unique_ptr<GenreBrowserComponent> content;
};
} // namespace grovik

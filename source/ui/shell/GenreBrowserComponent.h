#pragma once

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

// A transparent layer over the root view that draws the card holding the genre list. Choosing a
// genre or pressing outside the card closes it.
class GenreBrowserContainerView : public juce::Component, public GenreBrowserComponentDelegate
{
public:
    GenreBrowserContainerView (ProjectStateService& project, juce::Rectangle<int> card, std::function<void()> onClose);
    ~GenreBrowserContainerView() override;

    // The card of n genre rows above a style selector with these bounds.
    static juce::Rectangle<int> cardAbove (juce::Rectangle<int> styleSelector, int genreCount);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void onDidSelectGenre (const juce::String& genre) override;

    GenreBrowserComponent& getContent() noexcept { return *content; }
    std::function<void()> onClose;

private:
    void close();

    std::unique_ptr<GenreBrowserComponent> content;
    juce::Rectangle<int> card;
};
} // namespace grovik

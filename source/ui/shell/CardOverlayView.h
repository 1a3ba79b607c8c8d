#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// A transparent layer over the whole root view that draws one popup card and holds the card's
// content in it. A press outside the card closes the layer: it leaves its parent, then tells
// its owner, who keeps the object until it opens the next one.
class CardOverlayView : public juce::Component
{
public:
    CardOverlayView (juce::Rectangle<int> card, std::function<void()> onClose);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> getCard() const noexcept { return card; }
    std::function<void()> onClose;

protected:
    // Shows the content on the card. The derived view owns it and outlives this base's use of it.
    void setContent (juce::Component& content);
    void close();

private:
    juce::Rectangle<int> card;
    juce::Component* content = nullptr;
};
} // namespace grovik

/*
 * Holds one borrowed content component at a fixed card rectangle and closes on a press elsewhere.
 */
#include "ui/shell/CardOverlayView.h"

#include "ui/theme/DrawingHelpers.h"

namespace grovik
{
CardOverlayView::CardOverlayView (juce::Rectangle<int> cardBounds, std::function<void()> close)
    : onClose (std::move (close)), card (cardBounds)
{
}

void CardOverlayView::setContent (juce::Component& newContent)
{
    content = &newContent;
    addAndMakeVisible (newContent);
    newContent.setBounds (card);
}

void CardOverlayView::close()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Last, and from a copy: the owner may delete this layer in its callback.
    if (auto callback = onClose)
        callback();
}

void CardOverlayView::mouseDown (const juce::MouseEvent& event)
{
    // Event position and card are both in this layer's coordinates. A press on the content
    // normally goes to that child and does not arrive here.
    if (! card.contains (event.getPosition()))
        close();
}

void CardOverlayView::paint (juce::Graphics& g)
{
    theme::drawCard (g, card);
}

void CardOverlayView::resized()
{
    // The layer may be sized before setContent has run.
    if (content != nullptr)
        content->setBounds (card);
}
} // namespace grovik

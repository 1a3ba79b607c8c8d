/*
 * A translucent layer is painted around an owned card, which keeps its own size and is only
 * positioned here. A click outside the card detaches the view from its parent without deleting it.
 */
#include "ui/shell/SettingsContainerView.h"

#include "ui/theme/Palette.h"

namespace grovik
{
SettingsContainerView::SettingsContainerView (ProjectStateService& s, GrovikAudioProcessor& p, UserSettingsStore& u)
    : card (std::make_unique<AboutComponent> (s, p, u))
{
    addAndMakeVisible (*card);
}

SettingsContainerView::~SettingsContainerView() = default;

void SettingsContainerView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground.withAlpha ((juce::uint8) 0x99));
}

void SettingsContainerView::resized()
{
    card->setTopLeftPosition (getWidth() / 2 - card->getWidth() / 2, getHeight() / 2 - card->getHeight() / 2);
}

void SettingsContainerView::mouseDown (const juce::MouseEvent& e)
{
    // The card's bounds are in this view's coordinates, so the event is converted to them first.
    if (card->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}
} // namespace grovik

/*
 * Builds the list of samples a track may play and shows it on a card above the editor. The list
 * view fills two parallel arrays once, in its constructor: the shown texts and the option numbers
 * behind them. A chosen row goes from the list model to pickRow, which turns it into an option,
 * and on to the container, which reports it and then closes itself.
 */
#include "ui/instrument/SampleBrowserView.h"

#include "engine/FactorySampleStore.h"
#include "ui/instrument/SampleFileRules.h"
#include "ui/theme/Palette.h"

namespace grovik
{
SampleBrowserView::SampleBrowserView (const FactorySampleStore& store, int track, std::function<void (int)> pick)
    : onDidPickOption (std::move (pick)), model ({}, [this] (const juce::String&, int row) { pickRow (row); })
{
    const auto t = (size_t) juce::jlimit (0, 11, track);
    const auto& own = store.customPath[t];
    if (samplefiles::readableSampleFile (own) != juce::File())
    {
        rowTexts.add (samplefiles::displayName (own) + "  (user)");
        rowOptions.push_back (0);
    }
    // Options count from 1 while the store's array counts from 0: option 3 reads entry 2. With an
    // own file and two factory choices rowOptions is 0, 1, 2, without the file 1, 2, so a row
    // number is not an option.
    for (int n = 1; n <= store.factoryOptionCount[t]; ++n)
    {
        rowTexts.add (samplefiles::displayName (store.factoryOptions[t][n - 1]));
        rowOptions.push_back (n);
    }

    model.items = rowTexts;
    model.hoverSource = &list;
    list.setModel (&model);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme::colours::hoverFill);
    addAndMakeVisible (list);
}

SampleBrowserView::~SampleBrowserView()
{
    // The list holds a raw pointer to the model, so it lets go before the members are destroyed.
    list.setModel (nullptr);
}

void SampleBrowserView::resized()
{
    list.setBounds (13, 10, std::max (0, getWidth() - 26), std::max (0, getHeight() - 20));
}

void SampleBrowserView::pickRow (int row)
{
    if (onDidPickOption && row >= 0 && row < (int) rowOptions.size())
        onDidPickOption (rowOptions[(size_t) row]);
}

//==============================================================================
SampleBrowserContainerView::SampleBrowserContainerView (const FactorySampleStore& store, int track, juce::Rectangle<int> cardArea,
                                                        std::function<void (int)> pick, std::function<void()> dismissed)
    : browser (store, track, {}), card (cardArea), onDidPickOption (std::move (pick)), onDidDismiss (std::move (dismissed))
{
    browser.onDidPickOption = [this] (int option) {
        if (onDidPickOption)
            onDidPickOption (option);
        dismiss();
    };
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (browser);
}

void SampleBrowserContainerView::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the 1-pixel outline on whole pixels.
    const juce::Rectangle<float> box ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f, (float) std::max (0, card.getWidth() - 1),
                                      (float) std::max (0, card.getHeight() - 1));
    g.setColour (theme::colours::panelBackground);
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (box, 10.0f, 1.0f);
}

void SampleBrowserContainerView::resized()
{
    browser.setBounds (card);
}

void SampleBrowserContainerView::mouseDown (const juce::MouseEvent& e)
{
    if (! card.contains (e.getPosition()))
        dismiss();
}

void SampleBrowserContainerView::dismiss()
{
    if (onDidDismiss)
        onDidDismiss();
    // The view is still used after the callback, so an owner must not delete it inside
    // onDidDismiss itself.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}
} // namespace grovik

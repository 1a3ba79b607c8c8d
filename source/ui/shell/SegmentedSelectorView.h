#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
class SegmentedSelectorView;

class SegmentedSelectorViewDelegate
{
public:
    virtual ~SegmentedSelectorViewDelegate() = default;
    virtual void onDidSelectSegment (int value, SegmentedSelectorView* sender) = 0;
};

// Chips of the generator bar: a soft accent fill when on, a muted fill when the layer is held.
class SegmentedSelectorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
};

// Three mutually exclusive segments reporting the chosen segment's value to a delegate.
class SegmentedSelectorView : public juce::Component, public juce::SettableTooltipClient
{
public:
    SegmentedSelectorView (const juce::String& label0, const juce::String& label1, const juce::String& label2,
                           SegmentedSelectorViewDelegate* delegate, const juce::String& tooltip, std::array<int, 3> values);
    ~SegmentedSelectorView() override;

    void setSelectedValue (int value);
    void setTooltip (const juce::String& text) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::array<juce::TextButton, 3> segmentButtons;
    std::array<juce::TextButton*, 3> segments {};

private:
    void segmentClicked (int index);

    SegmentedSelectorLookAndFeel feel;
    SegmentedSelectorViewDelegate* delegate = nullptr;
    juce::String tooltip;
    std::array<int, 3> values {};
};

// Three independent layer chips ("Notes", "Locks", "FX"); at least one stays lit.
class LayerSelectorView : public juce::Component
{
public:
    LayerSelectorView();
    ~LayerSelectorView() override;

    int getSelectedLayersMask() const;
    void setSelectedLayersMask (int mask);
    void setLayerHeld (int layer, bool held);

    void resized() override;

    std::function<void (int)> onChange;
    std::array<juce::TextButton, 3> chips;

private:
    void chipClicked (int index);

    std::array<juce::String, 3> baseTooltips;
    SegmentedSelectorLookAndFeel feel;
};
} // namespace grovik

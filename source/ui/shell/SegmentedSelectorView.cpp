/*
 * Two rows of three toggle buttons are set up, laid out and painted here: a selector where one
 * segment is lit and its value goes to a delegate, and a layer row whose chips switch
 * independently and are reported as a bit mask. Both use one look-and-feel, which picks its
 * colours from the toggle state and from the "chip" and "allHeld" properties stored on the
 * buttons. Clicks go out through the delegate or onChange, while the setters change the toggles
 * silently, so a caller can mirror its own state without hearing it back.
 */
#include "ui/shell/SegmentedSelectorView.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
// Every selector can use the same id because JUCE limits a radio group to buttons with the same
// parent component.
constexpr int segmentRadioGroup = 123;

// A property that was never set reads as false, so plain segments need no setup to be treated as
// neither chips nor held.
bool property (const juce::Component& c, const char* name)
{
    return (bool) c.getProperties().getWithDefault (name, false);
}

// The half pixel on each side keeps a one-pixel outline inside the component and on whole pixels:
// 100 by 24 gives a box of 99 by 23. The lower limit stops an unsized component from yielding
// negative lengths.
juce::Rectangle<float> insetBox (const juce::Component& c)
{
    return { 0.5f, 0.5f, std::max (0.0f, (float) c.getWidth() - 1.0f), std::max (0.0f, (float) c.getHeight() - 1.0f) };
}
} // namespace

void SegmentedSelectorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    namespace colours = theme::colours;
    const auto box = insetBox (button);
    const bool held = property (button, "allHeld");
    if (button.getToggleState())
    {
        g.setColour (held ? colours::hoverFill : colours::accentSoft);
        g.fillRoundedRectangle (box, 4.0f);
        if (! held)
        {
            g.setColour (colours::accent);
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
        }
    }
    else if (property (button, "chip"))
    {
        // An unlit chip needs its own box since its row paints no background. An unlit segment
        // draws nothing, which lets the box painted by SegmentedSelectorView show through.
        g.setColour (colours::widgetBackground);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (colours::outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }
}

void SegmentedSelectorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool)
{
    namespace colours = theme::colours;
    const bool on = button.getToggleState();
    // The held state matters only for a lit button, and the mouse-over colour only for an unlit
    // one.
    g.setColour (on ? (property (button, "allHeld") ? colours::secondaryText : colours::accentStrong)
                    : (isMouseOverButton ? colours::text : colours::controlText));
    g.setFont (on ? makeSemiBoldFont (14.0f) : makeRegularFont (14.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
SegmentedSelectorView::SegmentedSelectorView (const juce::String& label0, const juce::String& label1, const juce::String& label2,
                                              SegmentedSelectorViewDelegate* d, const juce::String& tip, std::array<int, 3> v)
    : delegate (d), tooltip (tip), values (v)
{
    const juce::String labels[] = { label0, label1, label2 };
    for (int i = 0; i < 3; ++i)
    {
        auto& segment = segmentButtons[(size_t) i];
        // These pointers own nothing; they refer to the buttons in segmentButtons, which live as
        // long as the view.
        segments[(size_t) i] = &segment;
        segment.setButtonText (labels[i]);
        segment.setClickingTogglesState (true);
        // With a group id, a click on the lit segment leaves it lit but still fires onClick, so
        // the delegate can receive the same value twice in a row.
        segment.setRadioGroupId (segmentRadioGroup);
        segment.setLookAndFeel (&feel);
        segment.setTooltip (tooltip);
        segment.onClick = [this, i] { segmentClicked (i); };
        addAndMakeVisible (segment);
    }
    juce::SettableTooltipClient::setTooltip (tooltip);
}

SegmentedSelectorView::~SegmentedSelectorView()
{
    // The look-and-feel is declared after the buttons and is therefore destroyed before them, so
    // they must let go of it first.
    for (auto& segment : segmentButtons)
        segment.setLookAndFeel (nullptr);
}

void SegmentedSelectorView::segmentClicked (int index)
{
    // JUCE's radio group also "clicks" the segment it turns off; only the segment that is on
    // after the click reports, so every click reaches the delegate exactly once.
    if (! segmentButtons[(size_t) index].getToggleState())
        return;
    if (delegate != nullptr)
        delegate->onDidSelectSegment (values[(size_t) index], this);
}

void SegmentedSelectorView::setSelectedValue (int value)
{
    // A value found in none of the three slots leaves all segments off. If a value occurs twice,
    // the later segment wins, because lighting it turns the earlier one off.
    for (size_t i = 0; i < 3; ++i)
        segmentButtons[i].setToggleState (values[i] == value, juce::dontSendNotification);
}

void SegmentedSelectorView::setTooltip (const juce::String& text)
{
    juce::SettableTooltipClient::setTooltip (text);
    // The segments cover most of the view and answer for their own tooltips, so the text has to be
    // set on them as well.
    for (auto& segment : segmentButtons)
        segment.setTooltip (text);
}

void SegmentedSelectorView::paint (juce::Graphics& g)
{
    const auto box = insetBox (*this);
    g.setColour (theme::colours::widgetBackground);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
}

void SegmentedSelectorView::resized()
{
    auto area = getLocalBounds().reduced (2);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));
    // The 4 stands for two gaps of 2. A view 100 wide leaves 96 inside the margin, so the first
    // two segments get 30 each and the last takes the remaining 32, including what the division
    // dropped.
    const int w = std::max (0, (area.getWidth() - 4) / 3);
    segmentButtons[0].setBounds (area.removeFromLeft (std::min (w, area.getWidth())));
    area.removeFromLeft (std::min (2, area.getWidth()));
    segmentButtons[1].setBounds (area.removeFromLeft (std::min (w, area.getWidth())));
    area.removeFromLeft (std::min (2, area.getWidth()));
    segmentButtons[2].setBounds (area);
}

//==============================================================================
LayerSelectorView::LayerSelectorView()
{
    const char* names[] = { "Notes", "Locks", "FX" };
    const char* tips[] = { "gen.layer.notes", "gen.layer.locks", "gen.layer.fx" };
    for (int i = 0; i < 3; ++i)
    {
        auto& chip = chips[(size_t) i];
        chip.setButtonText (names[i]);
        chip.setClickingTogglesState (true);
        chip.getProperties().set ("chip", true);
        chip.setLookAndFeel (&feel);
        // The plain text is kept so that setLayerHeld can restore it later.
        baseTooltips[(size_t) i] = tooltipText (tips[i]);
        chip.setTooltip (baseTooltips[(size_t) i]);
        chip.onClick = [this, i] { chipClicked (i); };
        addAndMakeVisible (chip);
    }
}

LayerSelectorView::~LayerSelectorView()
{
    for (auto& chip : chips)
        chip.setLookAndFeel (nullptr);
}

int LayerSelectorView::getSelectedLayersMask() const
{
    // Chip i supplies bit i: Notes is 1, Locks 2 and FX 4, so Notes and FX together give 5.
    int mask = 0;
    for (size_t i = 0; i < 3; ++i)
        if (chips[i].getToggleState())
            mask |= 1 << i;
    return mask;
}

void LayerSelectorView::setSelectedLayersMask (int mask)
{
    // Bits above the third are ignored. A mask of 0 turns all chips off, as the rule that one
    // stays lit is applied to clicks only.
    for (size_t i = 0; i < 3; ++i)
        chips[i].setToggleState ((mask & (1 << i)) != 0, juce::dontSendNotification);
}

void LayerSelectorView::chipClicked (int index)
{
    // The chip has already toggled by now, so an empty mask means the click put out the last lit
    // one. With only Locks lit, clicking it gives 0, the chip is lit again and onChange receives
    // 2.
    if (getSelectedLayersMask() == 0)
        chips[(size_t) index].setToggleState (true, juce::dontSendNotification);
    if (onChange)
        onChange (getSelectedLayersMask());
}

void LayerSelectorView::setLayerHeld (int layer, bool held)
{
    if (layer < 0 || layer > 2)
        return;
    auto& chip = chips[(size_t) layer];
    if (property (chip, "allHeld") == held)
        return;
    chip.getProperties().set ("allHeld", held);
    // The text is built from the base tooltip each time, so repeated changes cannot pile up held
    // lines.
    chip.setTooltip (held ? baseTooltips[(size_t) layer] + "\n" + tooltipText ("gen.layer.held") : baseTooltips[(size_t) layer]);
    // Setting a property does not redraw the button, and the look-and-feel reads it only while
    // painting.
    chip.repaint();
}

void LayerSelectorView::resized()
{
    auto area = getLocalBounds();
    // Two gaps of 4 come off first: 310 pixels give chips of 100, 100 and 102.
    const int w = std::max (0, (getWidth() - 8) / 3);
    chips[0].setBounds (area.removeFromLeft (std::min (w, area.getWidth())));
    area.removeFromLeft (std::min (4, area.getWidth()));
    chips[1].setBounds (area.removeFromLeft (std::min (w, area.getWidth())));
    area.removeFromLeft (std::min (4, area.getWidth()));
    chips[2].setBounds (area);
}
} // namespace grovik

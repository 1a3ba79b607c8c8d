/*
 * Lays out and paints a card with five parameter knobs and an edit button. Each Knob ties its
 * slider to a processor parameter through an attachment, and paints the caption and a value text
 * made by the formatter passed to it. The strip builds the knobs with their parameter ids, reset
 * values and steps, then splits its width between the swing group and the other four. A click on
 * the button is passed on through onEditSwing.
 */
#include "ui/beats/MasterStripView.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/ParameterText.h"
#include "model/Fonts.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
// ---- Value texts ---------------------------------------------------------------------------

juce::String MasterStripView::swingValueText (double value) { return swingText ((float) value); }
juce::String MasterStripView::decibelValueText (double value) { return signedDbText ((float) value); }

// Values below 0.005 would round to zero percent, so they read "Off"; 0.005 itself already goes to
// percentText.
juce::String MasterStripView::punchValueText (double value)
{
    return value < 0.005 ? juce::String ("Off") : percentText ((float) value);
}

// ---- Knob ----------------------------------------------------------------------------------

MasterStripView::Knob::Knob (GrovikAudioProcessor& processor, const juce::String& parameterId, const juce::String& captionText,
                             const juce::String& tooltip, std::function<juce::String (double)> text, double doubleClickValue,
                             double step)
    : caption (captionText), valueText (std::move (text))
{
    slider.setLookAndFeel (&knobLook);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Sweeps 270 degrees clockwise, from lower left (225) to lower right (495, or 135 past a full
    // turn), and stops at the ends instead of wrapping.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTooltip (tooltip);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    addAndMakeVisible (slider);

    attachment = std::make_unique<GVMSliderAttachment> (processor.getParameterState(), parameterId, slider,
                                                        "MasterStrip/" + caption, step);
    // Set after the attachment exists, so this reset value stands even if attaching sets one of
    // its own.
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    // The slider repaints itself; the text from x 41 rightwards belongs to this component and
    // would otherwise show the old value.
    slider.onValueChange = [this] { repaint (41, 0, std::max (0, getWidth() - 41), getHeight()); };
}

// The attachment goes first, while the slider it refers to is still alive. The slider does not own
// knobLook, so the pointer is dropped before the members are destroyed.
MasterStripView::Knob::~Knob()
{
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}

// Caption and value meet at mid-height, one aligned down and the other up. H - H / 2 gives the
// spare pixel of an odd height to the value: 37 splits into 18 and 19.
void MasterStripView::Knob::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setFont (makeSemiBoldFont (13.5f).withExtraKerningFactor (0.04f));
    g.setColour (theme::colours::text);
    g.drawText (caption, juce::Rectangle<int> (41, 0, std::max (0, W - 41), H / 2), juce::Justification::bottomLeft, false);
    g.setFont (makeRegularFont (12.0f));
    g.setColour (theme::colours::controlText);
    g.drawText (getValueText(), juce::Rectangle<int> (41, H / 2, std::max (0, W - 41), H - H / 2), juce::Justification::topLeft,
                false);
}

// A 36 px square centred vertically, which leaves 5 px before the text column at 41.
void MasterStripView::Knob::resized() { slider.setBounds (0, (getHeight() - 36) / 2, 36, 36); }

// ---- Strip ---------------------------------------------------------------------------------

MasterStripView::MasterStripView (GrovikAudioProcessor& processor)
    : swingKnob (processor, "Swing", "Swing", tooltipText ("master.swing"), swingValueText, 0.0, 0.04),
      lowKnob (processor, "MasterLow", "Low", tooltipText ("master.low"), decibelValueText, 0.0, 0.0),
      midKnob (processor, "MasterMid", "Mid", tooltipText ("master.mid"), decibelValueText, 0.0, 0.0),
      highKnob (processor, "MasterHigh", "High", tooltipText ("master.high"), decibelValueText, 0.0, 0.0),
      punchKnob (processor, "MasterPunch", "Punch", tooltipText ("master.punch"), punchValueText, 0.75, 0.01)
{
    for (auto* knob : { &lowKnob, &midKnob, &highKnob })
        knob->slider.getProperties().set ("bipolar", true);
    for (auto* knob : { &swingKnob, &lowKnob, &midKnob, &highKnob, &punchKnob })
        addAndMakeVisible (*knob);

    editButton.setLookAndFeel (&buttonLook);
    theme::setGhostStyle (editButton);
    editButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    editButton.setWantsKeyboardFocus (false);
    editButton.setTooltip (tooltipText ("master.swingEdit"));
    // The callback is looked up at click time, so it can be assigned after construction or left
    // empty.
    editButton.onClick = [this] {
        if (onEditSwing)
            onEditSwing();
    };
    addAndMakeVisible (editButton);
}

MasterStripView::~MasterStripView() { editButton.setLookAndFeel (nullptr); }

void MasterStripView::paint (juce::Graphics& g)
{
    const int W = getWidth();
    theme::drawCard (g, getLocalBounds());
    g.setFont (makeSemiBoldFont (12.5f).withExtraKerningFactor (0.16f));
    g.setColour (theme::colours::controlText);
    g.drawText ("MASTER", juce::Rectangle<int> (12, 8, std::max (0, W - 24), 16), juce::Justification::centredLeft, false);
}

// At 640 x 100 the inner area is 616 x 60. Swing takes 116 px, split into an 82 px knob and the 34
// px button; after a 6 px gap 494 px remain, so the other four get 123 px each and 2 px stay
// unused. At width 100 swing takes all 76 px and the others shrink to zero width.
void MasterStripView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = std::max (0, W - 24), h = std::max (0, H - 40);
    const int s = std::min (w, 116);
    const int editWidth = std::min (s, 34);
    editButton.setBounds (12 + s - editWidth, 30 + (h - 18) / 2, editWidth, 18);
    swingKnob.setBounds (12, 30, s - editWidth, h);

    const int g = std::min (6, w - s);
    const int r = w - s - g;
    int x = 12 + s + g;
    int remaining = r;
    for (auto* knob : { &lowKnob, &midKnob, &highKnob, &punchKnob })
    {
        // Capping at what remains keeps the knobs inside the card's inner width.
        const int width = std::min (remaining, r / 4);
        knob->setBounds (x, 30, width, h);
        x += width;
        remaining -= width;
    }
}
} // namespace grovik

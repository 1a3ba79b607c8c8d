/*
 * Builds the panel for three send buses, each with two effect slots and a pair of cut knobs, and
 * ties the knobs to processor parameters. The type parameter alone decides which effect a slot
 * shows: the menu only writes parameters, and the slot's typeWatcher answers a type change by
 * calling refreshSlot, which renews the button, captions, value texts and tooltips. A change from
 * the host therefore takes the same path as a click. Bus and slot objects add their controls
 * directly to the panel, so the layout code places them all in panel coordinates.
 */
#include "ui/instrument/GlobalFXPanelView.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/SendEffects.h"
#include "model/Fonts.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>

namespace grovik
{
namespace
{
// The row number is the effect number, shared with menuOrder, sendEffectDefaults and
// sendEffectParamText, so moving a row would give an effect another one's name and captions. The
// columns are full name, short button text, caption of A and caption of B.
constexpr SendEffectInfo effectTable[] = {
    { "Room", "Room", "Size", "Damp" },
    { "Reverb", "Reverb", "Decay", "Tone" },
    { "Delay", "Delay", "Feedback", "Time" },
    { "Grit", "Grit", "Drive", "Tone" },
    { "Tape echo", "Tape", "Feedback", "Time" },
    { "Gated", "Gated", "Size", "Gate" },
    { "Lo-fi", "Lo-fi", "Crush", "Tone" },
    { "Resonator", "Reson", "Pitch", "Feedback" },
    { "Chorus", "Chorus", "Rate", "Depth" },
    { "Flanger", "Flanger", "Rate", "Feedback" },
    { "Reverse", "Reverse", "Feedback", "Time" },
    { "Wider", "Wider", "Width", "Tone" },
    { "Ensemble", "Ensemble", "Depth", "Tone" },
    { "Plate", "Plate", "Decay", "Tone" },
    { "Ducked reverb", "Ducked", "Decay", "Period" },
    { "Ring mod", "Ring", "Freq", "Shape" },
};
// sendEffectInfo clamps its index by numSendEffects, not by the table's size, so the two must
// agree for the lookup to stay in bounds.
static_assert (std::size (effectTable) == numSendEffects);

// The menu's order: reverbs, echoes, dirt, modulation, then the resonator; -1 is a separator.
constexpr int menuOrder[] = { 0, 13, 1, 5, 14, -1, 2, 4, 10, -1, 3, 6, 15, -1, 8, 9, 11, 12, -1, 7 };

// Takes a value in 0..1. The begin and end calls make the write a complete gesture for the host,
// as a finished knob drag would be.
void setNormalisedInGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void setKnobTooltip (ParameterSliderView& knob, const juce::String& text)
{
    knob.slider.setTooltip (text);
    knob.captionLabel.setTooltip (text);
}

juce::String busPrefix (int bus) { return "GlobalFX/Send" + juce::String (bus + 1); }
} // namespace

const SendEffectInfo& sendEffectInfo (int effect)
{
    // The clamp turns -1, the effect number of an empty slot, into row 0, so callers have to test
    // for off themselves.
    return effectTable[juce::jlimit (0, numSendEffects - 1, effect)];
}

juce::String sendEffectSlug (const juce::String& name)
{
    // The result is part of a tooltip key, so renaming an effect in the table also changes the
    // key: "Ducked reverb" becomes "ducked-reverb", "Lo-fi" becomes "lo-fi".
    const auto lower = name.toLowerCase().replace (" ", "-");
    return lower.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

juce::String sendVolumeText (double dB)
{
    if (dB <= -40.0)
        return "-inf dB";
    // Without this, -0.03 would print as "-0.0 dB"; as an exact zero it prints "+0.0 dB".
    if (std::abs (dB) < 0.05)
        dB = 0.0;
    return juce::String::formatted ("%+.1f dB", dB);
}

//==============================================================================
SendSlotControls::SendSlotControls (GlobalFXPanelView& owner, int busIndex, bool second, juce::RangedAudioParameter& type,
                                    juce::RangedAudioParameter& a, juce::RangedAudioParameter& b,
                                    juce::RangedAudioParameter& volume)
    : panel (owner),
      bus (busIndex),
      isSlot2 (second),
      typeParameter (type),
      aParameter (a),
      bParameter (b),
      aKnob (owner.processor, a, "A"),
      bKnob (owner.processor, b, "B"),
      volumeKnob (owner.processor, volume, "Volume")
{
    effectButton.onClick = [this] { panel.showEffectMenu (*this); };
    for (juce::Component* c : std::initializer_list<juce::Component*> { &effectButton, &aKnob, &bKnob, &volumeKnob })
        panel.addAndMakeVisible (c);

    auto& state = panel.processor.getParameterState();
    // Slot 1 has no slot part in its names: on bus index 1 its A knob is "GlobalFX/Send2A", that
    // of slot 2 "GlobalFX/Send2Slot2A".
    const auto prefix = busPrefix (bus) + (isSlot2 ? "Slot2" : "");
    aAttachment = std::make_unique<GVMSliderAttachment> (state, a.getParameterID(), aKnob.slider, prefix + "A");
    bAttachment = std::make_unique<GVMSliderAttachment> (state, b.getParameterID(), bKnob.slider, prefix + "B");
    volumeAttachment = std::make_unique<GVMSliderAttachment> (state, volume.getParameterID(), volumeKnob.slider, prefix + "Volume");

    volumeKnob.slider.textFromValueFunction = [] (double v) { return sendVolumeText (v); };
    // Assigning the function does not renew text the slider already holds, so it is asked to here.
    volumeKnob.slider.updateText();
    setKnobTooltip (volumeKnob, tooltipText (isSlot2 ? "send.volume2" : "send.volume1"));

    // A double-click brings A or B back to the current effect's own default, not the parameter's.
    auto resetTo = [this] (juce::RangedAudioParameter& parameter, bool isB) {
        // The effect is looked up at the moment of the double-click, so these callbacks stay right
        // when the slot changes its effect. The clamp keeps -1 (off) out of the defaults lookup.
        const auto defaults = sendEffectDefaults (juce::jlimit (0, numSendEffects - 1, currentEffect()));
        setNormalisedInGesture (parameter, isB ? defaults.b : defaults.a);
    };
    aKnob.onDoubleClick = [this, resetTo] { resetTo (aParameter, false); };
    bKnob.onDoubleClick = [this, resetTo] { resetTo (bParameter, true); };

    // Comes last because the initial update runs refreshSlot at once, which needs the finished
    // knobs. The panel has not yet stored this slot in its buses then, so refreshSlot must work
    // only on the slot it is given.
    typeWatcher = std::make_unique<juce::ParameterAttachment> (type, [this] (float) { panel.refreshSlot (*this); }, nullptr);
    typeWatcher->sendInitialUpdate();
}

SendSlotControls::~SendSlotControls()
{
    // The watcher goes first, so no type change can reach the panel while the slot is being taken
    // down. The attachments follow while their sliders still exist, whatever the order of the
    // members.
    typeWatcher.reset();
    aAttachment.reset();
    bAttachment.reset();
    volumeAttachment.reset();
}

int SendSlotControls::currentEffect() const
{
    // Slot 2 stores 0 for off and the effect number plus one otherwise: 3 means effect 2 (Delay),
    // 0 gives -1. Slot 1 stores the effect number itself. Rounding absorbs the small error of the
    // trip through 0..1.
    const float plain = typeParameter.convertFrom0to1 (typeParameter.getValue());
    return (int) std::lround (plain) - (isSlot2 ? 1 : 0);
}

//==============================================================================
SendBusControls::SendBusControls (GlobalFXPanelView& panel, int bus)
    : lowCutKnob (panel.processor, *panel.processor.getParameters().sendLowCut[(size_t) bus], "Low cut"),
      highCutKnob (panel.processor, *panel.processor.getParameters().sendHighCut[(size_t) bus], "High cut")
{
    auto& p = panel.processor.getParameters();
    const auto b = (size_t) bus;
    // The slots of a bus have separate parameter sets, and only the second one's type is shifted
    // by one to make room for off; the bool must match the set passed.
    slot1 = std::make_unique<SendSlotControls> (panel, bus, false, *p.sendEffect[b], *p.sendA[b], *p.sendB[b], *p.sendVolume[b]);
    slot2 = std::make_unique<SendSlotControls> (panel, bus, true, *p.sendSlotEffect[b], *p.sendSlotA[b], *p.sendSlotB[b],
                                                *p.sendSlotVolume[b]);

    header.setText ("SEND " + juce::String (bus + 1), juce::dontSendNotification);
    header.setFont (makeRegularFont (12.0f));
    header.setColour (juce::Label::textColourId, theme::colours::controlText);
    header.setJustificationType (juce::Justification::centred);
    cutLabel.setText ("Cut", juce::dontSendNotification);
    cutLabel.setFont (makeRegularFont (12.0f));
    cutLabel.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    cutLabel.setJustificationType (juce::Justification::centred);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &header, &cutLabel, &lowCutKnob, &highCutKnob })
        panel.addAndMakeVisible (c);

    auto& state = panel.processor.getParameterState();
    lowCutAttachment = std::make_unique<GVMSliderAttachment> (state, p.sendLowCut[b]->getParameterID(), lowCutKnob.slider,
                                                              busPrefix (bus) + "LowCut");
    highCutAttachment = std::make_unique<GVMSliderAttachment> (state, p.sendHighCut[b]->getParameterID(), highCutKnob.slider,
                                                               busPrefix (bus) + "HighCut");
    lowCutKnob.slider.textFromValueFunction = [] (double v) { return juce::String (lowCutText ((float) v)); };
    highCutKnob.slider.textFromValueFunction = [] (double v) { return juce::String (highCutText ((float) v)); };
    lowCutKnob.slider.updateText();
    highCutKnob.slider.updateText();
    setKnobTooltip (lowCutKnob, tooltipText ("send.lowCut"));
    setKnobTooltip (highCutKnob, tooltipText ("send.highCut"));
}

SendBusControls::~SendBusControls()
{
    lowCutAttachment.reset();
    highCutAttachment.reset();
    slot1.reset();
    slot2.reset();
}

//==============================================================================
GlobalFXPanelView::GlobalFXPanelView (GrovikAudioProcessor& p) : processor (p)
{
    theme::styleSectionTitle (title, "FX");
    addAndMakeVisible (title);
    // Each bus reads processor and adds its controls to this panel during construction; the
    // initialiser list has already bound processor by then.
    for (int bus = 0; bus < 3; ++bus)
        buses[(size_t) bus] = std::make_unique<SendBusControls> (*this, bus);
}

GlobalFXPanelView::~GlobalFXPanelView()
{
    // Released in the body, while the panel is still whole: the slots hold a reference to it and
    // their controls are its children.
    for (auto& bus : buses)
        bus.reset();
}

MenuModel GlobalFXPanelView::buildEffectMenu (SendSlotControls& slot)
{
    const int current = slot.currentEffect();
    juce::PopupMenu menu;
    // An item id is the effect number plus 2, because JUCE keeps 0 for a dismissed menu: off (-1)
    // is 1, Room (0) is 2.
    if (slot.isSlot2)
        menu.addItem (1, "Off", true, current == -1);
    // Only effects listed in menuOrder can be picked here, so a new table row needs an entry there
    // as well.
    for (int f : menuOrder)
    {
        if (f < 0)
            menu.addSeparator();
        else
            menu.addItem (f + 2, sendEffectInfo (f).name, true, f == current);
    }
    return makeMenuModel (std::move (menu), *this, [this, &slot] (int result) { applyEffectChoice (slot, result); });
}

void GlobalFXPanelView::applyEffectChoice (SendSlotControls& slot, int result)
{
    const int chosenEffect = result - 2;
    // Picking the effect already in use leaves A and B as the user set them.
    if (chosenEffect == slot.currentEffect())
        return;
    auto& type = slot.typeParameter;
    // Reverses the shift in currentEffect: in slot 2, Delay (2) is written as 3 and off (-1) as 0.
    // The type goes before A and B, so the slot already has the new effect's value texts when
    // those two change.
    setNormalisedInGesture (type, type.convertTo0to1 ((float) (chosenEffect + (slot.isSlot2 ? 1 : 0))));
    // Off has no defaults to load, so A and B keep their values; the next effect chosen overwrites
    // them.
    if (chosenEffect < 0)
        return;
    // A new effect starts from its own defaults.
    const auto defaults = sendEffectDefaults (chosenEffect);
    setNormalisedInGesture (slot.aParameter, defaults.a);
    setNormalisedInGesture (slot.bParameter, defaults.b);
}

void GlobalFXPanelView::showEffectMenu (SendSlotControls& slot)
{
    showMenuModel (buildEffectMenu (slot), juce::PopupMenu::Options().withTargetComponent (&slot.effectButton));
}

void GlobalFXPanelView::refreshSlot (SendSlotControls& slot)
{
    const int slotEffect = slot.currentEffect();
    const bool off = slotEffect == -1;
    const auto& info = sendEffectInfo (slotEffect);
    slot.effectButton.setButtonText (off ? juce::String ("Off") : juce::String (info.buttonText));

    const juce::String name = off ? juce::String() : juce::String (info.name);
    const auto catalogue = tooltipText (slot.isSlot2 ? "send.slot2" : "send.slot1");
    // The full name is added only where the button shows a shorter one: "Tape echo" is put above
    // the catalogue text for the button "Tape", while "Delay" gets the catalogue text alone.
    slot.effectButton.setTooltip (name.isNotEmpty() && name != slot.effectButton.getButtonText() ? name + "\n" + catalogue
                                                                                                 : catalogue);
    for (auto* knob : { &slot.aKnob, &slot.bKnob, &slot.volumeKnob })
        knob->setVisible (! off);
    // The hidden knobs keep the previous effect's captions and texts; choosing an effect runs this
    // method again and replaces them.
    if (off)
        return;

    // Captured by value below, so the text functions stay bound to this effect until the next
    // refresh.
    const int f = juce::jlimit (0, numSendEffects - 1, slotEffect);
    const auto slug = sendEffectSlug (info.name);
    slot.aKnob.captionLabel.setText (info.captionA, juce::dontSendNotification);
    slot.bKnob.captionLabel.setText (info.captionB, juce::dontSendNotification);
    slot.aKnob.slider.textFromValueFunction = [f] (double v) { return juce::String (sendEffectParamText (f, 0, (float) v)); };
    slot.bKnob.slider.textFromValueFunction = [f] (double v) { return juce::String (sendEffectParamText (f, 1, (float) v)); };
    // A value can stay the same while its wording changes with the effect, so the text is renewed
    // explicitly.
    slot.aKnob.slider.updateText();
    slot.bKnob.slider.updateText();
    setKnobTooltip (slot.aKnob, tooltipTextFor ("sendfx.", slug + ".a"));
    setKnobTooltip (slot.bKnob, tooltipTextFor ("sendfx.", slug + ".b"));
}

//==============================================================================
void GlobalFXPanelView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int th = std::min (H, 24);
    title.setBounds (8, 0, std::max (0, std::max (0, W - 8) - 4), th);

    // The area and column width are kept in members because paint draws the dividers from them.
    areaX = 4;
    areaTop = th;
    areaWidth = std::max (0, W - 8);
    areaHeight = std::max (0, H - th);
    columnWidth = areaWidth / 3;

    int x = areaX, remaining = areaWidth;
    for (int b = 0; b < 3; ++b)
    {
        // The last column takes what the division leaves: an area 302 wide gives 100, 100 and 102.
        const int w = b < 2 ? std::min (columnWidth, remaining) : remaining;
        remaining -= w;
        auto& bus = *buses[(size_t) b];
        juce::Rectangle<int> column (x, areaTop, w, areaHeight);
        x += w;

        const int iw = std::max (0, column.getWidth() - 4);
        const int hh = std::min (column.getHeight(), 16);
        bus.header.setBounds (column.getX() + 2, column.getY(), iw, hh);
        const int y2 = column.getY() + hh, h2 = column.getHeight() - hh;
        const int sw = iw / 3;
        const int w1 = std::min (iw, sw);
        const int w2 = std::min (sw, iw - w1);
        const int x1 = column.getX() + 2;
        layoutSlot (*bus.slot1, { x1, y2, w1, h2 });
        layoutSlot (*bus.slot2, { x1 + w1, y2, w2, h2 });

        // The cut strip likewise gets the rest after two thirds: in the 102 column the inner width
        // is 98, split into 32, 32 and 34.
        const juce::Rectangle<int> cut (x1 + w1 + w2, y2, iw - w1 - w2, h2);
        const int labelHeight = std::min (h2, 20);
        bus.cutLabel.setBounds (cut.getX(), cut.getY(), cut.getWidth(), labelHeight);
        const int gap = std::min (2, h2 - labelHeight);
        const int h3 = h2 - labelHeight - gap;
        // Uses the same 20 px head, 2 px gap and thirds as layoutSlot, so low cut lines up with A
        // and high cut with B; the bottom third, level with the volume knobs, stays empty.
        const int lowHeight = std::min (h3, h3 / 3);
        const int highHeight = std::min (h3 - lowHeight, h3 / 3);
        const int knobTop = cut.getY() + labelHeight + gap;
        bus.lowCutKnob.setBounds (cut.getX(), knobTop, cut.getWidth(), lowHeight);
        bus.highCutKnob.setBounds (cut.getX(), knobTop + lowHeight, cut.getWidth(), highHeight);
    }
}

void GlobalFXPanelView::layoutSlot (SendSlotControls& slot, juce::Rectangle<int> area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int buttonHeight = std::min (h, 20);
    slot.effectButton.setBounds (x + 2, y, std::max (0, w - 4), buttonHeight);
    // The gap shrinks before anything turns negative: at height 21 it is 1 and the knobs get 0.
    const int gap = std::min (2, h - buttonHeight);
    const int hk = h - buttonHeight - gap;
    const int top = y + buttonHeight + gap;
    const int aHeight = std::min (hk, hk / 3);
    const int bHeight = std::min (hk - aHeight, hk / 3);
    slot.aKnob.setBounds (x, top, w, aHeight);
    slot.bKnob.setBounds (x, top + aHeight, w, bHeight);
    // Volume takes the rounding rest, so the three knobs fill the slot: 152 gives 50, 50 and 52.
    slot.volumeKnob.setBounds (x, top + aHeight + bHeight, w, hk - aHeight - bHeight);
}

void GlobalFXPanelView::paint (juce::Graphics& g)
{
    const int H = getHeight();
    theme::drawCard (g, getLocalBounds());
    g.setColour (theme::colours::outline);

    // Below 3 px of area the column width is 0, and both dividers would fall on the left edge.
    if (columnWidth < 1)
        return;
    const int top = areaTop + 4, bottom = H - 4;
    if (bottom <= top)
        return;
    // The dividers sit on the left edges of the second and third columns: with areaX 4 and columns
    // of 100, at x 104 and 204.
    for (int k = 1; k <= 2; ++k)
        g.fillRect (areaX + k * columnWidth, top, 1, bottom - top);
}
} // namespace grovik

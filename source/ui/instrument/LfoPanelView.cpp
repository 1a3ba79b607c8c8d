/*
 * Shows eight LFO slots in two rows of four and edits their shape, rate, depth and target in the
 * processor's parameters. Rate and depth are tied to their parameters by slider attachments, while
 * the shape and clear buttons write choice parameters directly. A slot's widgets are children of
 * the panel, which places them in layoutCell. The panel's timer refreshes every slot, so changes
 * made elsewhere appear too. Assigning is only started here: the button passes its slot number to
 * onDidRequestAssign.
 */
#include "ui/instrument/LfoPanelView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/TrackVocabulary.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr const char* clearIcon =
    "<path d=\"M7 7l10 10M17 7L7 17\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\"/>";

// The begin and end calls let a host record the write as one edit. The host takes values from 0 to
// 1, so index 2 of five choices is sent as 0.5.
void setChoiceInGesture (juce::AudioParameterChoice& parameter, int index)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) index));
    parameter.endChangeGesture();
}

void styleSmallLabel (juce::Label& label)
{
    label.setFont (makeRegularFont (12.0f));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

LfoSlotControls::LfoSlotControls (LfoPanelView& panel, int slotIndex)
    : processor (panel.processor),
      slot (slotIndex),
      rateKnob (panel.processor, *panel.processor.getParameters().lfoRate[(size_t) slotIndex], "Rate"),
      depthKnob (panel.processor, *panel.processor.getParameters().lfoDepth[(size_t) slotIndex], "Depth")
{
    title.setText ("LFO " + juce::String (slot + 1), juce::dontSendNotification);
    styleSmallLabel (title);
    title.setColour (juce::Label::textColourId, theme::colours::controlText);
    styleSmallLabel (targetLabel);

    shapeButton.setTooltip (tooltipText ("lfo.shape"));
    shapeButton.onClick = [this] { cycleShape(); };
    rateKnob.slider.setTooltip (tooltipText ("lfo.rate"));
    depthKnob.slider.setTooltip (tooltipText ("lfo.depth"));
    assignButton.setTooltip (tooltipText ("lfo.assign"));
    clearButton.setIcon (clearIcon);
    clearButton.setTooltip (tooltipText ("lfo.clear"));
    clearButton.onClick = [this] { clearTarget(); };
    for (auto* b : { &shapeButton, &assignButton, &clearButton })
        b->setWantsKeyboardFocus (false);

    // The panel becomes the parent, but the widgets remain members of this object. A slot
    // therefore has to be destroyed while the panel still exists.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &title, &shapeButton, &rateKnob, &depthKnob,
                                                                         &targetLabel, &assignButton, &clearButton })
        panel.addAndMakeVisible (c);

    auto& params = processor.getParameters();
    auto& state = processor.getParameterState();
    const auto prefix = "LfoPanel/" + juce::String (slot + 1);
    rateAttachment = std::make_unique<GVMSliderAttachment> (state, params.lfoRate[(size_t) slot]->getParameterID(),
                                                            rateKnob.slider, prefix + "Rate");
    depthAttachment = std::make_unique<GVMSliderAttachment> (state, params.lfoDepth[(size_t) slot]->getParameterID(),
                                                             depthKnob.slider, prefix + "Depth");
    // Shows the depth as a whole percentage, so 0.375 reads 38%. The updateText call below is
    // needed because the text already in the box was made before this function was set.
    depthKnob.slider.textFromValueFunction = [] (double v) { return juce::String ((int) std::lround (v * 100.0)) + "%"; };
    depthKnob.slider.updateText();
    refresh();
}

LfoSlotControls::~LfoSlotControls()
{
    // The attachments refer to the sliders, so they go while both knobs still exist.
    rateAttachment.reset();
    depthAttachment.reset();
}

void LfoSlotControls::refresh()
{
    // Both name lists are built on the first call and shared by all slots, because refresh runs
    // for every slot on each timer tick.
    static const auto shapes = makeLfoShapeNames();
    static const auto tracks = makeTrackDisplayNames();
    const auto settings = processor.getParameters().lfoSlotSettings (slot);
    shapeButton.setButtonText (shapes[juce::jlimit (0, shapes.size() - 1, settings.shape)]);

    // A track outside 0 to numTracks - 1 counts as no target, which also disables the clear
    // button.
    const bool assigned = settings.track >= 0 && settings.track < numTracks;
    if (assigned)
    {
        targetLabel.setText (juce::String (tracks[(size_t) settings.track]) + " " + lfoTargetName (juce::jlimit (0, 10, settings.target)),
                             juce::dontSendNotification);
        targetLabel.setColour (juce::Label::textColourId, theme::colours::accentStrong);
    }
    else
    {
        targetLabel.setText ("No target", juce::dontSendNotification);
        targetLabel.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    }
    clearButton.setEnabled (assigned);
}

void LfoSlotControls::cycleShape()
{
    auto& shape = *processor.getParameters().lfoShape[(size_t) slot];
    // The remainder wraps the last of five shapes to the first: 4 + 1 = 5 gives 0.
    setChoiceInGesture (shape, (shape.getIndex() + 1) % 5);
    refresh();
}

// Writes only the slot's track choice; the target, shape, rate and depth keep their values.
void LfoSlotControls::clearTarget()
{
    setChoiceInGesture (*processor.getParameters().lfoTrack[(size_t) slot], 0);
    refresh();
}

//==============================================================================
LfoPanelView::LfoPanelView (GrovikAudioProcessor& p) : processor (p)
{
    theme::styleSectionTitle (title, "MOD");
    addAndMakeVisible (title);
    for (int s = 0; s < (int) slots.size(); ++s)
    {
        slots[(size_t) s] = std::make_unique<LfoSlotControls> (*this, s);
        // The slot number is captured by value because the loop variable is gone when the button
        // is clicked.
        slots[(size_t) s]->assignButton.onClick = [this, s] {
            if (onDidRequestAssign)
                onDidRequestAssign (s);
        };
    }
    startTimer (100);
}

LfoPanelView::~LfoPanelView()
{
    // The timer stops first because its callback dereferences every slot. The slots then go while
    // the panel, the parent of their widgets, is still whole.
    stopTimer();
    for (auto& s : slots)
        s.reset();
}

void LfoPanelView::timerCallback()
{
    for (auto& s : slots)
        s->refresh();
}

void LfoPanelView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = std::max (W - 8, 0);
    const int th = std::min (H, 24);
    title.setBounds (8, 0, std::max (w - 4, 0), th);

    gridX = 4;
    gridTop = th;
    gridWidth = w;
    gridHeight = std::max (0, H - th - 4);
    columnWidth = w / 4;
    rowHeight = gridHeight / 2;
    for (int s = 0; s < 8; ++s)
    {
        const int row = s / 4, column = s % 4;
        const int x = gridX + column * columnWidth;
        const int y = gridTop + row * rowHeight;
        // The last column takes what the division left over: a grid 403 wide gives columns of 100,
        // 100, 100 and 103. The lower row does the same with an odd height.
        const int cw = column < 3 ? columnWidth : gridWidth - 3 * columnWidth;
        const int ch = row == 0 ? rowHeight : gridHeight - rowHeight;
        layoutCell (*slots[(size_t) s], { x, y, cw, ch });
    }
}

void LfoPanelView::layoutCell (LfoSlotControls& slot, juce::Rectangle<int> cell)
{
    const int x = cell.getX(), y = cell.getY();
    const int iw = std::max (cell.getWidth() - 6, 0);
    const int ih = std::max (cell.getHeight() - 6, 0);
    int used = 0;
    // Hands out height from the cell's budget and gives less, down to 0, once it is spent. The
    // order of the calls is thus the order of priority: title, shape button, gap, bottom buttons,
    // target label, and the knobs get the rest. With ih = 150 the calls use 16 + 22 + 2 + 22 + 16
    // = 78, which leaves knobs 72 high.
    auto take = [&used, ih] (int wanted) {
        const int h = std::max (0, std::min (wanted, ih - used));
        used += h;
        return h;
    };

    const int titleHeight = take (16);
    slot.title.setBounds (x + 3, y, iw, titleHeight);
    // Stored before the next take, which moves used past the shape button.
    const int shapeTop = y + used;
    slot.shapeButton.setBounds (x + 7, shapeTop, std::max (iw - 8, 0), take (22));
    // The result is dropped on purpose: the call only reserves a gap of 2 above the knobs.
    take (2);
    const int knobTop = y + used;

    const int bh = take (22);
    // The buttons are placed up from the cell's bottom and the label on top of them, so extra
    // height goes to the knobs.
    const int bottomTop = y + ih - bh;
    const int clearSize = std::min (iw, 22);
    slot.clearButton.setBounds (x + 3 + iw - clearSize, bottomTop, clearSize, std::min (clearSize, bh));
    slot.assignButton.setBounds (x + 3, bottomTop, std::max (0, iw - clearSize - 2), bh);

    const int th = take (16);
    const int labelTop = bottomTop - th;
    slot.targetLabel.setBounds (x + 3, labelTop, iw, th);

    const int knobHeight = std::max (0, labelTop - knobTop);
    slot.rateKnob.setBounds (x + 3, knobTop, iw / 2, knobHeight);
    // With an odd width the depth knob gets the spare pixel, so the pair fills the cell exactly.
    slot.depthKnob.setBounds (x + 3 + iw / 2, knobTop, iw - iw / 2, knobHeight);
}

void LfoPanelView::paint (juce::Graphics& g)
{
    theme::drawCard (g, getLocalBounds());
    g.setColour (theme::colours::outline);

    // The width is 0 when the panel is too narrow for four columns; no dividers are drawn then.
    if (columnWidth <= 0)
        return;
    for (int row = 0; row < 2; ++row)
    {
        const int top = gridTop + row * rowHeight;
        const int bottom = row == 0 ? gridTop + rowHeight : gridTop + gridHeight;
        // Three dividers separate four columns. Each starts 4 below the row's top and ends 8 above
        // its bottom, so a row 100 high gets a line of 88, and a row of 12 or less gets none.
        for (int k = 1; k <= 3; ++k)
            if (bottom - 8 > top + 4)
                g.fillRect (gridX + k * columnWidth, top + 4, 1, bottom - 8 - (top + 4));
    }
    if (gridWidth > 8)
        g.fillRect (gridX + 4, gridTop + rowHeight - 3, gridWidth - 8, 1);
}
} // namespace grovik

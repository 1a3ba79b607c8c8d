/*
 * Shows the effect of one FX row and lets the user edit its four presets. ProjectStateService owns
 * the values: refresh reads the rack, updateParamControl picks a knob or a strip for each
 * parameter from its spec, and layoutParamControls arranges what is in use. Strip clicks are
 * stored at once, while a knob drag is collected in `stroke` and stored when it ends. A change of
 * the rack comes back through onDidChangeFx and leads to another refresh.
 */
#include "ui/instrument/FXPresetEditorView.h"

#include "model/Fonts.h"
#include "ui/common/FxRowEffectMenu.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>
#include <utility>

namespace grovik
{
// A note length is a base times a feel, counted in steps where 1/16 is 1. An 1/8 triplet is 2 *
// 2/3 = 1.33 steps, a dotted 1/4 is 4 * 1.5 = 6. The labels follow the order of the base lengths.
const std::array<float, 6> divisionBaseSteps { 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };
const std::array<const char*, 6> divisionBaseLabels { "1/128", "1/64", "1/32", "1/16", "1/8", "1/4" };
// In the order of the Feel strip's options: Straight, Triplet, Dotted.
const std::array<float, 3> feelFactors { 1.0f, 2.0f / 3.0f, 1.5f };

namespace
{
// Nearest integer, halves to even.
int roundEven (double x) { return (int) std::nearbyint (x); }

// The index of the choice equal to the snapped value; `fallback` when none is.
int choiceIndexOf (const FxParamSpec& def, float value, bool last, int fallback)
{
    // The comparison below is an exact float test, so the value is snapped first; one that still
    // equals no choice gives `fallback`.
    const float snapped = snapFxParamValue (def, value);
    int found = fallback;
    for (int c = 0; c < def.numChoices; ++c)
        if (def.choiceValues[(size_t) c] == snapped)
        {
            found = c;
            // `last` decides between equal choices: with the values 1, 2, 2 and a snapped 2 the
            // result is index 1, or 2 when `last` is set.
            if (! last)
                break;
        }
    return found;
}

// An effect number outside the table gives an empty name, which paint and getEffectNameBounds can
// measure and draw like any other.
juce::String effectName (int fxType) { return fxType >= 0 && fxType < numFxTypes ? fxTypeName (fxType) : juce::String(); }
} // namespace

juce::String formatFxParamValue (int fxType, int param, float x)
{
    // The spec's unit picks the format. A unit not tested below ends at the last line as a
    // percentage, so 0.25 reads "25%".
    const auto& unit = getFxParamSpec (fxType, param).unit;
    if (unit == "st")
        return juce::String (x > 0.0f ? "+" : "") + juce::String (roundEven (x)) + " st";
    if (unit == "steps")
    {
        const int n = roundEven (x);
        return juce::String (n) + (n == 1 ? " step" : " steps");
    }
    if (unit == "bits")
        return juce::String (roundEven (x)) + " bit";
    if (unit == "hz")
    {
        // The parameter is a 0..1 position on a logarithmic scale over three decades: 0 is 20 Hz,
        // 0.5 is about 632 Hz and 1 is 20 kHz.
        const double f = 20.0 * std::pow (1000.0, (double) juce::jlimit (0.0f, 1.0f, x));
        if (f >= 1000.0)
            return juce::String (f / 1000.0, 1) + " kHz";
        return juce::String (roundEven (f)) + " Hz";
    }
    if (unit == "db")
    {
        // From -40 dB downwards the text is "-inf" and no number.
        if (x <= -40.0f)
            return "-inf";
        return juce::String (x > 0.0f ? "+" : "") + juce::String ((double) x, 1) + " dB";
    }
    return juce::String (roundEven ((double) x * 100.0)) + "%";
}

//==============================================================================
FXPresetEditorView::FXPresetEditorView (ProjectStateService& service)
    : projectState (service),
      padPrevious ("fxPadPrevious", theme::icons::chevronLeft),
      padNext ("fxPadNext", theme::icons::chevronRight)
{
    // 1. Registrations.
    projectState.addListener (this);
    projectState.addTemporaryStateListener (this);

    // 2. Pad arrows.
    padPrevious.setTooltip (tooltipText ("fxed.padPrev"));
    padNext.setTooltip (tooltipText ("fxed.padNext"));
    // The arrows only ask the owner for another pad. Adding 15 steps back by one within 16, so
    // slot 0 goes to 15. The label follows when the selected slot changes in the project.
    padPrevious.onClick = [this] {
        if (onDidRequestPad)
            onDidRequestPad ((projectState.getSelectedBeatSlot() + 15) % 16);
    };
    padNext.onClick = [this] {
        if (onDidRequestPad)
            onDidRequestPad ((projectState.getSelectedBeatSlot() + 1) % 16);
    };
    addAndMakeVisible (padPrevious);
    addAndMakeVisible (padNext);

    // 3. The row's on switch.
    rowSwitch.setTooltip (tooltipText ("fxed.on"));
    rowSwitch.onClick = [this] {
        // The state to flip is read from the project at the click, not from the button, whose look
        // is set by refresh.
        const auto rack = projectState.getFxRack();
        const int row = juce::jlimit (0, numFxRows - 1, selectedRow);
        projectState.setFxRowEnabled (row, ! rack.rowOn[(size_t) row]);
    };
    addAndMakeVisible (rowSwitch);

    // 4. Preset buttons A..D.
    for (int i = 0; i < numFxPresets; ++i)
    {
        auto& button = presetButtons[(size_t) i];
        button.setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        button.setTooltip (tooltipText ("fxed.preset"));
        button.fillColour = theme::colours::fxAccents[(size_t) i];
        button.hasFillColour = true;
        // Choosing a preset changes what the panel shows and writes nothing to the project, so
        // refresh has to be called by hand here.
        button.onClick = [this, i] {
            selectedRow = juce::jlimit (0, numFxRows - 1, selectedRow);
            selectedPreset = juce::jlimit (0, numFxPresets - 1, i);
            refresh();
            if (onDidSelectPreset)
                onDidSelectPreset (selectedRow, i);
        };
        addAndMakeVisible (button);
    }

    // 5. Knobs, 6. choice strips, 7. the Feel strip: hidden until an effect needs them.
    for (int k = 0; k < numFxParams; ++k)
    {
        auto& knob = knobs[(size_t) k];
        // Start and end frame a stroke. A value change between them is held back, one outside them
        // is stored at once; see knobEdited.
        knob.slider.onDragStart = [this, k] { beginKnobStroke (k); };
        knob.slider.onValueChange = [this, k] { knobEdited (k); };
        knob.slider.onDragEnd = [this, k] { endKnobStroke (k); };
        knob.slider.setTooltip (tooltipText (k == numFxParams - 1 ? "fxed.level" : "fxed.knob"));
        addChildComponent (knob);
    }
    for (int k = 0; k < numFxParams; ++k)
    {
        auto& strip = choiceStrips[(size_t) k];
        strip.setTooltip (tooltipText ("fxed.choice"));
        strip.onChange = [this, k] (int index) {
            // The spec is looked up at the click because the strip is reused for whatever effect
            // the row holds by then.
            const auto& def = getFxParamSpec (fxType, k);
            const int c = juce::jlimit (0, std::max (0, def.numChoices - 1), index);
            projectState.setFxPresetParam (fxType, selectedPreset, k, def.choiceValues[(size_t) c], true);
        };
        addChildComponent (strip);
    }
    feelStrip.setOptions ({ "Straight", "Triplet", "Dotted" });
    // The index passed in is ignored: applyDivisionFeel reads the strip's selectedIndex, which
    // must already hold the new choice.
    feelStrip.onChange = [this] (int) { applyDivisionFeel(); };
    feelStrip.setTooltip (tooltipText ("fxed.feel"));
    addChildComponent (feelStrip);

    // 8. RESET.
    resetButton.setTooltip (tooltipText ("fxed.reset"));
    resetButton.onClick = [this] { resetPreset(); };
    addAndMakeVisible (resetButton);

    for (auto* b : std::initializer_list<juce::Button*> { &padPrevious, &padNext, &rowSwitch, &resetButton })
        b->setWantsKeyboardFocus (false);
    for (auto& b : presetButtons)
        b.setWantsKeyboardFocus (false);

    // 9. Row A of row 0.
    selectedRow = 0;
    selectedPreset = 0;
    // The first refresh also lays out the controls, since rowLabels is still empty.
    refresh();
}

FXPresetEditorView::~FXPresetEditorView()
{
    // Unregistering comes first, so no notification reaches the panel while it is being taken
    // down.
    projectState.removeListener (this);
    projectState.removeTemporaryStateListener (this);
    // A slider deleted while it is dragged ends its drag from its destructor: a gesture still
    // running now is dropped and must not call back into a panel being destroyed.
    for (auto& knob : knobs)
        knob.slider.onDragStart = knob.slider.onValueChange = knob.slider.onDragEnd = nullptr;
}

void FXPresetEditorView::onDidChangeFx (int slot)
{
    // Lane edits of a pad come with the pad; only a change of the rack itself matters here.
    if (slot < 0)
        refresh();
}

void FXPresetEditorView::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Only the pad label depends on the selected slot here, and paint reads the slot itself, so
    // repainting that area is enough.
    if (property.toString() == "SelectedGeneratedBeatSlotID")
        repaint (padLabelArea);
}

//==============================================================================
void FXPresetEditorView::refresh()
{
    const auto rack = projectState.getFxRack();
    const int row = juce::jlimit (0, numFxRows - 1, selectedRow);
    // The old effect is kept to decide at the end whether the controls need a new layout.
    const int previousType = fxType;
    fxType = rack.rowFx[(size_t) row];
    // The parameter a held knob draws on is no longer the one it shows: its stroke ends here with
    // what was drawn until now (the release stores it there), and the rest of the drag, in
    // another parameter's range, draws nothing.
    if (stroke.active && (stroke.fxType != fxType || stroke.preset != juce::jlimit (0, numFxPresets - 1, selectedPreset)))
        stroke.cut = true;

    const bool on = rack.rowOn[(size_t) row];
    rowSwitch.setToggleState (on, juce::dontSendNotification);
    rowSwitch.setButtonText (on ? "ON" : "OFF");
    for (int i = 0; i < numFxPresets; ++i)
        presetButtons[(size_t) i].setToggleState (i == selectedPreset, juce::dontSendNotification);

    // Hidden up front, because updateParamControl shows it again only when it meets a division
    // parameter.
    feelStrip.setVisible (false);
    for (int p = 0; p < numFxParams; ++p)
        updateParamControl (p);

    // Another preset of the same effect needs the same controls in the same places. An effect
    // without strips leaves rowLabels empty and is therefore laid out at each refresh.
    if (fxType != previousType || rowLabels.empty())
        layoutParamControls();
    repaint();
}

void FXPresetEditorView::updateParamControl (int p)
{
    // A parameter takes one of four forms: no name, no control; a division, a knob plus the shared
    // Feel strip; no choices, a plain knob; otherwise a choice strip.
    const auto& def = getFxParamSpec (fxType, p);
    const int preset = juce::jlimit (0, numFxPresets - 1, selectedPreset);
    const auto colour = theme::colours::fxAccents[(size_t) preset];
    // Limited for indexing, so an effect number outside the table still reads inside the preset
    // array.
    const int type = juce::jlimit (0, numFxTypes - 1, fxType);
    const float current = projectState.getFxRack().presets[(size_t) type][(size_t) preset][(size_t) p];
    // Built once; it supplies the value a double-click on a knob returns to.
    static const auto defaults = makeDefaultFxRack();
    const float defaultValue = defaults.presets[(size_t) type][(size_t) preset][(size_t) p];

    auto& knob = knobs[(size_t) p];
    auto& strip = choiceStrips[(size_t) p];
    // A knob being drawn keeps the drawn value until its gesture ends.
    const bool drawing = stroke.active && ! stroke.cut && stroke.param == p && stroke.fxType == fxType && stroke.preset == preset;
    // Both are hidden before the form is chosen, so a control left from the previous effect cannot
    // stay on screen.
    knob.setVisible (false);
    strip.setVisible (false);
    if (def.name.isEmpty())
        return;

    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    if (isDivision (def))
    {
        // The choices run base by base with three feels each. Index 13 gives 13 / 3 = 4, the 1/8
        // position, and 13 % 3 = 1, Triplet, shown as "1/8T".
        const int c = choiceIndexOf (def, current, false, 0);
        knob.setLabel (def.name, false);
        knob.slider.getProperties().set ("bipolar", false);
        // The range must be set before the value: a JUCE slider limits a value to the range it
        // has, which may still be that of another effect.
        knob.slider.setRange (0.0, 5.0, 1.0);
        if (! drawing)
            knob.slider.setValue (c / 3, juce::dontSendNotification);
        knob.slider.setDoubleClickReturnValue (true, (double) (choiceIndexOf (def, defaultValue, false, 0) / 3));
        // The text function reads feelIndex when it is called, so after a change of feel a repaint
        // is enough to renew the suffix.
        knob.slider.textFromValueFunction = [this] (double v) {
            const char* suffix = feelIndex == 1 ? "T" : feelIndex == 2 ? "D" : "";
            return juce::String (divisionBaseLabels[(size_t) juce::jlimit (0, 5, roundEven (v))]) + suffix;
        };
        feelIndex = c % 3;
        if (feelStrip.selectedIndex != feelIndex || feelStrip.accentColour != colour)
        {
            feelStrip.selectedIndex = feelIndex;
            feelStrip.accentColour = colour;
            feelStrip.repaint();
        }
        feelStrip.setVisible (true);
        knob.setVisible (true);
    }
    else if (def.numChoices < 1)
    {
        knob.setLabel (def.name, p == numFxParams - 1);
        knob.slider.getProperties().set ("bipolar", def.unit == "st");
        // Units shown as whole numbers move in steps of 1 and decibels in halves; 0.01 is one
        // percent in the percentage format.
        const double interval = def.unit == "st" || def.unit == "steps" || def.unit == "bits" ? 1.0
                                : def.unit == "db"                                              ? 0.5
                                                                                                 : 0.01;
        knob.slider.setRange (def.minimum, def.maximum, interval);
        if (! drawing)
            knob.slider.setValue (current, juce::dontSendNotification);
        knob.slider.setDoubleClickReturnValue (true, defaultValue);
        knob.slider.textFromValueFunction = [this, p] (double v) { return formatFxParamValue (fxType, p, (float) v); };
        knob.setVisible (true);
    }
    else
    {
        juce::StringArray labels;
        for (int c = 0; c < def.numChoices; ++c)
            labels.add (def.choiceLabels[(size_t) c]);
        strip.setOptions (labels);
        // Of equal choices the last one is marked here, whereas the division branch takes the
        // first.
        const int selected = choiceIndexOf (def, current, true, 0);
        if (strip.selectedIndex != selected || strip.accentColour != colour)
        {
            strip.selectedIndex = selected;
            strip.accentColour = colour;
            strip.repaint();
        }
        strip.setVisible (true);
    }
    knob.repaint();
}

float FXPresetEditorView::knobValue (int p) const
{
    // A plain knob holds the parameter itself. A division knob holds a position, combined with the
    // Feel strip: position 3 with Dotted is 1 * 1.5 = 1.5 steps.
    const auto& slider = knobs[(size_t) p].slider;
    if (! isDivision (getFxParamSpec (fxType, p)))
        return (float) slider.getValue();
    const int position = roundEven (slider.getValue());
    return divisionBaseSteps[(size_t) juce::jlimit (0, 5, position)]
           * feelFactors[(size_t) juce::jlimit (0, 2, feelStrip.selectedIndex)];
}

void FXPresetEditorView::beginKnobStroke (int k)
{
    // Effect, preset and parameter are noted at the press, so the end of the drag stores to them
    // even if the row shows something else by then.
    stroke = { true, false, false, fxType, juce::jlimit (0, numFxPresets - 1, selectedPreset), k, 0.0f };
}

void FXPresetEditorView::knobEdited (int k)
{
    knobs[(size_t) k].repaint();
    if (stroke.active && stroke.param == k)
    {
        // The rest of a cut stroke's drag moves nothing: the knob keeps showing the project.
        if (stroke.cut)
        {
            // With the stroke cut, updateParamControl sets the stored value again, without
            // notification, so this handler is not entered a second time.
            updateParamControl (k);
            return;
        }
        // Drawn, not stored: the gesture's end stores its last value as one step.
        if (isDivision (getFxParamSpec (fxType, k)))
            feelIndex = juce::jlimit (0, 2, feelStrip.selectedIndex);
        // The latest value replaces the one before, and `changed` tells the end of the drag that
        // there is something to store.
        stroke.value = knobValue (k);
        stroke.changed = true;
        return;
    }
    if (isDivision (getFxParamSpec (fxType, k)))
    {
        // A change outside a drag is stored at once. For a division this goes through
        // applyDivisionFeel, which joins base and feel.
        applyDivisionFeel();
        return;
    }
    projectState.setFxPresetParam (fxType, selectedPreset, k, knobValue (k), true);
}

void FXPresetEditorView::endKnobStroke (int k)
{
    // An end without a matching start is ignored, for instance that of a knob other than the one
    // being drawn.
    if (! stroke.active || stroke.param != k)
        return;
    // The stroke is cleared before the value is stored, so a refresh during the store no longer
    // takes the knob for one being drawn. A press that moved nothing stores nothing.
    const auto done = std::exchange (stroke, {});
    if (done.changed)
        projectState.setFxPresetParam (done.fxType, done.preset, done.param, done.value, true);
    // The knob shows the project again (a refresh skipped while it was drawn).
    refresh();
}

void FXPresetEditorView::applyDivisionFeel()
{
    // Gives the division parameters the feel now selected while their base stays: from Straight to
    // Triplet, 1/8 goes from 2 to 1.33 steps. The last parameter, the level, is left out.
    for (int p = 0; p < numFxParams - 1; ++p)
    {
        if (! isDivision (getFxParamSpec (fxType, p)))
            continue;
        feelIndex = juce::jlimit (0, 2, feelStrip.selectedIndex);
        knobs[(size_t) p].repaint();
        projectState.setFxPresetParam (fxType, selectedPreset, p, knobValue (p), true);
    }
}

void FXPresetEditorView::resetPreset()
{
    // The effect number indexes the defaults directly below, so one outside the table ends here.
    if (fxType < 0 || fxType >= numFxTypes)
        return;
    const auto defaults = makeDefaultFxRack();
    const int preset = juce::jlimit (0, numFxPresets - 1, selectedPreset);
    bool first = true;
    for (int p = 0; p < numFxParams; ++p)
    {
        if (getFxParamSpec (fxType, p).name.isEmpty())
            continue;
        // The last argument is true for the first parameter written and false for the others.
        // `first` changes only after a write, so an unnamed parameter that is skipped does not use
        // it up.
        projectState.setFxPresetParam (fxType, preset, p, defaults.presets[(size_t) fxType][(size_t) preset][(size_t) p], first);
        first = false;
    }
}

//==============================================================================
juce::Rectangle<int> FXPresetEditorView::getEffectNameBounds() const
{
    // Measured in the font paint uses for the name. The extra 20 pixels take in the arrow: 6 of
    // gap, 9 of arrow and 5 to spare. The tooltip, the cursor and the click all test this same
    // area.
    const float width = makeSemiBoldFont (18.0f).getStringWidthFloat (effectName (fxType));
    return { effectNameArea.getX(), effectNameArea.getY(), (int) std::lround (width) + 20, effectNameArea.getHeight() };
}

juce::String FXPresetEditorView::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    return getEffectNameBounds().contains (mouse) ? tooltipText ("fxed.effect") : juce::String();
}

void FXPresetEditorView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (getEffectNameBounds().contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                                      : juce::MouseCursor::NormalCursor);
}

void FXPresetEditorView::mouseDown (const juce::MouseEvent& e)
{
    if (getEffectNameBounds().contains (e.getPosition()))
        showFxRowEffectMenu (projectState, juce::jlimit (0, numFxRows - 1, selectedRow), *this, effectNameArea);
}

//==============================================================================
void FXPresetEditorView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int iw = std::max (0, W - 32);
    const int innerBottom = 12 + std::max (0, H - 24);
    int y = 12;
    // Hands out height from the top and never more than is left, so in a low panel the later parts
    // shrink to nothing. At a height of 200 the control row starts at 46, the line lies at 79 and
    // the content runs from 86 to 188.
    auto takeHeight = [&y, innerBottom] (int wanted) {
        const int h = std::max (0, std::min (wanted, innerBottom - y));
        y += h;
        return h;
    };

    // Header: arrows around the pad label, the title on the right.
    const int headerTop = y;
    const int headerHeight = takeHeight (24);
    int x = 16;
    const int right = 16 + iw;
    auto takeWidth = [&x, right] (int wanted) {
        const int w = std::max (0, std::min (wanted, right - x));
        x += w;
        return w;
    };
    // Each piece's left edge is read before its width is taken: inside one call's arguments the
    // order is unspecified, and the compiler took the width first, which put both arrows a step
    // to the right and the left one against the label.
    auto place = [&takeWidth, &x] (int wanted) {
        const int left = x;
        const int width = takeWidth (wanted);
        return juce::Rectangle<int> (left, 0, width, 0);
    };
    const auto previousSlot = place (24);
    const auto labelSlot = place (64);
    const auto nextSlot = place (24);
    padPrevious.setBounds (previousSlot.getX(), headerTop, previousSlot.getWidth(), headerHeight);
    padLabelArea = { labelSlot.getX(), headerTop, labelSlot.getWidth(), headerHeight };
    padNext.setBounds (nextSlot.getX(), headerTop, nextSlot.getWidth(), headerHeight);
    titleArea = { x, headerTop, std::max (0, right - x), headerHeight };

    takeHeight (10);

    // Control row, from its right edge: ON, RESET, the preset buttons; the effect name on the left.
    const int y2 = y;
    const int rowHeight = takeHeight (24);
    // Taken from the right edge towards the left margin of 16. At a width of 400 the switch starts
    // at 340, RESET at 276 and the preset buttons at 130; the effect name gets what is left.
    int r = right;
    auto takeFromRight = [&r] (int wanted) {
        const int w = std::max (0, std::min (wanted, r - 16));
        r -= w;
        return juce::Rectangle<int> (r, 0, w, 0);
    };
    // Centres a control in its slot and cuts it down when the slot or the row is smaller.
    auto centred = [y2, rowHeight] (juce::Rectangle<int> slot, int w, int h) {
        const int cw = std::min (w, slot.getWidth()), ch = std::min (h, rowHeight);
        return juce::Rectangle<int> (slot.getX() + (slot.getWidth() - cw) / 2, y2 + (rowHeight - ch) / 2, cw, ch);
    };
    rowSwitch.setBounds (centred (takeFromRight (44), 44, 22));
    takeFromRight (8);
    resetButton.setBounds (centred (takeFromRight (56), 56, 22));
    takeFromRight (16);
    const int x4 = takeFromRight (130).getX();
    // Four buttons of 28 with three gaps of 6 fill the 130 pixels reserved above, hence the step
    // of 34.
    for (int i = 0; i < numFxPresets; ++i)
        presetButtons[(size_t) i].setBounds (x4 + 34 * i, y2 + 1, std::min (28, std::max (0, right - (x4 + 34 * i))),
                                             std::min (22, std::max (0, rowHeight - 1)));
    effectNameArea = { 16, y2, std::max (0, r - 16), rowHeight };

    takeHeight (9);
    // The line has no height once the space is used up, so nothing is drawn below the inner edge.
    rowSeparator = { 16, y, iw, y < innerBottom ? 1 : 0 };
    takeHeight (1);
    takeHeight (6);
    contentArea = { 16, y, iw, std::max (0, innerBottom - y) };

    layoutParamControls();
}

void FXPresetEditorView::layoutParamControls()
{
    // Sorts the parameters into a row of strips and a row of knobs. The level, the last parameter,
    // stays out of the loop because it has a fixed place at the right.
    rowLabels.clear();
    std::vector<juce::Component*> strips, knobList;
    std::vector<juce::String> stripCaptions;
    for (int p = 0; p < numFxParams - 1; ++p)
    {
        const auto& def = getFxParamSpec (fxType, p);
        if (def.name.isEmpty())
            continue;
        if (isDivision (def))
        {
            // Feel goes to the front, so it stands left of the choice strips. Captions are
            // inserted at the same position, because both lists are read with one index below.
            strips.insert (strips.begin(), &feelStrip);
            stripCaptions.insert (stripCaptions.begin(), "Feel");
            knobList.push_back (&knobs[(size_t) p]);
        }
        else if (def.numChoices < 1)
            knobList.push_back (&knobs[(size_t) p]);
        else
        {
            strips.push_back (&choiceStrips[(size_t) p]);
            stripCaptions.push_back (def.name);
        }
    }

    // 122 is the strip row of 44, a gap of 8 and the knob row of 70; without strips the knob row
    // stands alone. The block is centred in height: 70 in a content area of 102 leaves 16 above.
    const int blockHeight = std::min (strips.empty() ? 70 : 122, contentArea.getHeight());
    int y = contentArea.getY() + (contentArea.getHeight() - blockHeight) / 2;
    const int blockBottom = y + blockHeight;
    const int left = contentArea.getX(), right = contentArea.getRight();

    if (! strips.empty())
    {
        // The caption takes its 14 pixels first, then the gap its 4; the strip gets the rest, 26
        // at full height.
        const int band = std::min (44, blockHeight);
        const int captionHeight = std::min (14, band);
        const int gap = std::min (4, band - captionHeight);
        const int stripHeight = band - captionHeight - gap;
        int x = left;
        for (size_t i = 0; i < strips.size(); ++i)
        {
            // The cast relies on the list holding nothing but feelStrip and entries of
            // choiceStrips.
            auto* strip = static_cast<FXSegmentedControl*> (strips[i]);
            const int w = std::max (0, std::min (right - x, strip->getPreferredWidth()));
            strip->setBounds (x, y + captionHeight + gap, w, stripHeight);
            rowLabels.push_back ({ stripCaptions[i], { x, y, w, captionHeight } });
            x += w;
            x += std::max (0, std::min (14, right - x));
        }
        y += band;
        y += std::max (0, std::min (8, blockBottom - y));
    }

    const int knobRowHeight = std::max (0, std::min (70, blockBottom - y));
    int r = right;
    // The level knob takes the right end, then a gap and the dividing line. With content from 16
    // to 384 it starts at 322, the line lies at 315 and the other knobs share 16 to 309.
    const int levelWidth = std::min (62, std::max (0, r - left));
    r -= levelWidth;
    knobs[numFxParams - 1].setBounds (r, y, levelWidth, knobRowHeight);
    r -= std::max (0, std::min (6, r - left));
    levelSeparator = { r - 1, y + 6, r - 1 >= left ? 1 : 0, std::max (0, knobRowHeight - 12) };
    r -= std::max (0, std::min (7, r - left));

    const int w = std::max (0, r - left);
    if (! knobList.empty())
    {
        // The width is divided evenly and each knob is centred in its share. Two knobs in 293
        // pixels give a step of 146.5, so they start at 16 + 73 - 31 = 58 and 16 + 220 - 31 = 205.
        const double step = (double) w / (double) knobList.size();
        for (size_t j = 0; j < knobList.size(); ++j)
            knobList[j]->setBounds (left + (int) std::lround (((double) j + 0.5) * step) - 31, y, 62, knobRowHeight);
    }
    // Captions and dividing line are drawn by paint and not by child components, so moving the
    // controls alone would leave the old ones on screen.
    repaint();
}

void FXPresetEditorView::paint (juce::Graphics& g)
{
    theme::drawCard (g, getLocalBounds());

    g.setColour (theme::colours::text);
    g.setFont (makeSemiBoldFont (14.0f));
    // Slots count from 0 and the label from 1.
    g.drawText ("PAD " + juce::String (projectState.getSelectedBeatSlot() + 1), padLabelArea, juce::Justification::centred, false);

    g.setColour (theme::colours::controlText);
    g.setFont (makeRegularFont (12.0f).withExtraKerningFactor (0.1f));
    g.drawText ("FX PRESETS", titleArea, juce::Justification::centredRight, false);

    const auto name = effectName (fxType);
    const auto nameFont = makeSemiBoldFont (18.0f);
    g.setColour (theme::colours::text);
    g.setFont (nameFont);
    g.drawText (name, effectNameArea, juce::Justification::centredLeft, false);
    // The arrow follows the measured end of the name, so it moves with the effect.
    const float nameWidth = nameFont.getStringWidthFloat (name);
    theme::drawMenuArrow (g, (float) effectNameArea.getX() + nameWidth + 6.0f,
                          (float) effectNameArea.getY() + (float) effectNameArea.getHeight() / 2.0f - 3.0f, 9.0f, 6.0f,
                          theme::colours::controlText);

    const int preset = juce::jlimit (0, numFxPresets - 1, selectedPreset);
    // The bar under the chosen preset is derived from that button's bounds: 3 pixels below it, 3
    // high and equally wide.
    const auto button = presetButtons[(size_t) preset].getBounds();
    g.setColour (theme::colours::fxAccents[(size_t) preset]);
    g.fillRoundedRectangle (juce::Rectangle<int> (button.getX(), button.getBottom() + 3, button.getWidth(), 3).toFloat(), 1.5f);

    g.setColour (theme::colours::outline);
    g.fillRect (rowSeparator);
    g.fillRect (levelSeparator);

    g.setColour (theme::colours::controlText);
    g.setFont (makeRegularFont (12.0f));
    // Areas and texts come from layoutParamControls, one for each strip it placed.
    for (const auto& label : rowLabels)
        g.drawText (label.text, label.area, juce::Justification::centredLeft, false);
}
} // namespace grovik

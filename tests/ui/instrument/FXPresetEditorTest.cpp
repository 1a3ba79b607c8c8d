// The FX preset editor: the controls each of the nine effects gets, value texts, the Feel strip
// and division knobs, undo steps of knob changes and RESET, pad arrows, preset buttons, what
// project notifications refresh, the two editor widgets, and pictures of every layout.

#include "InstrumentTestSupport.h"

#include "model/FxModel.h"
#include "ui/common/FxRowEffectMenu.h"
#include "ui/instrument/FXPresetEditorView.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Drives a real editor against the fixture's service: tests change a value through the service or
// through one of the editor's own controls, then read the other side back. showEffect() brings an
// effect on screen, stored() reads the model, and the caption helpers turn the visible controls
// into lists that compare with the layout table. Clicks sent with triggerClick() need
// drainMessages() before anything is checked, while mouse events and synchronous slider changes
// take effect at once. Because service, undo history and palette are shared state, tests clear the
// history before counting steps. The editor is the last member, so it is destroyed before the
// others.
struct FxEditorFixture : ProcessorFixture
{
    ScopedDarkPaletteReset resetPalette;
    juce::UndoManager& undo = service.getUndoManager();
    std::unique_ptr<FXPresetEditorView> editor = makeEditor();

    std::unique_ptr<FXPresetEditorView> makeEditor()
    {
        // The size matters to the tests: the header rectangles and the sampled pixel positions
        // further down are written for a view 496 wide and 300 high.
        auto view = std::make_unique<FXPresetEditorView> (service);
        view->setBounds (0, 0, 496, 300);
        view->setVisible (true);
        return view;
    }

    // Puts an effect on some row (row 0 unless another row carries it) and shows that row.
    int showEffect (FXPresetEditorView& view, int type, int preset = 0)
    {
        // This is a copy taken before any change, so the search looks at the rack as it was. An
        // effect that already sits on a row is shown there instead of being set a second time.
        auto rack = service.getFxRack();
        int row = -1;
        for (int r = 0; r < numFxRows; ++r)
            if (rack.rowFx[(size_t) r] == type)
                row = r;
        if (row < 0)
        {
            service.setFxRowEffect (0, type);
            row = 0;
        }
        // The selection is written straight into the members, which updates no control. refresh()
        // has to follow, or fxType, captions and knob values would still belong to the effect
        // shown before.
        view.selectedRow = row;
        view.selectedPreset = preset;
        view.refresh();
        return row;
    }

    // Reads the rack anew on each call, so an expectation on it checks what reached the model and
    // not what a control displays. The indices go effect, preset, parameter.
    float stored (int type, int preset, int param) { return service.getFxRack().presets[(size_t) type][(size_t) preset][(size_t) param]; }

    // Visible knobs' captions, left to right.
    std::vector<juce::String> knobCaptions (FXPresetEditorView& view)
    {
        // The knobs have fixed places in the array and an effect with fewer parameters leaves some
        // hidden: Tape Stop shows three, yet its Level is still knobs[4]. Hence the visible ones
        // are picked first and then sorted by x.
        std::vector<FXParamKnob*> shown;
        for (auto& k : view.knobs)
            if (k.isVisible())
                shown.push_back (&k);
        std::sort (shown.begin(), shown.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        std::vector<juce::String> out;
        for (auto* k : shown)
            out.push_back (k->label);
        return out;
    }

    std::vector<juce::String> stripCaptions (FXPresetEditorView& view)
    {
        // Takes the labels in their stored order without asking what is visible; the layout test
        // compares the number of visible strips separately.
        std::vector<juce::String> out;
        for (const auto& label : view.rowLabels)
            out.push_back (label.text);
        return out;
    }
};

using Names = std::vector<juce::String>;

// What one effect should show: strip captions in label order and knob captions from left to right,
// both compared as whole lists, so an extra or misplaced control fails too.
struct LayoutCase
{
    int type;
    Names strips;
    Names knobs;
};

// Shared by the layout test and the picture test, so a new row is covered by both. Level closes
// each knob list because the layout test expects knobs[4] at the right edge. The empty strip lists
// of Pitch and Bitrot select the centred layout.
const LayoutCase presetEditorLayouts[] = {
    { fxRepeat, { "Feel", "Direction" }, { "Length", "Pitch", "End gain", "Level" } },
    { fxTapeStop, { "Mode" }, { "Length", "Curve", "Level" } },
    { fxPitch, {}, { "Start", "End", "Mix", "Level" } },
    { fxVolume, { "Mode" }, { "From", "To", "Point", "Level" } },
    { fxChopper, { "Feel" }, { "Chop", "Gate", "Depth", "Pan", "Level" } },
    { fxBitrot, {}, { "Bits", "End bits", "Rate", "Mix", "Level" } },
    { fxMouth, { "From", "To" }, { "Sharp", "Mix", "Level" } },
    { fxFilter, { "Type" }, { "From", "To", "Reso", "Level" } },
    { fxRingMod, { "Shape" }, { "From", "To", "Mix", "Level" } },
};

// One editor walks through all the effects in turn, so a strip or knob left visible from the
// previous effect shows up as a wrong caption list or count.
TEST_F (FxEditorFixture, EveryEffectGetsItsStripsAndKnobs)
{
    for (const auto& c : presetEditorLayouts)
    {
        showEffect (*editor, c.type);
        const auto name = fxTypeName (c.type);
        // An assertion and not an expectation: if the editor shows another effect, the comparisons
        // below would only report follow-up errors.
        ASSERT_EQ (editor->fxType, c.type) << name;
        EXPECT_EQ (stripCaptions (*editor), c.strips) << name;
        EXPECT_EQ (knobCaptions (*editor), c.knobs) << name;

        // The strips that show are the ones captioned, and they sit in the content area.
        int shownStrips = editor->feelStrip.isVisible() ? 1 : 0;
        for (auto& s : editor->choiceStrips)
            shownStrips += s.isVisible() ? 1 : 0;
        EXPECT_EQ (shownStrips, (int) c.strips.size()) << name;
        // The empty() test has to come first, since front() on an empty vector is undefined. When
        // Feel exists it is expected as the first caption, as with Repeat and Chopper.
        EXPECT_EQ (editor->feelStrip.isVisible(), ! c.strips.empty() && c.strips.front() == "Feel") << name;

        // Level: rightmost, emphasised, right of its separator; no two knobs overlap.
        auto& level = editor->knobs[4];
        EXPECT_TRUE (level.emphasised) << name;
        EXPECT_EQ (level.getRight(), editor->contentArea.getRight()) << name;
        EXPECT_LT (editor->levelSeparator.getX(), level.getX()) << name;
        std::vector<juce::Rectangle<int>> boxes;
        // Each visible knob is compared with those already collected, so every pair is tested
        // once. It joins the list only afterwards, otherwise it would intersect itself.
        for (auto& k : editor->knobs)
            if (k.isVisible())
            {
                EXPECT_TRUE (editor->contentArea.contains (k.getBounds())) << name << " " << k.label;
                for (auto& b : boxes)
                    EXPECT_FALSE (b.intersects (k.getBounds())) << name << " " << k.label;
                boxes.push_back (k.getBounds());
            }
        // Without strips the 70-high knob row is centred in the content area.
        if (c.strips.empty())
        {
            // The tolerance of one pixel absorbs the integer halving of the two heights.
            EXPECT_NEAR (level.getBounds().getCentreY(), editor->contentArea.getCentreY(), 1) << name;
        }
    }
}

TEST_F (FxEditorFixture, ValueTextsByUnit)
{
    struct Case
    {
        int type, param;
        float value;
        const char* text;
    };
    // Frequencies follow 20 Hz times 1000 to the power of the value: 0.5 gives 632 Hz and 0.7
    // about 2518 Hz, shown as 2.5 kHz. The two exact halves go down to the even number, 2.5 to +2
    // st and 12.5 percent to 12%, so rounding halves up would fail here. Zero semitones carry no
    // plus sign, and one step is singular.
    const Case cases[] = {
        { fxRepeat, 2, 7.0f, "+7 st" },     { fxRepeat, 2, 0.0f, "0 st" },        { fxRepeat, 2, -3.0f, "-3 st" },
        { fxRepeat, 2, 2.5f, "+2 st" },     { fxTapeStop, 0, 1.0f, "1 step" },    { fxTapeStop, 0, 4.0f, "4 steps" },
        { fxBitrot, 0, 8.0f, "8 bit" },     { fxFilter, 1, 0.0f, "20 Hz" },       { fxFilter, 1, 0.5f, "632 Hz" },
        { fxFilter, 2, 1.0f, "20.0 kHz" },  { fxRingMod, 1, 0.7f, "2.5 kHz" },    { fxRepeat, 4, -40.0f, "-inf" },
        { fxPitch, 4, -52.0f, "-inf" },     { fxPitch, 4, 3.5f, "+3.5 dB" },      { fxPitch, 4, -12.0f, "-12.0 dB" },
        { fxRepeat, 3, 0.35f, "35%" },      { fxChopper, 1, 0.125f, "12%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatFxParamValue (c.type, c.param, c.value), c.text) << fxTypeName (c.type) << " " << c.param << " " << c.value;
}

TEST_F (FxEditorFixture, DivisionKnobAndFeelStrip)
{
    const int row = showEffect (*editor, fxRepeat);
    // 1/8 triplet: base 2 steps times 2/3.
    service.setFxPresetParam (fxRepeat, 0, 0, 2.0f * 2.0f / 3.0f, true);
    auto& knob = editor->knobs[0];
    // The slider holds the position of the base division, not the length in steps. The stored
    // 1.333 steps are split into base 1/8, at position 4, and feel 1, and the text joins both
    // again as 1/8T.
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 4.0);
    EXPECT_EQ (editor->feelStrip.selectedIndex, 1);
    EXPECT_EQ (knob.slider.getTextFromValue (4.0), "1/8T");

    // Dotted rewrites the division as base x 1.5, as one undo step.
    undo.clearUndoHistory();
    // Assigning the index only moves the selection and runs no callback, so the handler is called
    // by hand. It combines the new feel with the base the knob still holds: 2 steps times 1.5 is
    // 3.
    editor->feelStrip.selectedIndex = 2;
    editor->applyDivisionFeel();
    EXPECT_FLOAT_EQ (stored (fxRepeat, 0, 0), 3.0f);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), "1/8D");
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ("Edit FX preset"));
    EXPECT_EQ (row, editor->selectedRow);
}

// sendNotificationSync runs the listeners before setValue() returns, so the model can be read
// without draining messages. With no drag to group them, two changes in a row must leave two
// entries in the history instead of merging.
TEST_F (FxEditorFixture, KnobChangesWithoutTheMouseAreOneUndoStepEach)
{
    showEffect (*editor, fxPitch, 2);
    undo.clearUndoHistory();
    auto& mix = editor->knobs[2];
    mix.slider.setValue (0.3, juce::sendNotificationSync);
    mix.slider.setValue (0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (stored (fxPitch, 2, 2), 0.6f);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Edit FX preset", "Edit FX preset" }));
    EXPECT_EQ (mix.slider.getTextFromValue (0.6), "60%");
    EXPECT_EQ (mix.slider.findColour (juce::Slider::rotarySliderFillColourId), theme::colours::fxAccents[2]);
    EXPECT_TRUE ((bool) editor->knobs[0].slider.getProperties()["bipolar"]) << "semitones are bipolar";
    // A property that was never set converts to false as well, so this holds whether the flag is
    // cleared or absent.
    EXPECT_FALSE ((bool) mix.slider.getProperties()["bipolar"]);
}

TEST_F (FxEditorFixture, ResetRestoresThePresetInOneUndoStep)
{
    showEffect (*editor, fxBitrot, 3);
    // The expected values come from a freshly built rack, so the test needs no numbers of its own
    // and follows any change of the defaults.
    const auto defaults = makeDefaultFxRack().presets[fxBitrot][3];
    // Three parameters are moved away from their values so that the single history entry expected
    // below really covers several writes.
    service.setFxPresetParam (fxBitrot, 3, 0, 3.0f, true);
    service.setFxPresetParam (fxBitrot, 3, 3, 0.05f, true);
    service.setFxPresetParam (fxBitrot, 3, 4, -30.0f, true);
    const float otherPreset = stored (fxBitrot, 1, 4);
    // The three edits above would otherwise appear in the list of descriptions next to the reset.
    undo.clearUndoHistory();
    // The click is only queued here. Without the drain, the loop below would read the edited
    // values.
    editor->resetButton.triggerClick();
    drainMessages();
    for (int p = 0; p < numFxParams; ++p)
        EXPECT_FLOAT_EQ (stored (fxBitrot, 3, p), defaults[(size_t) p]) << p;
    EXPECT_FLOAT_EQ (stored (fxBitrot, 1, 4), otherPreset);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ("Edit FX preset"));
    // One undo has to bring back the edits made before the reset. No refresh() is called by the
    // test, so the knob can only follow through the change notification.
    undo.undo();
    EXPECT_FLOAT_EQ (stored (fxBitrot, 3, 4), -30.0f);
    EXPECT_FLOAT_EQ (editor->knobs[4].slider.getValue(), -30.0f) << "undo refreshes the panel";
}

TEST_F (FxEditorFixture, ChoiceStripsWriteTheirValues)
{
    showEffect (*editor, fxMouth, 1);
    // Strip and parameter share the index here: the second strip writes parameter 1. The segment's
    // index itself is stored as a float, so O, the fourth vowel, becomes 3.0.
    auto& to = editor->choiceStrips[1];
    ASSERT_TRUE (to.isVisible());
    EXPECT_EQ (to.options, juce::StringArray ({ "A", "E", "I", "O", "U" }));
    to.mouseDown (mouseEventAt (to, to.getSegmentBounds (3).getCentre().toFloat()));
    EXPECT_FLOAT_EQ (stored (fxMouth, 1, 1), 3.0f);
    EXPECT_EQ (to.selectedIndex, 3);
    EXPECT_EQ (to.accentColour, theme::colours::fxAccents[1]);
}

TEST_F (FxEditorFixture, PadArrowsPresetButtonsAndSwitch)
{
    std::vector<int> pads;
    std::vector<std::pair<int, int>> picks;
    editor->onDidRequestPad = [&pads] (int pad) { pads.push_back (pad); };
    editor->onDidSelectPreset = [&picks] (int row, int preset) { picks.push_back ({ row, preset }); };
    // Clicks are delivered from the message loop.
    service.setSelectedBeatSlot (0);
    editor->padPrevious.triggerClick();
    drainMessages();
    service.setSelectedBeatSlot (15);
    editor->padNext.triggerClick();
    drainMessages();
    editor->presetButtons[2].triggerClick();
    drainMessages();
    EXPECT_EQ (pads, (std::vector<int> { 15, 0 }));
    // The callback receives the row together with the preset; the row is 0 because nothing has
    // changed the editor's selection yet.
    EXPECT_EQ (picks, (std::vector<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ (editor->selectedPreset, 2);
    EXPECT_TRUE (editor->presetButtons[2].getToggleState());
    EXPECT_FALSE (editor->presetButtons[0].getToggleState());

    editor->selectedRow = 1;
    editor->refresh();
    EXPECT_EQ (editor->rowSwitch.getButtonText(), "ON");
    // The switch starts as ON, so one click has to turn the row off in the rack first; text and
    // toggle state are then read back from the refreshed panel.
    editor->rowSwitch.triggerClick();
    drainMessages();
    EXPECT_FALSE (service.getFxRack().rowOn[1]);
    EXPECT_EQ (editor->rowSwitch.getButtonText(), "OFF") << "the rack change refreshes the panel";
    EXPECT_FALSE (editor->rowSwitch.getToggleState());
}

// The pad label sits in the middle between its arrows: the ink of "PAD 5" (drawn in the text
// colour) leaves the same gap to the left chevron as to the right one, in both themes and scales.
TEST_F (FxEditorFixture, ThePadLabelSitsCentredBetweenItsArrows)
{
    // Slots are counted from zero, so slot 4 is the one labelled PAD 5.
    service.setSelectedBeatSlot (4);
    // The three rectangles touch each other: 16 + 24 = 40 and 40 + 64 = 104. The last ends at 128,
    // which is the width scanned below.
    EXPECT_EQ (editor->padPrevious.getBounds(), juce::Rectangle<int> (16, 12, 24, 24));
    EXPECT_EQ (editor->padLabelArea, juce::Rectangle<int> (40, 12, 64, 24));
    EXPECT_EQ (editor->padNext.getBounds(), juce::Rectangle<int> (104, 12, 24, 24));
    for (int theme : { 0, 1 })
    {
        // The palette is applied before the view is made, so the view is built and drawn in the
        // same colours that its pixels are compared with.
        theme::applyPalette (theme);
        auto view = makeEditor();
        for (float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (*view, scale, theme == 1 ? "fx-preset-header-light" : "fx-preset-header-dark");
            // Columns (in device pixels) of the header row that hold ink, and those that hold text.
            const int columns = (int) (128.0f * scale);
            std::vector<bool> ink ((size_t) columns), text ((size_t) columns);
            for (int px = 0; px < columns; ++px)
                for (int py = (int) (12.0f * scale); py < (int) (36.0f * scale); ++py)
                {
                    const auto c = shot.image.getPixelAt (px, py);
                    // Ink is anything that differs clearly from the background, text only what is
                    // near the text colour. The search below relies on the chevrons counting as
                    // ink but not as text, since that tells the label from its arrows.
                    ink[(size_t) px] = ink[(size_t) px] || ! closeTo (c, theme::colours::panelBackground, 24);
                    text[(size_t) px] = text[(size_t) px] || closeTo (c, theme::colours::text, 24);
                }
            // Walks from one end in the given direction and returns the first marked column, or -1
            // if there is none. The assertion on textLeft stops the test in that case, before the
            // result is used as an index.
            const auto first = [] (const std::vector<bool>& v, int from, int step) {
                for (int i = from; i >= 0 && i < (int) v.size(); i += step)
                    if (v[(size_t) i])
                        return i;
                return -1;
            };
            const int textLeft = first (text, 0, 1), textRight = first (text, columns - 1, -1);
            ASSERT_GT (textLeft, 0);
            // Past the letters' soft edges, across the empty gap, to the chevron's ink.
            int textStart = textLeft, leftArrowEnd = textLeft;
            while (textStart > 0 && ink[(size_t) textStart - 1])
                --textStart;
            for (leftArrowEnd = textStart - 1; leftArrowEnd >= 0 && ! ink[(size_t) leftArrowEnd];)
                --leftArrowEnd;
            int textEnd = textRight, rightArrowStart = textRight;
            while (textEnd < columns - 1 && ink[(size_t) textEnd + 1])
                ++textEnd;
            for (rightArrowStart = textEnd + 1; rightArrowStart < columns && ! ink[(size_t) rightArrowStart];)
                ++rightArrowStart;
            // Dividing by the scale lets one tolerance serve both sizes. The difference counts
            // from ink to ink: an arrow ending at column 10 and a label starting at 15 give 5,
            // with four empty columns between. Both sides are measured alike.
            const float gapLeft = (float) (textStart - leftArrowEnd) / scale;
            const float gapRight = (float) (rightArrowStart - textEnd) / scale;
            EXPECT_NEAR (gapLeft, gapRight, 2.0f) << "theme " << theme << " @" << scale << "x";
            EXPECT_GT (gapLeft, 4.0f) << "the label does not touch the left arrow";
        }
    }
}

TEST_F (FxEditorFixture, OnlyRackChangesRefresh)
{
    showEffect (*editor, fxPitch, 0);
    // Without a notification the model is not written, so knob and preset now disagree, which
    // makes a refresh visible.
    editor->knobs[0].slider.setValue (5.0, juce::dontSendNotification); // a stale control
    editor->onDidChangeFx (4);
    EXPECT_DOUBLE_EQ (editor->knobs[0].slider.getValue(), 5.0) << "a pad's lane change leaves the panel alone";
    // A pad index announces a change of that pad's lane, while -1 stands for the rack itself, the
    // only one of the two that this panel displays.
    editor->onDidChangeFx (-1);
    EXPECT_FLOAT_EQ ((float) editor->knobs[0].slider.getValue(), stored (fxPitch, 0, 0));
}

TEST_F (FxEditorFixture, EffectNameOpensTheRowMenu)
{
    const int row = showEffect (*editor, fxFilter);
    // The clickable bounds start where the name area starts; the pointing hand must appear when
    // the mouse is inside them.
    const auto bounds = editor->getEffectNameBounds();
    EXPECT_EQ (bounds.getX(), editor->effectNameArea.getX());
    EXPECT_GT (bounds.getWidth(), 20);
    editor->mouseMove (mouseEventAt (*editor, bounds.getCentre().toFloat()));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The shared menu: the other rows' effects are marked and disabled, this row's ticked.
    const auto menu = buildFxRowEffectMenu (service, row, *editor);
    int enabled = 0, ticked = -1;
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
    {
        const auto& item = it.getItem();
        // Only real entries have a positive ID; headers and separators are skipped so that texts
        // can be indexed by effect type below.
        if (item.itemID <= 0)
            continue;
        texts.add (item.text);
        enabled += item.isEnabled ? 1 : 0;
        if (item.isTicked)
            ticked = item.itemID;
    }
    EXPECT_EQ (texts.size(), numFxTypes);
    // Entry IDs are the effect type plus one, because a popup menu reports 0 when it is dismissed.
    EXPECT_EQ (ticked, fxFilter + 1);
    // Three entries are disabled, so six of the nine effects can still be chosen.
    EXPECT_EQ (enabled, numFxTypes - 3);
    EXPECT_EQ (texts[fxPitch], "Pitch  (row 2)");
    menu.onResult (fxMouth + 1);
    EXPECT_EQ (editor->fxType, fxMouth);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Change FX row effect");
}

TEST_F (FxEditorFixture, SegmentedControlGeometryAndClicks)
{
    FXSegmentedControl strip;
    strip.setOptions ({ "Straight", "Triplet", "Dotted" });
    const int preferred = strip.getPreferredWidth();
    // The 6 is the frame, 3 pixels on each side, which the segments do not cover.
    int sum = 6;
    for (const auto& s : strip.options)
        sum += FXSegmentedControl::segmentWidthForLabel (s);
    EXPECT_EQ (preferred, sum);
    EXPECT_EQ (FXSegmentedControl::segmentWidthForLabel ("A"), 26);

    // Squeezed to half: every segment by the same factor, filling the inner width.
    strip.setBounds (0, 0, 6 + (preferred - 6) / 2, 26);
    const auto last = strip.getSegmentBounds (2);
    EXPECT_NEAR (last.getRight(), strip.getWidth() - 3, 1);
    EXPECT_NEAR (strip.getSegmentBounds (0).getWidth(), FXSegmentedControl::segmentWidthForLabel ("Straight") / 2, 1);
    EXPECT_EQ (strip.segmentAt (1), -1);
    EXPECT_EQ (strip.segmentAt (strip.getWidth() - 1), -1);

    std::vector<int> changes;
    strip.onChange = [&changes] (int i) { changes.push_back (i); };
    // The three clicks hit segment 0, which is already selected, then segment 2, then the frame at
    // x = 1. Only the second changes anything.
    for (int x : { strip.getSegmentBounds (0).getCentreX(), strip.getSegmentBounds (2).getCentreX(), 1 })
        strip.mouseDown (mouseEventAt (strip, { (float) x, 10.0f }));
    EXPECT_EQ (changes, std::vector<int> { 2 }) << "the selected segment and the frame call nothing";
    strip.mouseMove (mouseEventAt (strip, { (float) strip.getSegmentBounds (1).getCentreX(), 10.0f }));
    EXPECT_EQ (strip.hoverIndex, 1);
    strip.mouseExit (mouseEventAt (strip, {}));
    EXPECT_EQ (strip.hoverIndex, -1);

    FXParamKnob knob;
    knob.setBounds (0, 0, 62, 30);
    // The slider gets the height less 15 pixels above and 15 below. At 30 that leaves exactly
    // nothing, and at 70 it leaves 40, starting at y = 15.
    EXPECT_EQ (knob.slider.getHeight(), 0);
    knob.setBounds (0, 0, 62, 70);
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 15, 62, 40));
}

TEST_F (FxEditorFixture, EveryLayoutInBothThemes)
{
    service.setSelectedBeatSlot (4);
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        auto view = makeEditor();
        for (const auto& c : presetEditorLayouts)
        {
            // The remainder spreads the effects over presets 0 to 3, so the pictures also show the
            // different accent colours. The same expression has to be used for the button and the
            // colour below.
            showEffect (*view, c.type, (c.type % 4));
            for (float scale : { 1.0f, 2.0f })
            {
                // Gives names such as fx-preset-pitch-dark. Both scales pass the same name; the
                // scale is a separate argument.
                const auto name = "fx-preset-" + fxTypeName (c.type).toLowerCase().replace (" ", "-") + (theme == 1 ? "-light" : "-dark");
                auto shot = renderSnapshot (*view, scale, name);
                // The point lies in the left margin, outside the controls, which start at x = 16
                // in the header. It is given in view coordinates and stays the same at both
                // scales.
                EXPECT_TRUE (closeTo (shot.at (8.0f, 150.0f), theme::colours::panelBackground, 4)) << name;
                // The preset bar under the selected button, in that preset's colour.
                const auto button = view->presetButtons[(size_t) (c.type % 4)].getBounds();
                EXPECT_TRUE (closeTo (shot.at ((float) button.getCentreX(), (float) button.getBottom() + 4.5f),
                                      theme::colours::fxAccents[(size_t) (c.type % 4)], 12))
                    << name;
                // The wide tolerance of 80 also accepts blended edge pixels of small letters. The
                // low counts only show that the text was drawn, not what it says.
                EXPECT_GT (shot.countNear (view->padLabelArea, theme::colours::text, 80), 10) << name << ": PAD 5";
                EXPECT_GT (shot.countNear (view->getEffectNameBounds(), theme::colours::text, 80), 20) << name;
            }
        }
    }
}
} // namespace

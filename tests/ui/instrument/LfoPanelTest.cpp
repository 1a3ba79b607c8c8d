// The MOD page: slots follow their parameters on the poll, shape cycling, clearing a target,
// the depth text, the assign request, tiny layouts, and pictures in both themes.

#include "InstrumentTestSupport.h"
#include "ui/LayoutChecks.h"

#include "ui/instrument/LfoPanelView.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Drives the LFO page over a real processor: a test writes host parameters or works a slot's
// buttons, then reads back labels, button states and parameter values. Parameters hold the state
// and the slots mirror it, so a change made from outside needs a timerCallback() before a slot
// shows it. Button clicks are posted as messages and need drainMessages() before their effect can
// be checked. The layout and picture tests use the same panel at several sizes, scales and
// palettes.
struct LfoPanelFixture : ProcessorFixture
{
    // Members are destroyed in reverse order, so standing before the panel keeps this alive until
    // the panel has gone.
    ScopedDarkPaletteReset resetPalette;
    // This initialiser runs right after the base class constructor and dereferences processor, so
    // the processor has to exist by then; creating it in SetUp() would be too late.
    std::unique_ptr<LfoPanelView> panel = makePanel();

    std::unique_ptr<LfoPanelView> makePanel()
    {
        auto view = std::make_unique<LfoPanelView> (*processor);
        view->setBounds (0, 0, 452, 308);
        view->setVisible (true);
        return view;
    }

    // The host call takes a value from 0 to 1, so the index is normalised first: with the five
    // shapes, index 2 becomes 2 / 4 = 0.5.
    static void setIndex (juce::AudioParameterChoice& p, int index) { p.setValueNotifyingHost (p.convertTo0to1 ((float) index)); }
    ProcessorParameters& params() { return processor->getParameters(); }
};

TEST_F (LfoPanelFixture, AnAssignmentShowsOnTheNextTickAndClearingRemovesIt)
{
    auto& slot = *panel->slots[3];
    EXPECT_EQ (slot.targetLabel.getText(), "No target");
    EXPECT_FALSE (slot.clearButton.isEnabled());

    // Index 0 of this parameter means no track, so the tracks count from 1 here.
    setIndex (*params().lfoTrack[3], 3);  // SNARE
    setIndex (*params().lfoTarget[3], 1); // Filter
    panel->timerCallback();
    EXPECT_EQ (slot.targetLabel.getText(), "SNARE Filter");
    EXPECT_EQ (slot.targetLabel.findColour (juce::Label::textColourId), theme::colours::accentStrong);
    EXPECT_TRUE (slot.clearButton.isEnabled());

    GestureLog log;
    // Added after the two setup writes, so the log holds the clear click's gesture alone. The log
    // lives on the stack and must be removed again before the test returns.
    params().lfoTrack[3]->addListener (&log);
    slot.clearButton.triggerClick();
    drainMessages();
    EXPECT_EQ (params().lfoTrack[3]->getIndex(), 0);
    EXPECT_EQ (params().lfoTarget[3]->getIndex(), 1) << "the target keeps its value";
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (slot.targetLabel.getText(), "No target");
    EXPECT_EQ (slot.targetLabel.findColour (juce::Label::textColourId), theme::colours::secondaryText);
    EXPECT_FALSE (slot.clearButton.isEnabled());
    params().lfoTrack[3]->removeListener (&log);
}

TEST_F (LfoPanelFixture, ShapeClicksCycleThroughTheFiveShapes)
{
    auto& slot = *panel->slots[6];
    const char* names[] = { "Sine", "Triangle", "Saw", "Square", "Random" };
    // No poll runs between this write and the first step, so cycleShape() has to start from the
    // parameter's value, not from what the slot last showed.
    setIndex (*params().lfoShape[6], 2);
    GestureLog log;
    params().lfoShape[6]->addListener (&log);
    for (int click = 1; click <= 5; ++click)
    {
        slot.cycleShape();
        // From Saw (2) the five steps give 3, 4, 0, 1 and 2, so the wrap falls on the third and
        // the last one is back at Saw.
        const int expected = (2 + click) % 5;
        EXPECT_EQ (params().lfoShape[6]->getIndex(), expected) << click;
        EXPECT_EQ (slot.shapeButton.getButtonText(), names[expected]) << click;
    }
    // A gesture logs two entries, its begin and its end, so five steps make ten.
    EXPECT_EQ (log.gestures.size(), 10u) << "one gesture per click";
    params().lfoShape[6]->removeListener (&log);

    setIndex (*params().lfoShape[6], 4);
    slot.cycleShape();
    EXPECT_EQ (params().lfoShape[6]->getIndex(), 0) << "Random is followed by Sine";
}

TEST_F (LfoPanelFixture, KnobTextsAndAssign)
{
    auto& slot = *panel->slots[0];
    params().lfoDepth[0]->setValueNotifyingHost (0.5f);
    EXPECT_EQ (slot.depthKnob.slider.getTextFromValue (0.5), "50%");
    EXPECT_EQ (slot.depthKnob.slider.getTextFromValue (0.333), "33%");
    EXPECT_EQ (slot.rateKnob.slider.getTextFromValue (4.0), "1 bar");
    EXPECT_EQ (slot.title.getText(), "LFO 1");
    EXPECT_EQ (panel->slots[7]->title.getText(), "LFO 8");

    std::vector<int> requests;
    // The request carries the zero-based slot, one less than the number in the title: the slot
    // titled LFO 6 sends 5.
    panel->onDidRequestAssign = [&requests] (int s) { requests.push_back (s); };
    panel->slots[5]->assignButton.triggerClick();
    drainMessages();
    EXPECT_EQ (requests, std::vector<int> { 5 });
}

TEST_F (LfoPanelFixture, TinyPanelsLayOutWithZeroSizes)
{
    // At the page's size every control has room: the titles and the target line 16 high, the
    // shape and ASSIGN buttons 22, the clear button a 22 px square, the knobs what is left.
    const auto shown = visibleChildBoxes (*panel);
    // Seven controls in each of eight slots, plus one more box, make 57. A control squeezed out of
    // the layout would lower the count, so this comes before the size checks.
    ASSERT_EQ (shown.size(), 1u + 8u * 7u);
    expectAtLeast (shown, 22, 16, "452 x 308");
    for (const auto& slot : panel->slots)
    {
        EXPECT_EQ (slot->clearButton.getBounds().getWidth(), 22) << slot->title.getText();
        EXPECT_EQ (slot->clearButton.getBounds().getHeight(), 22) << slot->title.getText();
        for (juce::Component* c : { &slot->shapeButton, &slot->assignButton })
            EXPECT_EQ (c->getHeight(), 22) << slot->title.getText();
        for (juce::Component* c : { &slot->title, &slot->targetLabel })
            EXPECT_EQ (c->getHeight(), 16) << slot->title.getText();
        expectAtLeast (slot->rateKnob, 40, 40, slot->title.getText().toStdString());
        expectAtLeast (slot->depthKnob, 40, 40, slot->title.getText().toStdString());
    }

    // Squeezed, controls get zero sizes: whatever still shows stays inside the panel, apart.
    for (auto size : { juce::Point<int> (452, 308), juce::Point<int> (160, 140), juce::Point<int> (7, 300),
                       juce::Point<int> (300, 23), juce::Point<int> (0, 0) })
    {
        // One panel goes through all the sizes, so each layout also starts from the bounds the
        // previous one left.
        panel->setSize (size.x, size.y);
        expectChildrenInsideAndApart (*panel, size.toString().toStdString());
    }
}

TEST_F (LfoPanelFixture, EightSlotsInBothThemes)
{
    setIndex (*params().lfoTrack[0], 1);
    setIndex (*params().lfoTarget[0], 0);
    setIndex (*params().lfoTrack[5], 12);
    setIndex (*params().lfoTarget[5], 9);
    setIndex (*params().lfoShape[2], 4);
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        // Built after the palette and the parameters are set: the fixture's own panel dates from
        // before both, and a new one must show the targets without a poll.
        auto view = makePanel();
        for (float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("lfo-panel-") + (theme == 1 ? "light" : "dark");
            auto shot = renderSnapshot (*view, scale, name);
            EXPECT_EQ (view->slots[5]->targetLabel.getText(), "CABASA Send 3");
            // At least six pixels near the accent colour show that the target text was painted in
            // it; the tolerance of 60 allows for blended glyph edges.
            EXPECT_GT (shot.countNear (view->slots[0]->targetLabel.getBounds(), theme::colours::accentStrong, 60), 5) << name;
            // Knobs of neighbouring cells never overlap.
            for (int s = 0; s < 3; ++s)
                EXPECT_LE (view->slots[(size_t) s]->depthKnob.getRight(), view->slots[(size_t) s + 1]->rateKnob.getX()) << name;
            EXPECT_GT (view->slots[0]->rateKnob.getHeight(), 40) << name;
        }
    }
}
} // namespace

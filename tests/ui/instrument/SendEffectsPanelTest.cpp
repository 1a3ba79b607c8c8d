// The send effects page: how a slot reads its effect from the type parameter, the effect menu
// and what a choice writes, the A/B defaults on double-click, that the host's session counts
// the page's edits, the value texts, and pictures of the three buses in both themes.

#include "InstrumentTestSupport.h"
#include "ui/LayoutChecks.h"

#include "engine/SendEffects.h"
#include "ui/instrument/GlobalFXPanelView.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Drives a panel built on a real processor without a window: tests set a slot's type parameter,
// call a menu's result callback or a knob's handlers directly, then read parameters and controls
// back. The type parameter is the source from which a slot derives its button, captions, tooltips
// and knob visibility. Slot 1 stores the effect index itself, slot 2 stores index + 1 with 0 for
// Off, and menus use index + 2 with 1 for Off. Delay, index 2, is thus 2, 3 and menu ID 4. Panels
// made from one processor share its parameters.
struct SendPanelFixture : ProcessorFixture
{
    // Declared before the panel, so it is destroyed after it. ThreeBusesInBothThemes leaves
    // palette 1 applied when its loop ends and does not set it back itself.
    ScopedDarkPaletteReset resetPalette;
    // This initialiser already dereferences the processor, so the base fixture has to create it in
    // its constructor; SetUp would run too late.
    std::unique_ptr<GlobalFXPanelView> panel = makePanel();

    std::unique_ptr<GlobalFXPanelView> makePanel()
    {
        auto view = std::make_unique<GlobalFXPanelView> (*processor);
        view->setBounds (0, 0, 452, 308);
        view->setVisible (true);
        return view;
    }

    // getValue gives the normalised 0 to 1 value; converting it yields the range's own units, such
    // as 4 for Tape echo in slot 1.
    static float plain (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }
    static void setPlain (juce::RangedAudioParameter& p, float v) { p.setValueNotifyingHost (p.convertTo0to1 (v)); }

    // Buses count from 0 but slots from 1, and a `which` other than 1 gives the second slot.
    SendSlotControls& slot (int bus, int which)
    {
        auto& b = *panel->buses[(size_t) bus];
        return which == 1 ? *b.slot1 : *b.slot2;
    }

    // Flattens a menu into (ID, text) pairs that compare with a literal list. IDs of ticked items
    // are appended to `ticked`, which is not cleared here, so a caller reusing the vector must
    // clear it first.
    static std::vector<std::pair<int, juce::String>> items (const juce::PopupMenu& menu, std::vector<int>* ticked = nullptr)
    {
        std::vector<std::pair<int, juce::String>> out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators become { 0, "-" }, so the grouping is compared along with the order. No
            // effect has ID 0, since the lowest is Off with 1.
            if (item.isSeparator)
                out.push_back ({ 0, "-" });
            else
            {
                out.push_back ({ item.itemID, item.text });
                if (ticked != nullptr && item.isTicked)
                    ticked->push_back (item.itemID);
            }
        }
        return out;
    }
};

TEST_F (SendPanelFixture, SlotsReadTheirEffectFromTheTypeParameter)
{
    struct Case
    {
        int bus, which;
        // In the parameter's own units, which differ by slot: 15 means Ring mod in slot 1 but
        // Ducked reverb in slot 2.
        float typeValue;
        // Zero-based effect index, or -1 for Off. Slot 2 gets it by subtracting one: 8 gives 7,
        // Resonator, and 0 gives -1.
        int effect;
        const char* button;
        const char* captionA;
        const char* tooltipStart; // empty: the catalogue text alone
        const char* slug;
    };
    // Bus 0's second slot comes up twice, first Off and later Ducked, so its knobs must also come
    // back after being hidden. Buttons carry short names such as "Tape"; where the name is
    // shortened, the tooltip starts with the full one.
    const Case cases[] = {
        { 0, 1, 0.0f, 0, "Room", "Size", "", "room" },
        { 1, 1, 4.0f, 4, "Tape", "Feedback", "Tape echo\n", "tape-echo" },
        { 2, 1, 15.0f, 15, "Ring", "Freq", "Ring mod\n", "ring-mod" },
        { 0, 2, 0.0f, -1, "Off", nullptr, "", nullptr },
        { 1, 2, 1.0f, 0, "Room", "Size", "", "room" },
        { 2, 2, 8.0f, 7, "Reson", "Pitch", "Resonator\n", "resonator" },
        { 0, 2, 15.0f, 14, "Ducked", "Decay", "Ducked reverb\n", "ducked-reverb" },
        { 1, 2, 16.0f, 15, "Ring", "Freq", "Ring mod\n", "ring-mod" },
    };
    for (const auto& c : cases)
    {
        auto& s = slot (c.bus, c.which);
        // No messages are pumped between this and the checks, so the slot has to follow its
        // parameter within the call.
        setPlain (s.typeParameter, c.typeValue);
        const auto where = "bus " + juce::String (c.bus) + " slot " + juce::String (c.which) + " value " + juce::String (c.typeValue);
        EXPECT_EQ (s.currentEffect(), c.effect) << where;
        EXPECT_EQ (s.effectButton.getButtonText(), c.button) << where;
        const auto catalogue = tooltipText (c.which == 2 ? "send.slot2" : "send.slot1");
        EXPECT_EQ (s.effectButton.getTooltip(), juce::String (c.tooltipStart) + catalogue) << where;
        // isVisible reads the component's own flag, so this works although the panel is in no
        // window.
        EXPECT_EQ (s.aKnob.isVisible(), c.effect >= 0) << where;
        EXPECT_EQ (s.volumeKnob.isVisible(), c.effect >= 0) << where;
        // The Off row has null for its caption and slug, and there is no effect whose texts could
        // be looked up.
        if (c.effect < 0)
            continue;
        EXPECT_EQ (s.aKnob.captionLabel.getText(), c.captionA) << where;
        EXPECT_EQ (s.aKnob.slider.getTooltip(), tooltipTextFor ("sendfx.", juce::String (c.slug) + ".a")) << where;
        // Keeps the comparison above from passing with two empty strings, as it would if the key
        // were absent from both lookups.
        EXPECT_TRUE (s.aKnob.slider.getTooltip().isNotEmpty()) << where;
        EXPECT_EQ (s.bKnob.captionLabel.getTooltip(), tooltipTextFor ("sendfx.", juce::String (c.slug) + ".b")) << where;
        // The knob must format through the engine's own text function, where parameter 0 is A, so
        // that the page and the engine give the same wording for a value.
        EXPECT_EQ (s.aKnob.slider.getTextFromValue (s.aKnob.slider.getValue()),
                   juce::String (sendEffectParamText (c.effect, 0, (float) s.aKnob.slider.getValue())))
            << where;
    }
}

TEST_F (SendPanelFixture, OffKeepsTheHiddenKnobsAsTheyWere)
{
    auto& s = slot (0, 2);
    setPlain (s.typeParameter, 3.0f); // Delay
    // Stops the test if the caption was not "Time" before Off, because the last check would then
    // prove nothing about keeping it.
    ASSERT_EQ (s.bKnob.captionLabel.getText(), "Time");
    setPlain (s.typeParameter, 0.0f);
    EXPECT_EQ (s.effectButton.getButtonText(), "Off");
    EXPECT_FALSE (s.bKnob.isVisible());
    EXPECT_EQ (s.bKnob.captionLabel.getText(), "Time");
}

TEST_F (SendPanelFixture, EffectMenusListTheEffectsInGroups)
{
    // Slot 1 stores the index unshifted, so 13 must tick menu ID 13 + 2 = 15.
    setPlain (slot (0, 1).typeParameter, 13.0f); // Plate
    std::vector<int> ticked;
    const auto first = items (panel->buildEffectMenu (slot (0, 1)).menu, &ticked);
    // IDs follow the effect index, not the position: Plate stands second but has ID 15. An effect
    // can move within the menu without changing what its ID selects.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 2, "Room" }, { 15, "Plate" }, { 3, "Reverb" }, { 7, "Gated" }, { 16, "Ducked reverb" }, { 0, "-" },
        { 4, "Delay" }, { 6, "Tape echo" }, { 12, "Reverse" }, { 0, "-" },
        { 5, "Grit" }, { 8, "Lo-fi" }, { 17, "Ring mod" }, { 0, "-" },
        { 10, "Chorus" }, { 11, "Flanger" }, { 13, "Wider" }, { 14, "Ensemble" }, { 0, "-" },
        { 9, "Resonator" },
    };
    EXPECT_EQ (first, expected);
    EXPECT_EQ (ticked, std::vector<int> { 15 });

    setPlain (slot (0, 2).typeParameter, 0.0f);
    ticked.clear();
    const auto second = items (panel->buildEffectMenu (slot (0, 2)).menu, &ticked);
    // Asserted rather than expected, because the lines below index into the list. The one extra
    // entry is Off.
    ASSERT_EQ (second.size(), expected.size() + 1);
    EXPECT_EQ (second.front(), std::make_pair (1, juce::String ("Off")));
    EXPECT_EQ (second[1], expected.front()) << "no separator after Off";
    EXPECT_EQ (ticked, std::vector<int> { 1 });
}

TEST_F (SendPanelFixture, ChoosingAnEffectResetsAAndBToItsDefaults)
{
    auto& s = slot (1, 1);
    // Starts from Room, so that picking Delay is a real change of effect.
    setPlain (s.typeParameter, 0.0f);
    s.aParameter.setValueNotifyingHost (0.93f);
    s.bParameter.setValueNotifyingHost (0.07f);
    // The logs are attached after the starting values are set, so they hold just what the menu
    // choice causes.
    GestureLog typeLog, aLog;
    s.typeParameter.addListener (&typeLog);
    s.aParameter.addListener (&aLog);

    // Calls the menu's result handler as if the Delay item, ID 2 + 2 = 4, had been picked; no
    // pop-up is shown.
    panel->buildEffectMenu (s).onResult (sendEffectDelay + 2);
    const auto defaults = sendEffectDefaults (sendEffectDelay);
    EXPECT_FLOAT_EQ (plain (s.typeParameter), (float) sendEffectDelay);
    // Defaults are on the normalised scale, so they compare with getValue directly. The tolerance
    // leaves room for rounding in the parameter's range.
    EXPECT_NEAR (s.aParameter.getValue(), defaults.a, 1.0e-3f);
    EXPECT_NEAR (s.bParameter.getValue(), defaults.b, 1.0e-3f);
    // True is a gesture's start and false its end: one balanced pair for the type and another for
    // A, so a host sees a single edit of each.
    EXPECT_EQ (typeLog.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (aLog.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (s.effectButton.getButtonText(), "Delay");

    // The same effect again, and a dismissed menu, change nothing and open no gesture.
    s.aParameter.setValueNotifyingHost (0.5f);
    typeLog.gestures.clear();
    aLog.gestures.clear();
    // Delay is already chosen, so A must stay at 0.5 instead of going back to its default. The 0
    // and -1 below stand for results that match no item.
    panel->buildEffectMenu (s).onResult (sendEffectDelay + 2);
    panel->buildEffectMenu (s).onResult (0);
    panel->buildEffectMenu (s).onResult (-1);
    EXPECT_TRUE (typeLog.gestures.empty());
    EXPECT_TRUE (aLog.gestures.empty());
    EXPECT_FLOAT_EQ (s.aParameter.getValue(), 0.5f);
    // The logs are locals while the parameters belong to the processor, so they must be detached
    // before the test returns.
    s.typeParameter.removeListener (&typeLog);
    s.aParameter.removeListener (&aLog);
}

TEST_F (SendPanelFixture, OffOnTheSecondSlotLeavesAAndBAlone)
{
    auto& s = slot (2, 2);
    setPlain (s.typeParameter, 3.0f);
    s.aParameter.setValueNotifyingHost (0.81f);
    // ID 1 is Off. Unlike picking an effect, it writes the type alone, so A keeps its 0.81 for
    // when the slot is turned on again.
    panel->buildEffectMenu (s).onResult (1);
    EXPECT_FLOAT_EQ (plain (s.typeParameter), 0.0f);
    EXPECT_EQ (s.currentEffect(), -1);
    EXPECT_FLOAT_EQ (s.aParameter.getValue(), 0.81f);
    EXPECT_FALSE (s.aKnob.isVisible());

    // Already off: nothing.
    GestureLog log;
    s.typeParameter.addListener (&log);
    panel->buildEffectMenu (s).onResult (1);
    EXPECT_TRUE (log.gestures.empty());
    s.typeParameter.removeListener (&log);
}

TEST_F (SendPanelFixture, DoubleClickOnBGoesToTheEffectsDefaultInOneGesture)
{
    auto& s = slot (0, 1);
    // Works unshifted because this is slot 1; the second slot would need sendEffectDelay + 1 for
    // the same effect.
    setPlain (s.typeParameter, (float) sendEffectDelay);
    s.bParameter.setValueNotifyingHost (0.02f);
    GestureLog log;
    s.bParameter.addListener (&log);
    s.bKnob.handleDoubleClick();
    EXPECT_NEAR (s.bParameter.getValue(), sendEffectDefaults (sendEffectDelay).b, 1.0e-3f);
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
    s.bParameter.removeListener (&log);
}

// No send parameter is flagged automatable, so hosts neither show nor automate them: they hear of
// an edit on this page as a change of the state beside the parameters, which marks their session
// modified.
TEST_F (SendPanelFixture, AChosenEffectAndADraggedVolumeMarkTheHostsSessionModified)
{
    struct StateChanges final : juce::AudioProcessorListener
    {
        int count = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Parameter changes arrive through the other callback, and other kinds of change come
            // through here too, so this flag picks out the notice that matters.
            if (details.nonParameterStateChanged)
                ++count;
        }
    } host;
    processor->addListener (&host);
    // Delivers notices still pending from the set-up, so they are not taken for the edit below.
    drainMessages();
    auto& s = slot (0, 1);

    int before = host.count;
    panel->buildEffectMenu (s).onResult (sendEffectDelay + 2);
    ASSERT_EQ (s.currentEffect(), sendEffectDelay);
    // The notice may come later through the message loop, so the test pumps messages instead of
    // checking the count at once.
    pumpUntil ([&] { return host.count > before; }, "the host to hear of Send 1's new effect");

    before = host.count;
    auto& volume = *processor->getParameters().sendVolume[0];
    const float volumeBefore = volume.get();
    auto& knob = s.volumeKnob.slider;
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (mouseEvent (knob, centre, mods, centre));
    // Offsets are measured from the press point, not added up, so the drag ends 20 pixels below
    // it. Y grows downwards, hence the volume must fall.
    for (float dy : { 5.0f, 10.0f, 20.0f })
        knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, dy), mods, centre));
    knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, 20.0f), {}, centre));
    EXPECT_LT (volume.get(), volumeBefore);
    pumpUntil ([&] { return host.count > before; }, "the host to hear of Send 1's dragged volume");
    processor->removeListener (&host);
}

TEST_F (SendPanelFixture, VolumeAndCutTexts)
{
    // From -40 dB down the text is "-inf dB", while -39.96 is still above that limit and rounds to
    // "-40.0 dB". Values that round to zero take a plus sign, so -0.04 never shows as "-0.0".
    const std::pair<double, const char*> cases[] = {
        { -40.0, "-inf dB" }, { -55.0, "-inf dB" }, { -39.96, "-40.0 dB" }, { -0.04, "+0.0 dB" },
        { 0.04, "+0.0 dB" },  { 3.0, "+3.0 dB" },   { -6.3, "-6.3 dB" },    { 0.05, "+0.1 dB" },
    };
    for (const auto& [dB, text] : cases)
        EXPECT_EQ (sendVolumeText (dB), text) << dB;

    auto& bus = *panel->buses[1];
    EXPECT_EQ (bus.slot2->volumeKnob.slider.getTextFromValue (-40.0), "-inf dB");
    EXPECT_EQ (bus.slot1->volumeKnob.slider.getTooltip(), tooltipText ("send.volume1"));
    EXPECT_EQ (bus.slot2->volumeKnob.captionLabel.getTooltip(), tooltipText ("send.volume2"));
    EXPECT_EQ (bus.lowCutKnob.slider.getTextFromValue (0.0), juce::String (lowCutText (0.0f)));
    EXPECT_EQ (bus.highCutKnob.slider.getTextFromValue (0.7), juce::String (highCutText (0.7f)));
    EXPECT_EQ (bus.lowCutKnob.captionLabel.getTooltip(), tooltipText ("send.lowCut"));
    EXPECT_EQ (bus.header.getText(), "SEND 2");
}

TEST_F (SendPanelFixture, SlugsComeFromTheNames)
{
    // Slugs form the tooltip keys: letters turn lower case, spaces become hyphens, existing
    // hyphens stay and other punctuation drops out, so "A/B 2!" gives "ab-2".
    for (const auto& [name, slug] : std::vector<std::pair<const char*, const char*>> {
             { "Tape echo", "tape-echo" }, { "Lo-fi", "lo-fi" }, { "Ducked reverb", "ducked-reverb" }, { "Room", "room" }, { "A/B 2!", "ab-2" } })
        EXPECT_EQ (sendEffectSlug (name), slug);
    // Out-of-range indices are clamped to the ends of the table: 99 gives the last effect, 15, and
    // -3 the first, 0.
    EXPECT_STREQ (sendEffectInfo (99).name, "Ring mod");
    EXPECT_STREQ (sendEffectInfo (-3).name, "Room");
}

TEST_F (SendPanelFixture, TinyPanelsLayOutWithoutNegativeSizes)
{
    // With every slot on, all knobs show. At the page's size every control has room: headers 16
    // high, effect buttons and the cut captions 20, the knobs a third of their column each.
    for (const auto& bus : panel->buses)
        setPlain (bus->slot2->typeParameter, 1.0f); // Room
    expectAtLeast (visibleChildBoxes (*panel), 40, 16, "452 x 308");
    for (const auto& bus : panel->buses)
    {
        EXPECT_EQ (bus->header.getHeight(), 16);
        EXPECT_EQ (bus->cutLabel.getHeight(), 20);
        for (const auto* slot : { bus->slot1.get(), bus->slot2.get() })
        {
            EXPECT_EQ (slot->effectButton.getHeight(), 20);
            // A column is (452 - 8) / 3 = 148 wide, so a third of it is about 49, which clears the
            // minimum of 40.
            expectAtLeast (slot->volumeKnob, 40, 60, "452 x 308");
        }
    }

    // Squeezed, controls get zero sizes: whatever still shows stays inside the panel, apart.
    for (auto size : { juce::Point<int> (452, 308), juce::Point<int> (150, 90), juce::Point<int> (0, 0),
                       juce::Point<int> (7, 23), juce::Point<int> (40, 30) })
    {
        panel->setSize (size.x, size.y);
        expectChildrenInsideAndApart (*panel, size.toString().toStdString());
        // An image needs at least one pixel each way, so 0 x 0 is painted into 1 x 1. Calling
        // paint directly runs the panel's own drawing at that size, without its children.
        renderPainted (std::max (1, size.x), std::max (1, size.y), 1.0f, "send-panel-tiny", [this] (juce::Graphics& g) { panel->paint (g); });
    }
}

TEST_F (SendPanelFixture, ThreeBusesInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        // Built after the palette is applied, so controls that take their colours at construction
        // get the right theme.
        auto view = makePanel();
        setPlain (view->buses[0]->slot1->typeParameter, 13.0f); // Plate
        setPlain (view->buses[0]->slot2->typeParameter, 0.0f);  // Off
        setPlain (view->buses[1]->slot1->typeParameter, 4.0f);  // Tape echo
        setPlain (view->buses[1]->slot2->typeParameter, 9.0f);  // Chorus
        setPlain (view->buses[2]->slot1->typeParameter, 7.0f);  // Resonator
        setPlain (view->buses[2]->slot2->typeParameter, 16.0f); // Ring mod
        for (float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("send-buses-") + (theme == 1 ? "light" : "dark");
            auto shot = renderSnapshot (*view, scale, name);
            EXPECT_TRUE (closeTo (shot.at (40.0f, 150.0f), theme::colours::panelBackground, 4)) << name;
            // The dividers between the columns.
            const int cw = (452 - 8) / 3;
            // With cw = 148 the first divider is sampled at x = 4 + 148 + 0.5 = 152.5, the middle
            // of its pixel. The same coordinates serve both scales.
            EXPECT_TRUE (closeTo (shot.at (4.0f + (float) cw + 0.5f, 200.0f), theme::colours::outline, 12)) << name;
            // Every effect button sits inside its column and shows its text.
            for (int b = 0; b < 3; ++b)
            {
                const auto button = view->buses[(size_t) b]->slot1->effectButton.getBounds();
                // Columns start after a margin of 4: bus 2 spans 300 to 448, which leaves 4 on the
                // right as well.
                EXPECT_GE (button.getX(), 4 + b * cw) << name;
                EXPECT_LE (button.getRight(), 4 + (b + 1) * cw) << name;
                // Shrinking the bounds by 3 keeps the button's edge out of the count, so the
                // matches have to come from its inside, where the text is.
                EXPECT_GT (shot.countNear (button.reduced (3), theme::colours::text, 90), 3) << name << " bus " << b;
            }
        }
    }
}
} // namespace

// The EQ editor: rebinding to a track, the analyser tap and bypass words, RESET, keys, mute in
// solo mode, the track menu, closing through the owner, and the root view's overlay slot.

#include "InstrumentTestSupport.h"
#include "MessageLoop.h"

#include "ui/instrument/EqEditorView.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Each test starts with an editor already open on track 3. Its two callbacks only count closes and
// list reported tracks, so a close request leaves this editor alive and can be repeated.
struct EqEditorFixture : ProcessorFixture
{
    ScopedDarkPaletteReset resetPalette;
    int closes = 0;
    std::vector<int> trackReports;
    // Declared last, so the counter and the list that its callbacks write to are constructed
    // before the editor and destroyed after it.
    std::unique_ptr<EqEditorView> editor = makeEditor (3);

    // The size matches the card the root view lays out, 1020 x 450. The callbacks capture this
    // fixture, so a view made here must not outlive it.
    std::unique_ptr<EqEditorView> makeEditor (int track)
    {
        auto view = std::make_unique<EqEditorView> (
            *processor, service, track, [this] { ++closes; }, [this] (int t) { trackReports.push_back (t); });
        view->setBounds (0, 0, 1020, 450);
        return view;
    }

    CsoundEngine& engine() { return processor->getMutableLiveEngine(); }
    // setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted first. The
    // round trip can shift it slightly, which is why frequencies and Qs are later compared with a
    // tolerance.
    static void setPlain (juce::AudioParameterFloat& p, float v) { p.setValueNotifyingHost (p.convertTo0to1 (v)); }
};

TEST_F (EqEditorFixture, SwitchingTrackRebindsEveryKnobAndTapsTheTrack)
{
    EXPECT_EQ (engine().eqTapTrack.load(), 3);
    editor->setBypass (true);
    EXPECT_EQ (engine().eqBypassTrack.load(), 3);

    // BYPASS is still on for track 3 here, so the checks below show that the bypass word is
    // cleared to -1 and does not move on to track 7.
    editor->setTrack (7);
    EXPECT_EQ (engine().eqTapTrack.load(), 7);
    EXPECT_EQ (engine().eqBypassTrack.load(), -1) << "a track change turns BYPASS off";
    EXPECT_FALSE (editor->bypassButton.getToggleState());
    EXPECT_EQ (editor->trackName.getButtonText(), "M TOM");
    EXPECT_EQ (editor->curve.track, 7);
    for (int b = 0; b < EqEditorView::numBands; ++b)
        for (int k = 0; k < 3; ++k)
        {
            // The knobs lie in one flat array, three per band in the order frequency, gain, Q: the
            // gain of band 2 is at 2 * 3 + 1 = 7.
            auto& view = *editor->sliders[(size_t) (b * 3 + k)];
            auto& expected = processor->getEqParameter (b, k, 7);
            // Addresses are compared, because two tracks can hold equal values and a knob still
            // bound to the old track would then pass.
            ASSERT_EQ (view.parameter, &expected) << b << " " << k;
            // The knob drives the new track's parameter, not the old one's.
            const auto& range = expected.getNormalisableRange();
            const float target = range.convertFrom0to1 (0.8f);
            // The synchronous notification reaches the slider's listeners before setValue returns,
            // so the parameter can be read on the next line without draining messages.
            view.slider.setValue (target, juce::sendNotificationSync);
            EXPECT_NEAR (expected.get(), target, (range.end - range.start) * 0.01f) << b << " " << k;
            EXPECT_NE (processor->getEqParameter (b, k, 3).get(), expected.get()) << b << " " << k;
        }
    EXPECT_EQ (editor->sliders[1]->captionLabel.getText(), "Gain");
    EXPECT_EQ (editor->sliders[1]->slider.getTooltip(), tooltipText ("eq.gain"));
    EXPECT_TRUE ((bool) editor->sliders[1]->slider.getProperties()["bipolar"]) << "gain is bipolar";
}

TEST_F (EqEditorFixture, ArrowsWrapAndReportTheTrack)
{
    editor->setTrack (0);
    // triggerClick posts the click as a message, so nothing has happened until the messages are
    // drained. The tracks run from 0 to 11: back from 0 gives 11, and forward from 11 gives 0.
    editor->trackPrevious.triggerClick();
    drainMessages();
    EXPECT_EQ (editor->track, 11);
    editor->trackNext.triggerClick();
    drainMessages();
    EXPECT_EQ (editor->track, 0);
    // The list holds just the two arrow clicks, so the direct setTrack (0) above reported nothing.
    EXPECT_EQ (trackReports, (std::vector<int> { 11, 0 }));

    // The menu comes with its result handler, so the test can hand in a choice without showing a
    // popup.
    const auto menu = editor->buildTrackMenu();
    int items = 0, ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
    {
        ++items;
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (items, 12);
    // Item IDs are the track plus one, since JUCE returns 0 for a dismissed menu. Track 0 is
    // therefore ticked as item 1, and result 3 below selects track 2.
    EXPECT_EQ (ticked, 1);
    menu.onResult (0);
    EXPECT_EQ (editor->track, 0) << "a dismissed menu changes nothing";
    menu.onResult (3);
    EXPECT_EQ (editor->track, 2);
    EXPECT_EQ (trackReports.back(), 2);
}

TEST_F (EqEditorFixture, BypassResetAndDestruction)
{
    editor->bypassButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (editor->bypassed);
    EXPECT_TRUE (editor->curve.bypassed);
    EXPECT_EQ (editor->bypassButton.getTooltip(), tooltipText ("eq.bypass.on"));
    EXPECT_EQ (engine().eqBypassTrack.load(), 3);

    // The gains become -4, -1.5, 1, 3.5 and 6 dB. None of them is 0, so RESET has to change every
    // band to pass.
    for (int b = 0; b < EqEditorView::numBands; ++b)
        setPlain (processor->getEqParameter (b, 1, 3), -4.0f + (float) b * 2.5f);
    setPlain (processor->getEqParameter (2, 0, 3), 3000.0f);
    setPlain (processor->getEqParameter (2, 2, 3), 5.0f);
    editor->resetButton.triggerClick();
    drainMessages();
    for (int b = 0; b < EqEditorView::numBands; ++b)
        EXPECT_EQ (processor->getEqParameter (b, 1, 3).get(), 0.0f) << b;
    EXPECT_NEAR (processor->getEqParameter (2, 0, 3).get(), 3000.0f, 30.0f) << "frequencies stay";
    EXPECT_NEAR (processor->getEqParameter (2, 2, 3).get(), 5.0f, 0.05f) << "Qs stay";

    // The editor is destroyed while BYPASS is still on. The engine belongs to the processor and
    // lives on, so without this cleanup track 3 would stay tapped and bypassed with no editor left
    // to undo it.
    editor.reset();
    EXPECT_EQ (engine().eqTapTrack.load(), -1);
    EXPECT_EQ (engine().eqBypassTrack.load(), -1) << "closing the editor restores the EQ";
}

TEST_F (EqEditorFixture, KeysCloseOrAreSwallowed)
{
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)) == false);
    // Closing is posted, so the count means something only after draining: it would be 0 here even
    // if Ctrl+Escape had asked for a close.
    drainMessages();
    EXPECT_EQ (closes, 0) << "Ctrl+Escape does not close";
    // Returning true tells JUCE the key is used up, so it does not travel on to the parent
    // components. G stops here with or without Shift, while Ctrl+G and X are passed on.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('g', {}, 'g')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('G', juce::ModifierKeys::shiftModifier, 'G')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('g', juce::ModifierKeys::ctrlModifier, 'g')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x', {}, 'x')));
    // The owner may destroy the editor in its close callback, as the root view does, and doing
    // that inside the editor's own key handler would delete the object whose method is still
    // running.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 0) << "the close is posted, not run inside the key handler";
    drainMessages();
    EXPECT_EQ (closes, 1);
    editor->doneButton.triggerClick();
    drainMessages();
    EXPECT_EQ (closes, 2);
}

TEST_F (EqEditorFixture, MuteIsDisabledInSoloModeAndKeepsShowingItsState)
{
    editor->muteButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (service.isTrackMuted (3));
    EXPECT_TRUE (editor->muteButton.getToggleState());

    // Soloing another track is enough to enter solo mode. The service is changed directly here, so
    // refreshTrackStates is called to make the buttons read the new state.
    service.setTrackSoloed (5, true, false);
    editor->refreshTrackStates();
    EXPECT_FALSE (editor->muteButton.isEnabled());
    EXPECT_TRUE (editor->muteButton.getToggleState());
    // Calling the handler directly skips the button's own enabled check, so the handler itself has
    // to leave the mute as it is.
    editor->muteButton.onClick(); // even if a click got through
    EXPECT_TRUE (service.isTrackMuted (3));

    editor->soloButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (service.isTrackSoloed (3));
    EXPECT_FALSE (service.isTrackSoloed (5)) << "a plain click solos exclusively";
}

TEST_F (EqEditorFixture, RootViewOpensOneEditorOverTheEditorArea)
{
    // The engine has a single tap word and a single bypass word, so the fixture's editor goes
    // first and cannot disturb the values written by the one the root view opens.
    editor.reset();
    auto root = std::make_unique<RootViewV2> (*processor, service, processor->getUserSettings());
    root->setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
    root->instrumentPanel.onDidRequestEq (4);
    ASSERT_NE (root->eqEditor, nullptr);
    auto* first = root->eqEditor.get();
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (20, 78, 1020, 450));
    EXPECT_EQ (first->getParentComponent(), root.get());
    EXPECT_EQ (first->track, 4);
    root->_openEqEditor (9);
    EXPECT_EQ (root->eqEditor.get(), first) << "a second request does nothing";

    // The new track travels from the editor through its report callback to the root view, and both
    // the processor's selection and the instrument panel must follow from 4 to 5.
    first->trackNext.triggerClick();
    drainMessages();
    EXPECT_EQ (processor->getSelectedInstrumentTrack(), 5);
    EXPECT_EQ (root->instrumentPanel.getShownTrack(), 5);

    first->requestClose();
    drainMessages();
    // The root view has destroyed the editor by now, so first dangles and only the root's own
    // pointer may be examined.
    EXPECT_EQ (root->eqEditor, nullptr);
    EXPECT_EQ (processor->getLiveEngine().eqTapTrack.load(), -1);
}

// The EQ editor covers the step editor and the pad bank. The step editor's drop shadow belongs to
// the step editor: left around the card, it showed on the card's left and top edges only. Like
// the other cards, the EQ editor lies flat on the window; the shadow comes back when it closes.
TEST_F (EqEditorFixture, NoHalfShadowShowsAroundTheOpenEditor)
{
    editor.reset();
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        RootViewV2 root (*processor, service, processor->getUserSettings());
        root.setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
        const juce::String suffix = theme == 1 ? "light" : "dark";
        // Just outside the card on each side: left, top (over the step editor's half and over the
        // pad bank's half), right and bottom.
        const juce::Point<float> beside[] = { { 10.0f, 300.0f }, { 300.0f, 70.0f }, { 800.0f, 70.0f }, { 1057.0f, 300.0f }, { 300.0f, 553.0f } };

        const auto closed = renderSnapshot (root, 1.0f, "root-eq-closed-" + suffix);
        if (theme == 1) // on the dark window the shadow is too faint to tell in one pixel
        {
            EXPECT_FALSE (closeTo (closed.at (10.0f, 300.0f), theme::colours::windowBackground, 3)) << "the step editor's shadow";
        }

        root.instrumentPanel.onDidRequestEq (2);
        ASSERT_NE (root.eqEditor, nullptr);
        for (float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (root, scale, "root-eq-open-" + suffix);
            // The card spans x 20 to 1040 and y 78 to 528, so these points lie 10 pixels to its
            // left, 8 above, 17 to its right and 25 below.
            for (const auto p : beside)
                EXPECT_TRUE (closeTo (shot.at (p.x, p.y), theme::colours::windowBackground, 3))
                    << suffix << " @" << scale << "x at " << p.toString() << ": " << describe (shot.at (p.x, p.y));
        }

        root.eqEditor->requestClose();
        // The close is posted, so messages run until the root view has dropped the editor. Going
        // on earlier would photograph the card again.
        ASSERT_TRUE (pumpUntil ([&root] { return root.eqEditor == nullptr; }, "the EQ editor to close"));
        const auto again = renderSnapshot (root, 1.0f, "root-eq-closed-" + suffix);
        // The reference is the first picture, not the window colour, so the same check serves both
        // themes.
        EXPECT_TRUE (closeTo (again.at (10.0f, 300.0f), closed.at (10.0f, 300.0f), 2)) << "the shadow is back";
    }
}

TEST_F (EqEditorFixture, EditorInBothThemes)
{
    editor.reset();
    // One boost and one cut on track 2, the track shown below, keep the curve in the pictures from
    // being flat.
    setPlain (processor->getEqParameter (1, 1, 2), 5.0f);
    setPlain (processor->getEqParameter (3, 1, 2), -6.0f);
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        auto view = makeEditor (2);
        for (float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("eq-editor-") + (theme == 1 ? "light" : "dark");
            auto shot = renderSnapshot (*view, scale, name);
            EXPECT_TRUE (closeTo (shot.at (4.0f, 300.0f), theme::colours::panelBackground, 4)) << name;
            // The band dots in accent, one per column.
            for (int b = 0; b < 5; ++b)
            {
                // The strip is split into five equal columns by whole-number division, and cx is
                // the left edge of column b. The dot is sampled 16 pixels to the right of that
                // edge.
                const int cx = view->bandStripArea.getX() + view->bandStripArea.getWidth() / 5 * b;
                EXPECT_TRUE (closeTo (shot.at ((float) cx + 16.0f, (float) view->bandStripArea.getY() + 6.0f), theme::colours::accent, 10))
                    << name << " band " << b;
            }
            EXPECT_GT (view->curve.getHeight(), 250) << name;
            // Slider 14 is the Q of the last band, 4 * 3 + 2. With a strip 1000 wide, a column is
            // 200 and each knob (200 - 12) / 3 = 62, so the right edge is at 800 + 6 + 186 = 992
            // from the strip's left.
            EXPECT_EQ (view->sliders[14]->getRight(), view->bandStripArea.getX() + (view->bandStripArea.getWidth() / 5) * 4 + 6
                                                          + 3 * ((view->bandStripArea.getWidth() / 5 - 12) / 3))
                << name;
        }
    }
}

// The card covers the generator row and ends above the message line, which stays whole and
// readable under it while the editor is open (a refusal, Generate's message): the card's edge
// never runs through the line's text.
TEST_F (EqEditorFixture, TheCardEndsAboveTheMessageLine)
{
    editor.reset();
    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        RootViewV2 root (*processor, service, processor->getUserSettings());
        root.setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
        service.setMessageLabel ("Pad 2 is locked: Paste leaves it unchanged.");
        root.instrumentPanel.onDidRequestEq (2);
        ASSERT_NE (root.eqEditor, nullptr);
        const juce::String suffix = theme == 1 ? "light" : "dark";

        const auto card = root.eqEditor->getBounds();
        const auto line = root.messageLabel.getBounds();
        EXPECT_FALSE (card.intersects (line)) << card.toString() << " and " << line.toString();
        // Not intersecting would also hold for a card below the line, so the order is checked as
        // well. Touching edges are allowed.
        EXPECT_LE (card.getBottom(), line.getY());
        // The casts give the list one element type, since the controls are of different classes.
        // Each control must lie wholly inside the card, because a partly covered one would stick
        // out at its edge.
        for (juce::Component* covered : { (juce::Component*) &root.generateButton, (juce::Component*) &root.styleSelector,
                                          (juce::Component*) &root.layerSelector, (juce::Component*) &root.componentSelector,
                                          (juce::Component*) &root.densitySelector, (juce::Component*) &root.tensionSelector,
                                          (juce::Component*) &root.styleCaption, (juce::Component*) &root.tensionCaption })
            EXPECT_TRUE (card.contains (covered->getBounds())) << covered->getBounds().toString() << " is not under the card";

        for (float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (root, scale, "root-eq-message-" + suffix);
            // Pixels near the text colour are counted over the whole line, so the check does not
            // depend on where the glyphs fall. The wide tolerance lets in smoothed glyph edges.
            EXPECT_GT (shot.countNear (line, theme::colours::secondaryText, 40), 30) << suffix << " @" << scale << "x: the line's text";
            // Between the card's edge and the line only the window shows.
            const auto below = juce::Point<float> ((float) line.getCentreX(), ((float) card.getBottom() + (float) line.getY()) / 2.0f);
            EXPECT_TRUE (closeTo (shot.at (below.x, below.y), theme::colours::windowBackground, 3))
                << suffix << " @" << scale << "x at " << below.toString() << ": " << describe (shot.at (below.x, below.y));
        }
        // The service belongs to the fixture and outlives this root view, so the message is
        // cleared before the next theme builds its own.
        service.setMessageLabel ({});
    }
}
} // namespace

// Clicks that reach the sound page through a real window: the Drive caption and the knobs
// listen with mouse listeners, which only the window's own event dispatch calls.

#include "InstrumentTestSupport.h"
#include "ui/WindowedSupport.h"

#include "ui/instrument/InstrumentEditView.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// A left click at a point of `target`, sent through the peer of the window that holds it.
void clickThroughPeer (juce::Component& window, juce::Component& target, juce::Point<int> local = { 6, 6 })
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&target, local).toFloat();
    // Each click a second after the last one: never a double click.
    static auto time = juce::Time::currentTimeMillis();
    time += 1000;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 1);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 2);
    drainMessages ("the click's messages");
}

TEST (WindowedSoundPage, DriveCaptionAndAssignClicksComeThroughTheWindow)
{
    ASSERT_TRUE (installHostXErrorHandler());
    auto processor = std::make_unique<GrovikAudioProcessor>();
    auto& service = processor->getProjectStateService();
    auto page = std::make_unique<InstrumentEditView> (*processor, service);
    page->setBounds (100, 100, 452, 182);
    page->addToDesktop (0);
    page->setVisible (true);
    drainMessages ("the window's first messages");
    page->showKnobPage (0);
    page->setTrack (4);

    auto& caption = page->getKnob (InstrumentEditView::driveKnob).captionLabel;
    for (const char* expected : { "Tube Drive", "Fuzz Drive", "Tape Drive" })
    {
        clickThroughPeer (*page, caption);
        EXPECT_EQ (caption.getText(), expected);
    }

    int finished = 0;
    page->onDidFinishLfoAssign = [&] { ++finished; };
    page->startLfoAssign (2);
    clickThroughPeer (*page, page->getKnob (0)); // Volume takes no LFO
    EXPECT_EQ (page->assignIndex, 2);
    page->showKnobPage (1);
    clickThroughPeer (*page, page->getKnob (11)); // nor Choke
    EXPECT_EQ (page->assignIndex, 2);
    clickThroughPeer (*page, page->getKnob (10).slider, page->getKnob (10).slider.getLocalBounds().getCentre()); // Crush
    EXPECT_EQ (page->assignIndex, -1);
    EXPECT_EQ (finished, 1);
    auto& p = processor->getParameters();
    EXPECT_EQ (p.lfoTrack[2]->getIndex(), 5);
    EXPECT_EQ (p.lfoTarget[2]->getIndex(), 6);
    page->showKnobPage (0);
    page->removeFromDesktop();
}
} // namespace

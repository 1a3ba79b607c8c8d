// The bar overview in a window, driven by pointer events through its window: the thumbnails
// pass every press to the overview, the strip's presses reach both the strip and the overview
// (which must not act on them twice), and two quick clicks arrive as a double-click.

#include "../WindowedSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "ui/beats/BottomPanelView.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

struct SelectedBars : BottomPanelDelegate
{
    std::vector<int> bars;
    void onDidSelectBar (int bar) override { bars.push_back (bar); }
};

struct OverviewWindow
{
    GrovikAudioProcessor processor;
    ProjectStateService& service = processor.getProjectStateService();
    SelectedBars delegate;
    BottomPanelView overview { processor, service, processor.getUserSettings(), &delegate };
    juce::int64 clock = (juce::int64) juce::Time::getMillisecondCounter();

    OverviewWindow()
    {
        overview.setBounds (0, 0, 470, 67);
        overview.addToDesktop (0);
        overview.setVisible (true);
        brindlex::test::drainMessages ("the window's first messages");
        service.getUndoManager().clearUndoHistory();
    }

    ~OverviewWindow() { overview.removeFromDesktop(); }

    void send (juce::Point<float> at, juce::ModifierKeys mods, int afterMs)
    {
        clock += afterMs;
        overview.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                              mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, clock);
    }

    // Press at the first point, move through the others with the button held, release at the last.
    void drag (std::initializer_list<juce::Point<float>> path)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        send (*path.begin(), {}, 1000); // long after any earlier click: never a double-click
        send (*path.begin(), left, 10);
        for (auto it = path.begin() + 1; it != path.end(); ++it)
            send (*it, left, 20);
        send (*(path.end() - 1), {}, 20);
        brindlex::test::drainMessages ("the gesture's messages");
    }

    void doubleClickAt (juce::Point<float> at)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        send (at, {}, 1000);
        send (at, left, 10);
        send (at, {}, 30);
        send (at, left, 60);
        send (at, {}, 30);
        brindlex::test::drainMessages ("the gesture's messages");
    }

    juce::Point<float> inBar (int bar)
    {
        return overview.getThumbnail (bar).getBounds().getCentre().toFloat();
    }
};

TEST (WindowedOverview, PointerGesturesReachTheOverviewOnce)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    OverviewWindow w;
    auto& service = w.service;

    // A click on a thumbnail picks its bar; a drag across thumbnails sets the loop.
    w.drag ({ w.inBar (6) });
    EXPECT_EQ (w.delegate.bars, std::vector<int> { 6 });
    w.drag ({ w.inBar (2), w.inBar (3), w.inBar (4) });
    EXPECT_EQ (service.getBeatStartBar (0), 2);
    EXPECT_EQ (service.getBeatEndBar (0), 4);
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions(), juce::StringArray ("Set start bar", "Set end bar"));

    // The strip's handles: a click records nothing, a drag of the end handle one step.
    service.getUndoManager().clearUndoHistory();
    const auto strip = w.overview.getLoopStrip().getBounds().toFloat();
    const auto& edges = w.overview.getLoopStrip().edges;
    const juce::Point<float> endHandle { strip.getX() + edges[5] - 2.0f, strip.getCentreY() };
    w.drag ({ endHandle });
    EXPECT_FALSE (service.getUndoManager().canUndo());
    w.drag ({ endHandle, endHandle.translated (30.0f, 0.0f), { strip.getX() + edges[7], strip.getCentreY() } });
    EXPECT_EQ (service.getBeatEndBar (0), 6);
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions(), juce::StringArray ("Set end bar"));
    EXPECT_EQ (w.delegate.bars, (std::vector<int> { 6, 2 })) << "strip presses pick no bar";

    // Two quick clicks on a loop bar while the own transport plays this pad: a jump.
    service.setSyncEnabled (false);
    w.processor.transportPlaying.store (true);
    w.processor.getMutableScheduler().playingSlot.store (0);
    w.doubleClickAt (w.inBar (5));
    EXPECT_EQ (w.processor.getScheduler().jumpBar.load(), 3);
    w.processor.transportPlaying.store (false);
}
} // namespace

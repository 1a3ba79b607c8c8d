/*
 * Drives the eight-bar overview and its loop strip with made-up pointer events and checks what
 * reaches the view, the project and the undo history. A loop edit is followed through three
 * stages: the pending range held by the view during a drag, the writes a listener sees on release,
 * and the undo steps these leave. The fixture clears the undo history after building the view, so
 * later steps come from the gesture under test. For transport jumps and the playhead no audio
 * runs: the tests set the scheduler's and processor's atomics and call the playhead update by
 * hand.
 */
#include "MessageLoop.h"
#include "PointerGestures.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "ui/beats/BottomPanelView.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace grovik;
using brindlex::test::doubleClick;
using brindlex::test::pointerEvent;
using brindlex::test::pointerGesture;
using brindlex::test::rightButton;

// Keeps repeated reports too, so a test can tell a bar reported twice from one reported once.
struct BarRecordingDelegate : BottomPanelDelegate
{
    std::vector<int> bars;
    void onDidSelectBar (int bar) override { bars.push_back (bar); }
};

// The loop range of the pad after each write, as listeners see it.
struct LoopWrites : ProjectStateService::Listener
{
    // The listener is registered for exactly the object's lifetime, so it must be destroyed before
    // the service. As a local of a test body it goes before the fixture's members.
    explicit LoopWrites (ProjectStateService& s) : service (s) { service.addListener (this); }
    ~LoopWrites() override { service.removeListener (this); }
    void onDidChangeBeat (int slot) override
    {
        // Both ends are read at the moment of the notification, so a state between two writes is
        // recorded as well, such as 2..6 on the way from 2..3 to 5..6.
        seen.push_back ({ service.getBeatStartBar (slot), service.getBeatEndBar (slot) });
    }

    ProjectStateService& service;
    std::vector<std::pair<int, int>> seen;
};

// The overview at the size the step editor gives it (470 x 67 design pixels): thumbnails of
// width 51 at x 8, 65, 123, 180, 238, 295, 353, 410, y 18..57.
struct Overview : ::testing::Test
{
    // The order of these members matters: the service belongs to the processor, and the overview
    // is built from the processor, the service and the delegate. They are constructed first and
    // destroyed last.
    GrovikAudioProcessor processor;
    ProjectStateService& service = processor.getProjectStateService();
    BarRecordingDelegate delegate;
    BottomPanelView overview { processor, service, processor.getUserSettings(), &delegate };

    void SetUp() override
    {
        overview.setBounds (0, 0, 470, 67);
        service.getUndoManager().clearUndoHistory();
    }

    // Arranges the loop of pad 0 and then drops the undo steps this made, so that a test sees just
    // the steps of its own gesture.
    void setLoop (int start, int end)
    {
        service.setBeatStartBar (0, start);
        service.setBeatEndBar (0, end);
        overview.refresh();
        service.getUndoManager().clearUndoHistory();
    }

    // A point in the overview at a fraction (0..1) across a bar's thumbnail, half-way down.
    juce::Point<float> inBar (int bar, float across = 0.5f)
    {
        // Bar 5 at the default 0.5 gives x 295 + 51 x 0.5 = 320.5 and y 18 + 19.5 = 37.5.
        const auto t = overview.getThumbnail (bar).getBounds().toFloat();
        return { t.getX() + t.getWidth() * across, t.getCentreY() };
    }

    juce::StringArray undoSteps() const { return service.getUndoManager().getUndoDescriptions(); }
};

TEST_F (Overview, LaysOutEightThumbnailsUnderTheStripWithItsBarEdges)
{
    // The left edges are 57 and 58 px apart in turn, an average pitch of 57.5, which leaves gaps
    // of 6 and 7 px between thumbnails 51 px wide.
    const int xs[] = { 8, 65, 123, 180, 238, 295, 353, 410 };
    for (int bar = 0; bar < 8; ++bar)
        EXPECT_EQ (overview.getThumbnail (bar).getBounds(), juce::Rectangle<int> (xs[bar], 18, 51, 39)) << "bar " << bar;

    auto& strip = overview.getLoopStrip();
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (8, 2, 454, 10));
    // Edges are in the strip's own coordinates, 8 px less than the overview's: bar 1 at x 65 has
    // its edge at 57. The ninth edge is the right side of bar 7, 410 + 51 - 8 = 453, not the
    // strip's width of 454.
    const float edges[] = { 0, 57, 115, 172, 230, 287, 345, 402, 453 };
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ (strip.edges[(size_t) i], edges[i]) << "edge " << i;

    // Both start as true, so a false can only come from the call.
    bool clicks = true, childClicks = true;
    overview.getThumbnail (2).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the overview takes every press over the thumbnails";
}

TEST_F (Overview, PressSelectsTheBarAtOnceAndShortMovesChangeNoLoop)
{
    // The second argument is where the pointer is now, the third where it was pressed; the drag
    // distance is the difference between them.
    overview.mouseDown (pointerEvent (overview, inBar (5), inBar (5)));
    EXPECT_EQ (service.getSelectedBar(), 5);
    EXPECT_EQ (delegate.bars, std::vector<int> { 5 });
    EXPECT_TRUE (overview.getThumbnail (5).isSelected());
    EXPECT_FALSE (overview.getThumbnail (0).isSelected());

    // 15 px toward bar 4 stays below the threshold: nothing pending, nothing written.
    overview.mouseDrag (pointerEvent (overview, inBar (5) - juce::Point<float> (15.0f, 0.0f), inBar (5)));
    // A pair of -1 means that no range is pending. The pointer is at x 305.5 here, still over bar
    // 5.
    EXPECT_EQ (overview.getPendingRange(), std::make_pair (-1, -1));
    overview.mouseUp (pointerEvent (overview, inBar (5) - juce::Point<float> (15.0f, 0.0f), inBar (5)));
    EXPECT_FALSE (service.getUndoManager().canUndo());

    // Pressing the bar already shown does not tell the editor again.
    pointerGesture (overview, { inBar (5) });
    EXPECT_EQ (delegate.bars, std::vector<int> { 5 });
    // A press between thumbnails (the gap) or under them selects nothing.
    pointerGesture (overview, { { 62.0f, 30.0f } });
    // Here x 100 is within bar 1 but y 63 is below the thumbnails' lower edge at 57. The press
    // before it, at x 62, fell between bar 0, which ends at 59, and bar 1, which starts at 65.
    pointerGesture (overview, { { 100.0f, 63.0f } });
    EXPECT_EQ (service.getSelectedBar(), 5);
}

TEST_F (Overview, DraggingAcrossThumbnailsShowsThePendingRangeAndCommitsItOnRelease)
{
    overview.mouseDown (pointerEvent (overview, inBar (5), inBar (5)));
    overview.mouseDrag (pointerEvent (overview, inBar (2), inBar (5)));
    EXPECT_EQ (overview.getPendingRange(), std::make_pair (2, 5)) << "dragging from bar 5 to bar 2";
    // The strip previews the pending range while the project still holds the old loop.
    EXPECT_EQ (overview.getLoopStrip().getStartBar(), 2);
    EXPECT_EQ (overview.getLoopStrip().getEndBar(), 5);
    EXPECT_EQ (service.getBeatStartBar (0), 0) << "nothing is written before the release";

    // Back past the press bar: the range turns around it.
    overview.mouseDrag (pointerEvent (overview, inBar (7), inBar (5)));
    EXPECT_EQ (overview.getPendingRange(), std::make_pair (5, 7));
    overview.mouseUp (pointerEvent (overview, inBar (7), inBar (5)));

    EXPECT_EQ (overview.getPendingRange(), std::make_pair (-1, -1));
    EXPECT_EQ (service.getBeatStartBar (0), 5);
    EXPECT_EQ (service.getBeatEndBar (0), 7);
    // The loop was 0..7 before the drag, so going to 5..7 changes the start alone.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Set start bar")) << "the end stayed at 7 and is not written";
}

TEST_F (Overview, CommittedRangesWriteOnlyChangedEndsAndNeverRunBackwards)
{
    struct Case
    {
        std::pair<int, int> before;
        int pressBar, releaseBar;
        std::vector<std::pair<int, int>> writes; // the loop after each write
        juce::StringArray steps;                 // newest first
    };
    // The end that moves outward is written first, so the loop never has its start after its end.
    // From 2..3 to 5..6, writing the start first would pass through 5..3; from 5..6 to 1..2,
    // writing the end first would pass through 5..2. The third case drags backwards over the
    // existing 1..2, which sorts to the same range and writes nothing.
    const Case cases[] = {
        { { 2, 3 }, 5, 6, { { 2, 6 }, { 5, 6 } }, { "Set start bar", "Set end bar" } },
        { { 5, 6 }, 1, 2, { { 1, 6 }, { 1, 2 } }, { "Set end bar", "Set start bar" } },
        { { 1, 2 }, 2, 1, {}, {} },
        { { 0, 7 }, 0, 3, { { 0, 3 } }, { "Set end bar" } },
    };
    for (const auto& c : cases)
    {
        setLoop (c.before.first, c.before.second);
        // Created after setLoop, so the arranging writes are not recorded.
        LoopWrites writes (service);
        pointerGesture (overview, { inBar (c.pressBar), inBar (c.releaseBar) });
        EXPECT_EQ (writes.seen, c.writes) << "from " << c.before.first << ".." << c.before.second;
        EXPECT_EQ (undoSteps(), c.steps);
        EXPECT_EQ (overview.getLoopStrip().getStartBar(), service.getBeatStartBar (0));
        EXPECT_EQ (overview.getLoopStrip().getEndBar(), service.getBeatEndBar (0));
    }

    // Each write is its own step: undo takes the range back one end at a time.
    setLoop (2, 3);
    pointerGesture (overview, { inBar (5), inBar (6) });
    // The start was written last, so it is undone first: 5..6 goes to 2..6, then to 2..3.
    service.getUndoManager().undo();
    EXPECT_EQ (std::make_pair (service.getBeatStartBar (0), service.getBeatEndBar (0)), std::make_pair (2, 6));
    service.getUndoManager().undo();
    EXPECT_EQ (std::make_pair (service.getBeatStartBar (0), service.getBeatEndBar (0)), std::make_pair (2, 3));
}

TEST_F (Overview, RightButtonDragsAndPressesOutsideTheThumbnailsLeaveTheLoopAlone)
{
    pointerGesture (overview, { inBar (1), inBar (4) }, rightButton);
    pointerGesture (overview, { { 100.0f, 63.0f }, { 300.0f, 63.0f } }); // under the thumbnails
    // A new pad loops over all eight bars, so 0..7 is the untouched state.
    EXPECT_EQ (service.getBeatStartBar (0), 0);
    EXPECT_EQ (service.getBeatEndBar (0), 7);
    EXPECT_FALSE (service.getUndoManager().canUndo());
}

//==============================================================================
// The strip's handles, pressed on the strip itself: a click writes nothing, a drag of one end
// writes that end alone.
TEST_F (Overview, StripHandleClickLeavesNoUndoStepAndOneEndDragWritesOneStep)
{
    auto& strip = overview.getLoopStrip();
    LoopWrites writes (service);

    // The loop is 0..7 here, with its outer edges at 0 and 453, so both points lie 2 px inside
    // their edge.
    const juce::Point<float> startHandle { 2.0f, 5.0f }, endHandle { 451.0f, 5.0f };
    pointerGesture (strip, { startHandle });
    pointerGesture (strip, { endHandle });
    EXPECT_TRUE (writes.seen.empty());
    EXPECT_FALSE (service.getUndoManager().canUndo()) << "a handle click changes nothing and records nothing";

    // The end handle to the edge between bars 4 and 5: the loop ends with bar 4.
    pointerGesture (strip, { endHandle, { 260.0f, 5.0f }, { 290.0f, 5.0f } });
    // The release at x 290 is nearest to edge 5 at 287. An end handle on edge n makes n - 1 the
    // last bar, since the end bar is part of the loop.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Set end bar"));
    EXPECT_EQ (writes.seen, (std::vector<std::pair<int, int>> { { 0, 4 } }));

    // The start handle to bar 2: one step for the start.
    service.getUndoManager().clearUndoHistory();
    // x 110 is nearest to edge 2 at 115, and a start handle on edge n makes n the first bar.
    pointerGesture (strip, { startHandle, { 110.0f, 5.0f } });
    EXPECT_EQ (undoSteps(), juce::StringArray ("Set start bar"));
    EXPECT_EQ (service.getBeatStartBar (0), 2);
    EXPECT_EQ (service.getBeatEndBar (0), 4);
}

// Checks the strip alone, without an overview or a project: which handle a press takes, which edge
// a drag snaps to, and how the two ends limit each other.
TEST (LoopRangeStrip, HandlesStayInOrderAndInsideTheBeat)
{
    // Bar edges 10 px apart, so that both handles can lie within reach of one press.
    LoopRangeStrip strip;
    strip.setBounds (0, 0, 100, 10);
    for (int i = 0; i < 9; ++i)
        strip.edges[(size_t) i] = 10.0f * (float) i;

    std::vector<std::pair<int, int>> committed, changing;
    strip.onRangeCommitted = [&] (int s, int e) { committed.push_back ({ s, e }); };
    strip.onRangeChanging = [&] (int s, int e) { changing.push_back ({ s, e }); };

    struct Case
    {
        std::pair<int, int> before;
        // Both are x positions in the strip; with edges 10 px apart, edge n lies at 10 x n.
        float press, dragTo;
        std::pair<int, int> after;
        const char* what;
    };
    // A handle's centre lies 2 px inside its edge. For 3..3 the centres are at 32 and 38, so a
    // press at 35 is 3 px from both and takes the start, while 36 takes the end. Dragging the end
    // to 55, midway between edges 5 and 6, picks edge 5 and so bar 4. Dragging the start of 2..3
    // to 71 picks edge 7, which is then limited to the end bar 3.
    const Case cases[] = {
        { { 2, 3 }, 22.0f, 71.0f, { 3, 3 }, "the start handle cannot pass the end bar" },
        { { 2, 3 }, 38.0f, 1.0f, { 2, 2 }, "the end handle cannot go before the start bar" },
        { { 2, 3 }, 38.0f, 200.0f, { 2, 7 }, "the end handle cannot go past bar 7" },
        { { 3, 3 }, 35.0f, 55.0f, { 3, 3 }, "equally near: the start handle is taken (and stops at the end)" },
        { { 3, 3 }, 36.0f, 55.0f, { 3, 4 }, "nearer the end handle: the end handle is taken" },
        { { 3, 5 }, 24.0f, 0.0f, { 0, 5 }, "a press 8 px from the start handle's centre takes it" },
        { { 3, 5 }, 90.0f, 0.0f, { 3, 5 }, "a press beyond reach of both handles takes none" },
        { { 3, 5 }, 64.0f, 65.0f, { 3, 5 }, "on equal distance to two edges the lower one counts" },
    };
    for (const auto& c : cases)
    {
        strip.setRange (c.before.first, c.before.second);
        // Cleared after setRange, so the counts below hold the gesture's callbacks alone.
        committed.clear();
        changing.clear();
        pointerGesture (strip, { { c.press, 5.0f }, { c.dragTo, 5.0f } });
        EXPECT_EQ (std::make_pair (strip.getStartBar(), strip.getEndBar()), c.after) << c.what;
        // The press at 90 is 32 px from the end handle of 3..5 and takes nothing. A held handle
        // reports once even if the range ends as it began, as in the drag from 35 to 55; leaving
        // out unchanged writes is up to the receiver.
        const bool held = c.press != 90.0f;
        EXPECT_EQ (committed.size(), held ? 1u : 0u) << c.what;
        EXPECT_EQ (changing.size(), held ? 1u : 0u) << c.what;
        if (held)
        {
            EXPECT_EQ (committed[0], c.after) << c.what;
        }
        EXPECT_EQ (strip.getDragHandle(), LoopRangeStrip::noHandle) << "released";
    }
}

//==============================================================================
TEST_F (Overview, StepRangeIsClampedAndReportedOnlyWhenItChanges)
{
    int reports = 0;
    overview.onDidChangeStepRange = [&] { ++reports; };
    EXPECT_EQ (overview.getSelectedStepRange(), std::make_pair (0, 128)) << "none selected: the whole beat";

    struct Case
    {
        int start, end, wantStart, wantEnd;
    };
    // The range is half-open, in steps of the whole beat (8 x 16 = 128). It is cut to 0..128 and
    // keeps at least one step, so -5, 0 becomes 0, 1 and 10, 5 becomes 10, 11.
    for (const auto c : { Case { -5, 0, 0, 1 }, Case { 120, 200, 120, 128 }, Case { 10, 5, 10, 11 }, Case { 16, 32, 16, 32 } })
    {
        overview.setSelectedStepRange (c.start, c.end);
        EXPECT_EQ (overview.getSelectedStepRange(), std::make_pair (c.wantStart, c.wantEnd)) << c.start << ", " << c.end;
    }
    EXPECT_EQ (reports, 4);
    overview.setSelectedStepRange (16, 32);
    EXPECT_EQ (reports, 4) << "the same range again is not reported";

    overview.clearSelectedStepRange();
    EXPECT_EQ (reports, 5);
    overview.clearSelectedStepRange();
    EXPECT_EQ (reports, 5) << "clearing without a range reports nothing";

    // The range belongs to its pad: selecting another pad drops it (the overview follows the
    // selection through the temporary tree).
    overview.setSelectedStepRange (4, 8);
    service.setSelectedBeatSlot (3);
    EXPECT_FALSE (overview.hasSelectedStepRange());
    // Five reports so far, one more for setting 4..8 and one for the pad change that drops it.
    EXPECT_EQ (reports, 7);
}

TEST_F (Overview, RegionModeDragsSelectQuarterBarsAndClicksStillPickBars)
{
    overview.regionMode = 1;
    int reports = 0;
    overview.onDidChangeStepRange = [&] { ++reports; };

    // From the second quarter of bar 1 to the first quarter of bar 0: steps 0..24.
    pointerGesture (overview, { inBar (1, 0.3f), inBar (0, 0.1f) });
    // A quarter bar is 4 steps. The press at 0.3 of bar 1 is in steps 20..24 and the release at
    // 0.1 of bar 0 in steps 0..4; the range covers both quarters and all between them.
    EXPECT_EQ (overview.getSelectedStepRange(), std::make_pair (0, 24));
    EXPECT_GE (reports, 1);
    EXPECT_TRUE (delegate.bars.empty()) << "a drag in region mode picks no bar";
    EXPECT_EQ (service.getBeatStartBar (0), 0) << "and sets no loop";
    EXPECT_EQ (service.getBeatEndBar (0), 7);

    // Within the threshold nothing is selected until the pointer has moved 16 px.
    overview.clearSelectedStepRange();
    overview.mouseDown (pointerEvent (overview, inBar (3, 0.1f), inBar (3, 0.1f)));
    // x goes from 185.1 to 200.1, which is already in the second quarter of bar 3, so the
    // threshold alone holds the selection back.
    overview.mouseDrag (pointerEvent (overview, inBar (3, 0.1f) + juce::Point<float> (15.0f, 0.0f), inBar (3, 0.1f)));
    EXPECT_FALSE (overview.hasSelectedStepRange());
    overview.mouseDrag (pointerEvent (overview, inBar (3, 0.1f) + juce::Point<float> (16.0f, 0.0f), inBar (3, 0.1f)));
    EXPECT_EQ (overview.getSelectedStepRange(), std::make_pair (48, 56)) << "quarters 0 and 1 of bar 3";
    // This release is 15.3 px from the press, back under the threshold, yet the gesture stays a
    // drag: it picks no bar.
    overview.mouseUp (pointerEvent (overview, inBar (3, 0.4f), inBar (3, 0.1f)));
    EXPECT_TRUE (delegate.bars.empty());

    // A click without a drag picks the bar and keeps the range.
    pointerGesture (overview, { inBar (6) });
    EXPECT_EQ (delegate.bars, std::vector<int> { 6 });
    EXPECT_EQ (overview.getSelectedStepRange(), std::make_pair (48, 56));
}

TEST_F (Overview, RightClickAsksForTheRangeMenuOnlyOverTheRangeInRegionMode)
{
    int menus = 0;
    overview.onDidRequestStepRangeMenu = [&] { ++menus; };
    const auto rightClick = [&] (juce::Point<float> at) {
        // Press and release at one point, so no drag can begin between them.
        overview.mouseDown (pointerEvent (overview, at, at, rightButton));
        overview.mouseUp (pointerEvent (overview, at, at, rightButton));
    };

    rightClick (inBar (2));
    EXPECT_EQ (menus, 0) << "no menu outside region mode";

    overview.regionMode = 1;
    for (int bar = 0; bar < 8; ++bar)
        rightClick (inBar (bar, 0.9f));
    EXPECT_EQ (menus, 8) << "with no range selected the whole beat is the range";

    menus = 0;
    // In bar 1 these steps cover the fractions 0.25 to 0.5. The right-clicks at 0.1 and 0.55 fall
    // just before and just after them, and the one at 0.3, on step 20, falls inside.
    overview.setSelectedStepRange (20, 24); // bar 1, second quarter
    rightClick (inBar (1, 0.1f));
    rightClick (inBar (1, 0.55f));
    rightClick (inBar (5));
    rightClick ({ 100.0f, 63.0f }); // under the thumbnails
    EXPECT_EQ (menus, 0);
    rightClick (inBar (1, 0.3f));
    EXPECT_EQ (menus, 1);
    EXPECT_TRUE (delegate.bars.empty()) << "right-clicks pick no bar";
}

//==============================================================================
TEST_F (Overview, DoubleClickMakesTheOwnTransportJumpToABarOfTheLoop)
{
    // The atomics set through this reference are the ones that the overview's double click reads
    // and writes.
    auto& scheduler = processor.getMutableScheduler();
    // Sets up the one state in which a jump is accepted: sync off in both places, the transport
    // running and the shown pad 0 playing. jumpBar at -1 means that no jump is waiting.
    const auto ownTransportPlaying = [&] {
        service.setSyncEnabled (false);
        processor.syncEnabled.store (false);
        processor.transportPlaying.store (true);
        scheduler.playingSlot.store (0);
        scheduler.jumpBar.store (-1);
    };

    setLoop (2, 5);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int bar;
        // The jump is counted from the loop's first bar, not from bar 0: bar 4 in a loop from bar
        // 2 is 2. A value of -1 expects no jump.
        int wantJump;
        // Cases that name no button use the left one.
        juce::ModifierKeys mods = brindlex::test::leftButton;
    };
    const Case cases[] = {
        { "bar 4 of a loop from bar 2", [] {}, 4, 2 },
        { "the loop's first bar", [] {}, 2, 0 },
        { "a bar outside the loop", [] {}, 6, -1 },
        { "the plug-in follows the host",
          [&] {
              // The processor's own flag is put back to false after the setting is changed, so the
              // project's setting alone has to stop the jump. The next case does the reverse.
              service.setSyncEnabled (true);
              processor.syncEnabled.store (false);
          },
          4, -1 },
        { "the audio thread follows the host's play head", [&] { processor.syncEnabled.store (true); }, 4, -1 },
        { "another pad plays", [&] { scheduler.playingSlot.store (3); }, 4, -1 },
        { "the transport stands", [&] { processor.transportPlaying.store (false); }, 4, -1 },
        { "right button", [] {}, 4, -1, rightButton },
    };
    for (const auto& c : cases)
    {
        // Restores the accepting state first, which also clears the jump left by the case before;
        // arrange then spoils a single condition.
        ownTransportPlaying();
        c.arrange();
        doubleClick (overview, inBar (c.bar), c.mods);
        EXPECT_EQ (scheduler.jumpBar.load(), c.wantJump) << c.what;
    }

    // The pending jump shows as a marker under its bar until the audio thread takes it.
    ownTransportPlaying();
    doubleClick (overview, inBar (4));
    // The marker adds the loop's start back: a waiting jump of 2 in a loop from bar 2 marks bar 4.
    overview.updatePlayhead (3, 0.3f);
    EXPECT_EQ (overview.getJumpMarkerBar(), 4);
    // Stands in for the audio thread taking the jump. The marker goes at the next playhead update,
    // not at the store.
    scheduler.jumpBar.store (-1);
    overview.updatePlayhead (4, 0.5f);
    EXPECT_EQ (overview.getJumpMarkerBar(), -1);
    EXPECT_FALSE (service.getUndoManager().canUndo()) << "a jump is no edit";
}

TEST_F (Overview, PlayheadRunsUnderThePlayingBarAndHidesWhenStopped)
{
    setLoop (2, 5); // four bars: each a quarter of the loop
    auto& playhead = overview.getPlayhead();
    struct Case
    {
        int bar;
        float loopPosition;
        juce::Rectangle<int> bounds;
    };
    // The position times 4 bars, less the bar's place in the loop, is the share of the bar played.
    // Bar 3 at 0.3125 gives 1.25 - 1 = 0.25, and 0.25 of 49 px is 12. Bar 4 at 0.2 gives 0.8 - 2,
    // below zero, so the width is 0. The left edge is 1 px inside the thumbnail.
    const Case cases[] = {
        { 3, 0.5f, { 181, 62, 49, 2 } },    // the very end of bar 3: the thumbnail's width less 2
        { 3, 0.3125f, { 181, 62, 12, 2 } }, // a quarter into bar 3
        { 2, 0.0f, { 124, 62, 0, 2 } },     // the loop's start
        { 4, 0.2f, { 239, 62, 0, 2 } },     // a stale position before the bar clamps to 0
        { 5, 1.0f, { 296, 62, 49, 2 } },
    };
    for (const auto& c : cases)
    {
        overview.updatePlayhead (c.bar, c.loopPosition);
        // Visible even at zero width: whether it shows depends on the bar, not on how far the bar
        // has played.
        EXPECT_TRUE (playhead.isVisible());
        EXPECT_EQ (playhead.getBounds(), c.bounds) << "bar " << c.bar << " at " << c.loopPosition;
    }

    // These are the values just outside bars 0..7 on either side.
    for (const int stopped : { -1, 8 })
    {
        overview.updatePlayhead (stopped, 0.4f);
        EXPECT_FALSE (playhead.isVisible());
        EXPECT_TRUE (playhead.getBounds().isEmpty());
    }
}

//==============================================================================
TEST_F (Overview, ThumbnailsFollowThePadsNotesAndTheSelection)
{
    // A kick on step 2 of bar 2 and a cabasa on the last step of bar 7.
    service.setStepActive (0, 34, true, true);
    service.setStepActive (11, 127, true, true);
    overview.refresh();
    // Rows run opposite to track numbers, so track 0 is row 11 and track 11 is row 0. Bit n stands
    // for step n of the bar: step 34 is 2 x 16 + 2 and sets bit 2, step 127 is 7 x 16 + 15 and
    // sets bit 15.
    EXPECT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 1 << 2) << "KICK is the bottom row";
    EXPECT_EQ (overview.getThumbnail (7).getOccupancy()[0].words[0], 1 << 15) << "CABASA is the top row";
    EXPECT_EQ (overview.getThumbnail (3).getOccupancy()[11].words[0], 0);

    // Another pad, selected through the project, shows its own notes at once.
    service.setSelectedBeatSlot (4);
    // There is no refresh call between the pad change and this check; the selection itself makes
    // the overview reload.
    EXPECT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 0);
    service.setSelectedBeatSlot (0);
    EXPECT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 1 << 2);

    // The step editor's bar, changed elsewhere, moves the selection mark on the next update.
    service.setSelectedBar (6);
    overview.updateSelectedBar();
    for (int bar = 0; bar < 8; ++bar)
        EXPECT_EQ (overview.getThumbnail (bar).isSelected(), bar == 6) << bar;
}

TEST_F (Overview, PadSelectedOnAnotherThreadIsShownOnTheMessageThread)
{
    // Notes go to the selected pad, so pad 2 is selected to receive one, then pad 0 again, whose
    // bar 2 is empty.
    service.setSelectedBeatSlot (2);
    service.setStepActive (0, 34, true, true);
    service.setSelectedBeatSlot (0);
    ASSERT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 0);

    // A host restoring its state off the message thread: the overview reloads only once the
    // posted change runs on the message thread.
    std::thread ([&] { service.getTemporaryStateTree().setProperty (keys::selectedPad, 2, nullptr); }).join();
    // The thread has been joined, so the property is already changed; what still waits is the
    // overview's reload.
    EXPECT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 0);
    brindlex::test::drainMessages ("the posted pad change");
    EXPECT_EQ (overview.getThumbnail (2).getOccupancy()[11].words[0], 1 << 2);
}

TEST (BeatThumbnail, CellColourGrowsWithTheShareOfNotes)
{
    const auto note = juce::Colour (0xff102030);
    EXPECT_TRUE (SingleBeatThumbnailView::cellColour (note, 0.0f).isTransparent());
    EXPECT_EQ (SingleBeatThumbnailView::cellColour (note, 1.0f), note);
    // Opacity does not follow the share in proportion: half the notes already give 85 percent,
    // 216.75 rounded to 217. The next check shows that the colour itself stays the same and only
    // its alpha changes.
    EXPECT_EQ (SingleBeatThumbnailView::cellColour (note, 0.5f).getAlpha(), 217); // 255 x 0.85
    EXPECT_EQ (SingleBeatThumbnailView::cellColour (note, 0.5f).withAlpha (1.0f), note);
}
} // namespace

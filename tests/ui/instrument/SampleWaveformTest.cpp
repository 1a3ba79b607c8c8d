// The waveform region editor: edge and new-region drags, the zero-crossing snap, the double-click,
// file drops, and on the sound page one undo step per gesture.

#include "InstrumentTestSupport.h"

#include "ui/instrument/InstrumentEditView.h"
#include "ui/instrument/SampleWaveformView.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Checks how presses, drags, double-clicks and dropped files on the waveform view become region
// reports, and how the sound page turns a gesture into one undoable project edit. The fixture
// stores what the view's callback sends as Report entries, so tests can check the order and the
// flags as well as the values. Generated WAV files put sign changes at known frames, which makes
// the snap on release predictable. The last test leaves the fixture and works through a real
// processor, its project state service and the page.
struct Report
{
    sample::Region region;
    // A simple drag sends one report with gestureStart and then one with final; a double-click
    // sets both on a single report.
    bool gestureStart, final;
};

// A view 208 wide (inner width 200: fraction p lies at x = 4 + 200 p) showing a file whose sign
// changes only at the frames listed.
struct WaveformFixture : ::testing::Test
{
    SampleWaveformView view;
    std::vector<Report> reports;
    juce::File folder = freshFolder ("waveform");

    WaveformFixture()
    {
        view.setBounds (0, 0, 208, 60);
        view.onDidChangeRegion = [this] (const sample::Region& r, bool g, bool f) { reports.push_back ({ r, g, f }); };
    }

    // 44.1 kHz mono, `frames` long, positive except over [from, to).
    juce::File squareFile (int frames, int from, int to, const juce::String& name = "square.wav")
    {
        juce::AudioBuffer<float> audio (1, frames);
        // The samples step between 0.5 and -0.5 and are never zero, so a crossing exists only as a
        // sign change at `from` or `to`. With from equal to to the range is empty and the file has
        // none.
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, i >= from && i < to ? -0.5f : 0.5f);
        const auto file = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE (writeWavFile (file, audio));
        return file;
    }

    void drag (float fromX, float toX)
    {
        // Press, a single move, release. The release repeats the move's position, so any
        // difference between the two reports comes from the release itself, such as the snap.
        view.mouseDown (leftAt (view, { fromX, 30.0f }));
        view.mouseDrag (mouseEvent (view, { toX, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { fromX, 30.0f }));
        view.mouseUp (mouseEvent (view, { toX, 30.0f }, {}, { fromX, 30.0f }));
    }
};

TEST_F (WaveformFixture, DragsMoveEdgesOrDrawANewRegion)
{
    view.setSampleFile (squareFile (44100, 0, 0)); // no crossing: nothing snaps
    ASSERT_TRUE (view.hasWaveform());
    struct Case
    {
        const char* what;
        sample::Region before;
        float fromX, toX;
        float start, end;
    };
    // With x = 4 + 200 p the edges 0.2 and 0.8 lie at 44 and 164. An edge jumps to the pointer
    // instead of moving by the distance dragged: pressed at 45 and released at 104 it gives 100 /
    // 200 = 0.5. Edges keep 0.005 apart, hence 0.795 and 0.205. In the narrow region the edges lie
    // at 104 and 108, so 107 is nearer the end and 106 is 2 px from both.
    const Case cases[] = {
        { "start edge", { 0.2f, 0.8f }, 45.0f, 104.0f, 0.5f, 0.8f },
        { "end edge", { 0.2f, 0.8f }, 163.0f, 184.0f, 0.2f, 0.9f },
        { "start past end", { 0.2f, 0.8f }, 44.0f, 200.0f, 0.795f, 0.8f },
        { "end to the far left", { 0.2f, 0.8f }, 164.0f, 0.0f, 0.2f, 0.205f },
        { "new region", { 0.2f, 0.8f }, 124.0f, 64.0f, 0.3f, 0.6f },
        { "both edges near: the nearer", { 0.5f, 0.52f }, 107.0f, 124.0f, 0.5f, 0.6f },
        { "both edges near: a tie takes start", { 0.5f, 0.52f }, 106.0f, 64.0f, 0.3f, 0.52f },
    };
    for (const auto& c : cases)
    {
        // Written straight into the view, which sends no report; the list is cleared for the
        // reports of the previous case.
        view.region = c.before;
        view.region.reverse = true;
        reports.clear();
        drag (c.fromX, c.toX);
        // One report for the move and one for the release; the press sends none. Fatal, because
        // the lines below index both entries.
        ASSERT_EQ (reports.size(), 2u) << c.what;
        EXPECT_TRUE (reports[0].gestureStart && ! reports[0].final) << c.what;
        EXPECT_TRUE (! reports[1].gestureStart && reports[1].final) << c.what;
        EXPECT_NEAR (reports[1].region.start, c.start, 1.0e-4) << c.what;
        EXPECT_NEAR (reports[1].region.end, c.end, 1.0e-4) << c.what;
        EXPECT_TRUE (reports[1].region.reverse) << "flags are kept: " << c.what;
        EXPECT_EQ (view.dragMode, SampleWaveformView::DragMode::None);
    }
}

TEST_F (WaveformFixture, ClicksTinyRegionsAndMissingSamplesReportNothing)
{
    view.region = { 0.2f, 0.8f };
    drag (104.0f, 104.0f); // no sample: presses are ignored
    EXPECT_TRUE (reports.empty());

    view.setSampleFile (squareFile (44100, 0, 0));
    drag (104.0f, 104.0f); // a click without movement
    // Half a pixel is 0.5 / 200 = 0.0025, under the smallest width, so the old region has to
    // survive as well.
    drag (104.0f, 104.5f); // a new region narrower than 0.005
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (view.region, (sample::Region { 0.2f, 0.8f }));
}

TEST_F (WaveformFixture, DoubleClickPlaysTheWholeSampleKeepingTheFlags)
{
    // No file is set in this test: unlike a press, the double-click does not depend on a waveform.
    view.region = { 0.3f, 0.4f, true, true };
    view.mouseDoubleClick (leftAt (view, { 50.0f, 30.0f }, 2));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].region, (sample::Region { 0.0f, 1.0f, true, true }));
    EXPECT_TRUE (reports[0].gestureStart && reports[0].final);
}

TEST_F (WaveformFixture, ReleasedEdgesSnapToAZeroCrossingWithin5ms)
{
    // Sign changes at frames 22200 and 30000 of 44100; 5 ms = 220 frames.
    view.setSampleFile (squareFile (44100, 22200, 30000));
    struct Case
    {
        float p;
        float expected;
    };
    // 22100 and 22300 lie on either side of the crossing, so the search must look both ways. The
    // two ends of the file have no crossing in reach and stay exact.
    const Case cases[] = {
        { 22100.0f / 44100.0f, 22200.0f / 44100.0f }, // 100 frames away: snaps
        { 22300.0f / 44100.0f, 22200.0f / 44100.0f },
        { 21900.0f / 44100.0f, 21900.0f / 44100.0f }, // 300 frames away: stays
        { 0.0f, 0.0f },
        { 1.0f, 1.0f },
    };
    // One frame is about 2.3e-5 of the file, so this tolerance accepts only the crossing's own
    // frame.
    for (const auto& c : cases)
        EXPECT_NEAR (view.snapToZeroCrossing (c.p), c.expected, 1.0e-6) << c.p * 44100.0f;

    // A drag's release snaps the edge it moved: start near 22200 lands on it.
    view.region = { 0.1f, 0.9f };
    // One pixel covers about 220 frames here, so the target needs a fractional x, about 104.45, to
    // land 50 frames before the crossing.
    const float x = 4.0f + 200.0f * (22150.0f / 44100.0f);
    // 24 is 4 + 200 * 0.1, exactly on the start edge, so this drag moves that edge and draws no
    // new region.
    drag (24.0f, x);
    ASSERT_FALSE (reports.empty());
    EXPECT_NEAR (reports.back().region.start, 22200.0f / 44100.0f, 1.0e-6);
    EXPECT_NEAR (reports.back().region.end, 0.9f, 1.0e-6);
}

TEST_F (WaveformFixture, DropsTakeOneSampleFileThatFits)
{
    const auto good = squareFile (4410, 0, 100, "GOOD.WAV");
    // The dot in the folder name catches a check that takes the extension from the first dot of
    // the path.
    const auto dotted = folder.getChildFile ("kit.v2").getChildFile ("hat.wav");
    writeSample (dotted);
    const auto slow = writeSample (folder.getChildFile ("slow.wav"), 22050.0);
    const auto other = folder.getChildFile ("sound.mp3");
    other.replaceWithText ("x");

    EXPECT_FALSE (view.isInterestedInFileDrag ({ good.getFullPathName(), dotted.getFullPathName() })) << "two files";
    EXPECT_FALSE (view.isInterestedInFileDrag ({ other.getFullPathName() }));
    EXPECT_TRUE (view.isInterestedInFileDrag ({ good.getFullPathName() })) << "capitals";
    EXPECT_TRUE (view.isInterestedInFileDrag ({ dotted.getFullPathName() })) << "a dot in the folder";

    std::vector<juce::File> dropped;
    int rejected = 0;
    view.onDidDropFile = [&] (const juce::File& f) { dropped.push_back (f); };
    view.onDidRejectFile = [&] { ++rejected; };

    view.fileDragEnter ({ good.getFullPathName() }, 5, 5);
    EXPECT_TRUE (view.isDropHovered());
    // The drag entered with the good file but delivers the 22050 Hz one: the hover mark must go
    // even when the drop is refused.
    view.filesDropped ({ slow.getFullPathName() }, 5, 5);
    EXPECT_FALSE (view.isDropHovered());
    EXPECT_EQ (rejected, 1);
    EXPECT_FALSE (view.hasWaveform()) << "a refused drop leaves the view as it was";

    view.filesDropped ({ dotted.getFullPathName() }, 5, 5);
    // The list holds this file alone, so the refused drop never reached onDidDropFile.
    EXPECT_EQ (dropped, std::vector<juce::File> { dotted });
    EXPECT_EQ (view.getSampleFile(), dotted);
    EXPECT_TRUE (view.hasWaveform());
}

// The view draws what the loader would play and nothing of a file the loader refuses: a header
// claiming thousands of channels once made it allocate terabytes (the host died) or, through the
// thumbnail's own reader, spin for ever.
TEST_F (WaveformFixture, AFileTheLoaderRefusesShowsNothingAndAllocatesNothing)
{
    for (const auto& header : hostileWavHeaders)
    {
        const auto file = folder.getChildFile ("hostile.wav");
        ASSERT_TRUE (header.writeTo (file)) << header.name;
        view.setSampleFile (file);
        EXPECT_EQ (view.getSampleFile(), file) << header.name;
        EXPECT_FALSE (view.hasWaveform()) << header.name;
        EXPECT_EQ (view.snapToZeroCrossing (0.5f), 0.5f) << header.name;
        // Every round reuses one path, so the view is emptied here; otherwise the next header
        // would arrive under a file the view already holds.
        view.setSampleFile ({});
    }

    // Four channels are within what the loader plays (its first two).
    juce::AudioBuffer<float> quad (4, 4410);
    quad.clear();
    // A single non-zero sample in the first channel, with the other three silent, is enough for
    // the file to count as a waveform.
    quad.setSample (0, 100, 0.5f);
    const auto quadFile = folder.getChildFile ("quad.wav");
    ASSERT_TRUE (writeWavFile (quadFile, quad));
    view.setSampleFile (quadFile);
    EXPECT_TRUE (view.hasWaveform());
}

TEST (SoundPageRegion, EachGestureIsOneUndoStepAndFlagsFollowTheProject)
{
    auto processor = std::make_unique<GrovikAudioProcessor>();
    auto& service = processor->getProjectStateService();
    // The page refers to the processor and its service, so it is declared after them and destroyed
    // first.
    InstrumentEditView page (*processor, service);
    page.setBounds (0, 0, 452, 182);
    page.setTrack (3);
    const auto folder = freshFolder ("page-region");
    // Set on the waveform directly, because a press without a sample would be ignored.
    page.waveform.setSampleFile (writeSample (folder.getChildFile ("tom.wav"), 44100.0, 1, 1.0));
    auto& w = page.waveform;
    const float iw = (float) w.getWidth() - 8.0f;

    // Starting from an empty history lets canUndo() prove further down that the whole drag left
    // exactly one step.
    service.getUndoManager().clearUndoHistory();
    // The region still covers the whole sample, with its edges at the far ends, so a press in the
    // middle draws a new one from 0.5.
    w.mouseDown (leftAt (w, { 4.0f + 0.5f * iw, 10.0f }));
    for (float p : { 0.6f, 0.7f, 0.8f })
        w.mouseDrag (mouseEvent (w, { 4.0f + p * iw, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 { 4.0f + 0.5f * iw, 10.0f }));
    w.mouseUp (mouseEvent (w, { 4.0f + 0.8f * iw, 10.0f }, {}, { 4.0f + 0.5f * iw, 10.0f }));
    // The tolerance leaves room for the release, which may snap the edges to a nearby crossing.
    EXPECT_NEAR (service.getSampleRegion (3).start, 0.5f, 0.01f);
    EXPECT_NEAR (service.getSampleRegion (3).end, 0.8f, 0.01f);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Edit sample region");
    service.getUndoManager().undo();
    EXPECT_TRUE (service.getSampleRegion (3).isDefault()) << "one undo takes back the whole drag";
    EXPECT_FALSE (service.getUndoManager().canUndo());

    // REV twice: back where it was, two steps, and the button follows the project.
    page.reverseButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (service.getSampleRegion (3).reverse);
    EXPECT_TRUE (page.reverseButton.getToggleState());
    // The second click restores the old value but is a step of its own, not merged with the first.
    page.reverseButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (service.getSampleRegion (3).reverse);
    EXPECT_FALSE (page.reverseButton.getToggleState());
    // No messages are drained after this undo, so the button and the waveform must follow the
    // project within the call itself.
    service.getUndoManager().undo();
    EXPECT_TRUE (service.getSampleRegion (3).reverse);
    EXPECT_TRUE (page.reverseButton.getToggleState());
    EXPECT_TRUE (w.region.reverse);
    // The second undo takes back the first click and empties the history, so the two clicks made
    // exactly two steps.
    service.getUndoManager().undo();
    EXPECT_FALSE (service.getUndoManager().canUndo());

    page.loopButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (service.getSampleRegion (3).loop);
    EXPECT_FALSE (service.getSampleRegion (2).loop) << "only the shown track";
}
} // namespace

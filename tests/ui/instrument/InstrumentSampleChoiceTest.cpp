// The sample row: stepping through a track's samples with the delayed apply, the label and the
// waveform's status text, the import's acceptance rules and the sample browser it opens.

#include "InstrumentTestSupport.h"

#include "ui/instrument/InstrumentContainerView.h"

#include <sys/stat.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Runs the container inside a host component and checks which sample each action leaves in the
// store. A step changes the label at once and keeps a pending choice, which a timer later writes
// to the store's sampleOption; a track change or a browser pick in between drops it. Tests
// therefore call the timer callback themselves or pump the message loop. They fill the store
// before selectTrack, which brings the label and waveform up to date. The callback handed to the
// container counts refused imports.
struct SampleRowFixture : ProcessorFixture
{
    CustomLookAndFeel look;
    int rejections = 0;
    juce::Component host;
    std::unique_ptr<InstrumentContainerView> container;

    SampleRowFixture()
    {
        host.setBounds (0, 0, 1074, 563);
        container = std::make_unique<InstrumentContainerView> (*processor, service, processor->getUserSettings(), look,
                                                               [this] { ++rejections; });
        container->setBounds (588, 78, 452, 344);
        container->overlayHost = &host;
        host.addAndMakeVisible (*container);
    }

    ~SampleRowFixture() override
    {
        // The container goes first, while host, look and the processor it was built with still
        // exist, and before the base destructor waits for sample loads.
        container.reset();
    }

    // Steps once and lets the delayed apply run.
    int stepAndApply (int delta)
    {
        container->stepSampleOption (delta);
        container->timerCallback();
        return store.sampleOption[(size_t) container->getShownTrack()];
    }
};

TEST_F (SampleRowFixture, ArrowsStepThroughTheChoicesAndWrap)
{
    struct Case
    {
        bool ownFile;
        int start;
        int delta;
        std::vector<int> expected;
    };
    // Option 0 is the track's own file and 1 to 3 are the factory files. Without an own file the
    // list is 1, 2, 3, so a step up from 3 wraps to 1 and skips 0. An option outside the list
    // counts as the first entry: 9 is taken as 1, and one step up gives 2.
    const Case cases[] = {
        { true, 0, 1, { 1, 2, 3, 0 } },
        { true, 0, -1, { 3, 2, 1, 0 } },
        { false, 1, 1, { 2, 3, 1 } },
        { false, 0, 1, { 2 } },   // not in the list: steps from the first entry
        { false, 0, -1, { 3 } },  // ... to its neighbours
        { false, 9, 1, { 2 } },
    };
    for (const auto& c : cases)
    {
        setUpChoices (6, 3, c.ownFile);
        store.sampleOption[6] = c.start;
        container->selectTrack (6);
        std::vector<int> seen;
        for (size_t i = 0; i < c.expected.size(); ++i)
            seen.push_back (stepAndApply (c.delta));
        EXPECT_EQ (seen, c.expected) << "own " << c.ownFile << " from " << c.start << " by " << c.delta;
    }
}

TEST_F (SampleRowFixture, TheLabelLeadsAndTheSoundFollowsAfterThePause)
{
    setUpChoices (2, 3, false);
    store.sampleOption[2] = 1;
    container->selectTrack (2);
    EXPECT_EQ (container->sampleLabel.getText(), "factory1");

    container->nextSampleButton.onClick(); // what a click on ">" runs
    EXPECT_EQ (container->sampleLabel.getText(), "factory2") << "the label shows the choice at once";
    EXPECT_EQ (store.sampleOption[2], 1) << "the sound has not changed yet";
    // Both arrows stay disabled until the sound has caught up, so clicks on them cannot pile up a
    // second step.
    EXPECT_FALSE (container->previousSampleButton.isEnabled());
    EXPECT_FALSE (container->nextSampleButton.isEnabled());
    EXPECT_NEAR (container->nextSampleButton.getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (container->isTimerRunning());

    pumpUntil ([&] { return store.sampleOption[2] == 2; }, "the sound after the pause");
    EXPECT_EQ (store.sampleOption[2], 2);
    EXPECT_TRUE (container->nextSampleButton.isEnabled());
    EXPECT_FLOAT_EQ (container->nextSampleButton.getAlpha(), 1.0f);
    EXPECT_FALSE (container->isTimerRunning()) << "it fires once per step";
    EXPECT_EQ (container->editView.waveform.getSampleFile().getFileName(), "factory2.wav");
}

TEST_F (SampleRowFixture, ATrackChangeOrABrowserPickDropsAPendingStep)
{
    setUpChoices (2, 3, false);
    setUpChoices (3, 3, false);
    store.sampleOption[2] = 1;
    store.sampleOption[3] = 1;
    container->selectTrack (2);
    container->stepSampleOption (1);
    container->selectTrack (3); // within the 250 ms
    // A step that had survived the track change would fire during this wait and show up in one of
    // the two tracks' options.
    pumpTimerTicks (InstrumentContainerView::sampleApplyDelayMs, 2, "the track change");
    EXPECT_EQ (store.sampleOption[3], 1) << "the new track is left alone";
    EXPECT_EQ (store.sampleOption[2], 1) << "the step was dropped with its track";
    EXPECT_EQ (container->sampleLabel.getText(), "factory1");
    EXPECT_TRUE (container->nextSampleButton.isEnabled());

    container->stepSampleOption (1);
    container->showSampleBrowser();
    ASSERT_NE (container->getSampleBrowser(), nullptr);
    // Rows count from 0 and this track has no own file, so row 2 is option 3. The pending step
    // would have given 2, which tells the two outcomes apart.
    container->getSampleBrowser()->browser.pickRow (2); // factory3
    pumpTimerTicks (InstrumentContainerView::sampleApplyDelayMs, 2, "the pick");
    EXPECT_EQ (store.sampleOption[3], 3) << "the pick wins over the step";
    EXPECT_EQ (container->getSampleBrowser(), nullptr) << "the browser is gone after its dismissal";
}

TEST_F (SampleRowFixture, LabelAndStatusTexts)
{
    const auto folder = freshFolder ("texts");
    const auto existing = writeSample (folder.getChildFile ("Big Kick.v2.wav")).getFullPathName();
    const auto missing = folder.getChildFile ("gone.wav").getFullPathName();
    const auto hostile = folder.getChildFile ("wide.wav");
    ASSERT_TRUE (writeWavClaiming (hostile, 30000, 44100, 16, 0xfffffff0u, 30000 * 2 * 2));
    struct Case
    {
        int option;
        juce::String custom;
        int factoryCount;
        juce::String label, status;
    };
    // Only the last extension is cut, so "Big Kick.v2.wav" keeps its ".v2". A missing file and one
    // that exists but cannot be played get different texts, and an option beyond the factory list
    // is labelled with its number.
    const Case cases[] = {
        { 0, {}, 0, "Custom (empty)", "No sample loaded" },
        { 0, existing, 0, "Big Kick.v2", {} },
        { 0, missing, 0, "gone", "gone.wav not found" },
        { 0, hostile.getFullPathName(), 0, "wide", "wide is not a sample that can be played" },
        { 1, {}, 1, "factory1", {} },
        { 7, {}, 1, "Option 7", "No sample loaded" },
    };
    for (const auto& c : cases)
    {
        // For track 0 this recreates the folder "texts0", not "texts", so the files written above
        // are not deleted.
        setUpChoices (0, c.factoryCount, false, "texts");
        // Has to follow setUpChoices, which empties the custom path when no own file is wanted.
        store.customPath[0] = c.custom;
        store.sampleOption[0] = c.option;
        container->selectTrack (0);
        EXPECT_EQ (container->sampleLabel.getText(), c.label) << c.option << " " << c.custom;
        EXPECT_EQ (container->editView.waveform.statusText, c.status) << c.option << " " << c.custom;
        EXPECT_EQ (container->editView.waveform.hasWaveform(), c.status.isEmpty()) << c.option << " " << c.custom;
    }
}

TEST_F (SampleRowFixture, AKitChangeRefreshesTheShownTrack)
{
    setUpChoices (0, 2, false);
    store.sampleOption[0] = 1;
    container->selectTrack (0);
    store.sampleOption[0] = 2; // as a kit load records it
    // The label and waveform must follow from this message alone. It is sent synchronously, so the
    // checks need no draining.
    processor->kitChangeBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (container->sampleLabel.getText(), "factory2");
    EXPECT_EQ (container->editView.waveform.getSampleFile().getFileName(), "factory2.wav");
}

TEST_F (SampleRowFixture, NothingToChooseMeansTheArrowsAndTheLabelDoNothing)
{
    setUpChoices (1, 0, false);
    store.sampleOption[1] = 0;
    container->selectTrack (1);
    container->stepSampleOption (1);
    EXPECT_FALSE (container->isTimerRunning());
    // An option of -1 marks that no step is pending; 0 could not, since it stands for the own
    // file.
    EXPECT_EQ (container->getPendingSample().option, -1);
    container->showSampleBrowser();
    EXPECT_EQ (container->getSampleBrowser(), nullptr);
}

TEST_F (SampleRowFixture, ImportTakesOnlyFilesTheEngineCanPlay)
{
    const auto folder = freshFolder ("imports");
    const auto dotted = folder.getChildFile ("sounds.v1").getChildFile ("snare.wav");
    const auto fifo = folder.getChildFile ("fifo.wav");
    // Opening a FIFO for reading normally blocks until a writer appears, so the import has to
    // refuse it without waiting on it, or the test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    struct Case
    {
        juce::File file;
        double rate;
        int channels;
        double seconds;
        bool accepted;
    };
    // 30 seconds is still taken, while 30.01 seconds at 44100 Hz is 441 frames too long. The rates
    // from 44100 up pass and the two lower ones fail, as does the file with six channels.
    const Case cases[] = {
        { folder.getChildFile ("a.wav"), 44100.0, 2, 30.0, true },
        { folder.getChildFile ("b.wav"), 44100.0, 2, 30.01, false },
        { folder.getChildFile ("c.wav"), 48000.0, 1, 1.0, true },
        { folder.getChildFile ("d.wav"), 96000.0, 2, 1.0, true },
        { folder.getChildFile ("e.wav"), 22050.0, 1, 1.0, false },
        { folder.getChildFile ("f.wav"), 32000.0, 1, 1.0, false },
        { folder.getChildFile ("g.wav"), 44100.0, 6, 0.5, false },
        { dotted, 44100.0, 1, 0.5, true },
        { folder.getChildFile ("not-audio.wav"), 0.0, 0, 0.0, false },
        { fifo, 0.0, 0, 0.0, false },
    };
    container->selectTrack (4);
    for (const auto& c : cases)
    {
        // A rate of 0 marks the entries that are not WAVs. The FIFO already exists and is left as
        // it is, so only the text file is created here.
        if (c.rate > 0.0)
            writeSample (c.file, c.rate, c.channels, c.seconds);
        else if (! c.file.exists())
            c.file.replaceWithText ("not a sound");
        const int before = rejections;
        const auto previous = store.customPath[4];
        EXPECT_EQ (container->takeSampleFile (c.file), c.accepted) << c.file.getFileName();
        EXPECT_EQ (rejections - before, c.accepted ? 0 : 1) << c.file.getFileName();
        // A refused file must leave the previous path in place, so the track keeps the last sample
        // that was taken.
        EXPECT_EQ (store.customPath[4], c.accepted ? c.file.getFullPathName() : previous) << c.file.getFileName();
        if (c.accepted)
        {
            EXPECT_EQ (store.sampleOption[4], 0);
            EXPECT_EQ (container->sampleLabel.getText(), c.file.getFileNameWithoutExtension());
        }
    }
}

TEST_F (SampleRowFixture, BrowserCardSitsUnderTheLabelInsideTheScreen)
{
    setUpChoices (5, 3, true);
    container->selectTrack (5);
    container->showSampleBrowser();
    auto* browser = container->getSampleBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getParentComponent(), &host);
    EXPECT_EQ (browser->getBounds(), host.getLocalBounds());
    // Label (102, 166, 202, 16) in the container at (588, 78); 4 rows: 4 * 19 + 20 = 96.
    EXPECT_EQ (browser->card, juce::Rectangle<int> (588 + 102, 78 + 186, 202, 96));
    EXPECT_EQ (browser->browser.rowTexts.size(), 4);

    container->showSampleBrowser(); // a second open does nothing
    EXPECT_EQ (container->getSampleBrowser(), browser);

    browser->dismiss();
    EXPECT_NE (container->getSampleBrowser(), nullptr) << "deleted after the dismissal returns, not inside it";
    drainMessages ("the posted dismissal");
    EXPECT_EQ (container->getSampleBrowser(), nullptr);

    // Many choices near the right edge: moved left, limited to the space below the label.
    setUpChoices (5, 40, false);
    container->setBounds (588, 78, 220, 344);
    container->showSampleBrowser();
    browser = container->getSampleBrowser();
    ASSERT_NE (browser, nullptr);
    const auto label = container->sampleLabel.getBounds();
    // The card is kept 4 pixels inside the container's right edge: 588 + 220 - 4 = 804.
    EXPECT_EQ (browser->card.getRight(), 588 + 220 - 4);
    // Forty rows would need 40 * 19 + 20 = 780 pixels, more than the container has. With the label
    // at y 166 and 16 high, 344 - 16 - 166 - 8 leaves 154.
    EXPECT_EQ (browser->card.getHeight(), 344 - label.getHeight() - label.getY() - 8);
}
} // namespace

// The kit browser's right-hand column: track rows with their samples, locks and re-rolls, the
// source toggles and their guard, the sound folder, and generated kits with the scan they wait
// for, through the real processor and its kit-folder service.

#include "KitBrowserSupport.h"

#include "library/KitCandidates.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct KitSources : KitBrowserFixture
{
    void sources (bool factory, bool external, const juce::String& path = {})
    {
        folder().useFactory = factory;
        folder().useExternal = external;
        folder().setFolder (path);
    }
};

TEST_F (KitSources, TrackRowsShowEachSampleAMissingFileAndTheLock)
{
    setUpChoices (0, 3, false);
    setUpChoices (1, 2, true);
    setUpChoices (2, 2, false);
    store.sampleOption[0] = 2;
    store.sampleOption[1] = 0;
    store.sampleOption[2] = 4; // beyond its list
    store.sampleOption[3] = 0;
    store.customPath[3] = freshFolder ("rows").getChildFile ("Lost clap.wav").getFullPathName();
    folder().setLocked (1, true);

    auto view = makeView();
    const struct
    {
        int track;
        const char* text;
        bool missing, locked;
    } rows[] = {
        { 0, "factory2", false, false },
        { 1, "mine", false, true },
        { 2, "No sample", false, false },
        { 3, "Lost clap (not found)", true, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.track);
        auto& row = *view->trackRows[(size_t) r.track];
        EXPECT_EQ (row.sampleText(), r.text);
        EXPECT_EQ (row.missing, r.missing);
        EXPECT_EQ (row.getTooltip(), r.missing ? "Lost clap not found" : "");
        EXPECT_EQ (row.lockButton.getToggleState(), r.locked);
        EXPECT_EQ (row.lockButton.getTooltip(), tooltipText (r.locked ? "kits.lock.on" : "kits.lock"));
    }
    EXPECT_EQ (view->trackRows[1]->rerollButton.getBounds().getX(), 318);
    EXPECT_EQ (view->trackRows[1]->lockButton.getBounds().getX(), 290);

    // The lock button flips the track's lock (no undo step) and shows it; it never toggles itself.
    const auto undoBefore = service.getUndoManager().getUndoDescription();
    click (view->trackRows[0]->lockButton);
    EXPECT_TRUE (folder().isLocked (0));
    EXPECT_TRUE (view->trackRows[0]->lockButton.getToggleState());
    click (view->trackRows[1]->lockButton);
    EXPECT_FALSE (folder().isLocked (1));
    EXPECT_FALSE (view->trackRows[1]->lockButton.getToggleState());
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), undoBefore);

    // A re-roll changes its track whatever the lock, as one undo step, and answers at once.
    folder().useExternal = false;
    click (view->trackRows[0]->rerollButton);
    EXPECT_NE (store.sampleOption[0], 2);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Re-roll KICK");
    EXPECT_EQ (view->trackRows[0]->sampleText(), "factory" + juce::String (store.sampleOption[0]));
    EXPECT_EQ (status (*view), "");
}

TEST_F (KitSources, TheTogglesNeverSwitchOffTheLastSource)
{
    auto view = makeView();
    const struct
    {
        const char* name;
        bool factory, external;
        juce::ToggleButton DrumKitView::*toggle;
        bool factoryAfter, externalAfter;
    } cases[] = {
        { "factory off, external on", true, true, &DrumKitView::factoryToggle, false, true },
        { "factory off, external off", true, false, &DrumKitView::factoryToggle, true, false },
        { "external off, factory off", false, true, &DrumKitView::externalToggle, false, true },
        { "external off, factory on", true, true, &DrumKitView::externalToggle, true, false },
        { "factory back on", false, true, &DrumKitView::factoryToggle, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sources (c.factory, c.external);
        view->refreshAll();
        view->showWarning ("old");
        click (view.get()->*c.toggle);
        EXPECT_EQ (folder().useFactory.load(), c.factoryAfter);
        EXPECT_EQ (folder().useExternal.load(), c.externalAfter);
        EXPECT_EQ (view->factoryToggle.getToggleState(), c.factoryAfter) << "a refused toggle is put back";
        EXPECT_EQ (view->externalToggle.getToggleState(), c.externalAfter);
        EXPECT_EQ (status (*view), "");
    }
}

TEST_F (KitSources, TheSoundFolderTicksExternalAndEnablesOnePack)
{
    auto view = makeView();
    sources (true, false);
    view->refreshAll();
    EXPECT_EQ (view->folderLabel.getText(), "None chosen");
    EXPECT_FALSE (view->onePackToggle.isEnabled());

    const auto chosen = freshFolder ("Crate Digs");
    view->useSoundFolder (juce::File());
    EXPECT_FALSE (folder().useExternal.load()) << "a cancelled dialog changes nothing";
    view->useSoundFolder (chosen);
    EXPECT_EQ (folder().getFolder(), chosen.getFullPathName());
    EXPECT_TRUE (folder().useExternal.load());
    EXPECT_TRUE (view->externalToggle.getToggleState());
    EXPECT_EQ (view->folderLabel.getText(), "Crate Digs");
    EXPECT_EQ (view->folderLabel.getTooltip(), chosen.getFullPathName());
    EXPECT_TRUE (view->onePackToggle.isEnabled());
    EXPECT_FALSE (folder().isScanning()) << "choosing does not scan";

    click (view->onePackToggle);
    EXPECT_TRUE (folder().onePack.load());
    click (view->factoryToggle);
    click (view->externalToggle);
    EXPECT_TRUE (folder().useExternal.load()) << "the last source stays on";
    click (view->factoryToggle);
    click (view->externalToggle);
    EXPECT_FALSE (view->onePackToggle.isEnabled()) << "external off";

    chosen.deleteRecursively();
    click (view->externalToggle);
    EXPECT_EQ (view->folderLabel.getText(), "None chosen");
    EXPECT_FALSE (view->onePackToggle.isEnabled()) << "the folder has gone";
}

TEST_F (KitSources, WithoutAUsableSourceGenerateWarnsAndChangesNothing)
{
    // No factory samples anywhere but where a case puts them.
    for (int t = 0; t < numTracks; ++t)
    {
        store.factoryOptions[(size_t) t].clear();
        store.factoryOptionCount[(size_t) t] = 0;
    }
    auto view = makeView();
    const struct
    {
        bool factory, external;
        int factoryChoices;
        const char* warning;
    } cases[] = {
        { false, true, 3, "Choose a sound folder, or tick Factory." },
        { true, false, 0, "Tick External to use the sound folder." },
        { true, true, 0, "Choose a sound folder, or tick Factory." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.warning);
        setUpChoices (4, c.factoryChoices, false);
        sources (c.factory, c.external);
        const auto before = kitContentText (*processor->writeKitXml());
        const auto undo = service.getUndoManager().getUndoDescription();
        for (juce::Button* trigger : std::initializer_list<juce::Button*> { &view->generateButton, &view->trackRows[4]->rerollButton })
        {
            view->clearStatus();
            click (*trigger);
            EXPECT_EQ (status (*view), c.warning);
            EXPECT_TRUE (view->isStatusWarning());
        }
        EXPECT_EQ (kitContentText (*processor->writeKitXml()), before);
        EXPECT_EQ (service.getUndoManager().getUndoDescription(), undo);
        EXPECT_FALSE (folder().isScanning());
    }
}

TEST_F (KitSources, AGenerateThatScansShowsScanningThenClearsOrWarns)
{
    writeUserKit ("Shed");
    auto view = makeView();
    clickRow (*view, rowOf (*view, "Shed", false), 2);

    // A folder of drum sounds: scanned on the first Generate, cleared when it ends; the kit
    // keeps its name and is now edited.
    const auto drums = makeSoundFolder ("Drum Crate", { "Kick 1.wav", "Snare 1.wav", "Hat closed.wav", "Clap.wav" });
    view->useSoundFolder (drums);
    click (view->factoryToggle);
    ASSERT_FALSE (folder().useFactory.load());
    // The button's own handler, with no message delivered before the check. The scan cannot
    // publish its results while the test holds their lock: a four-file scan can otherwise end
    // between two lines on a busy machine, and the second click would then meet no scan.
    {
        const juce::ScopedLock holdResults (folder().getResultLock());
        view->generateButton.onClick();
        EXPECT_EQ (status (*view), "Scanning Drum Crate...");
        EXPECT_FALSE (view->isStatusWarning());
        ASSERT_TRUE (folder().isScanning());
        view->generateButton.onClick(); // a second request during the scan adds nothing
        EXPECT_EQ (status (*view), "Scanning Drum Crate...");
    }
    waitForScan();
    EXPECT_EQ (status (*view), "");
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Generate kit");
    EXPECT_TRUE (store.customPath[0].startsWith (drums.getFullPathName()));
    view->timerCallback();
    EXPECT_EQ (view->kitNameLabel.getText(), "Shed *");

    // With results at hand the next Generate answers at once.
    click (view->generateButton);
    EXPECT_EQ (status (*view), "");

    // A folder without drum sounds.
    const auto empty = freshFolder ("Field Recordings");
    empty.getChildFile ("notes.txt").replaceWithText ("no drums here");
    view->useSoundFolder (empty);
    view->generateButton.onClick();
    EXPECT_EQ (status (*view), "Scanning Field Recordings...");
    waitForScan();
    EXPECT_EQ (status (*view), "No drum sounds found in Field Recordings. Loops and files over 8 s are skipped.");
    EXPECT_TRUE (view->isStatusWarning());
}

TEST_F (KitSources, ClosingTheBrowserDuringAScanIsSafe)
{
    juce::StringArray names;
    for (int i = 0; i < 60; ++i)
        names.add ("Perc " + juce::String (i) + ".wav");
    names.add ("Kick.wav");
    const auto drums = makeSoundFolder ("Big Crate", names);
    sources (false, true, drums.getFullPathName());

    auto view = makeView();
    view->generateButton.onClick();
    ASSERT_EQ (status (*view), "Scanning Big Crate...");
    view.reset();
    waitForScan();
    // The request still ends as it would have: the kit is generated from the folder.
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Generate kit");

    // A browser opened afterwards works normally.
    view = makeView();
    click (view->generateButton);
    EXPECT_EQ (status (*view), "");
}

// A drawn file that turns out to be no sound keeps its track's sample, and the browser says so.
TEST_F (KitSources, AnUnreadableDrawnFileIsReportedInTheStatusLineAndTheTrackKeepsItsSample)
{
    const auto drums = makeSoundFolder ("Odd Crate", { "Kick.wav" });
    drums.getChildFile ("Snare.wav").replaceWithText ("this is no audio");
    setUpChoices (2, 2, false);
    store.sampleOption[2] = 2;
    sources (false, true, drums.getFullPathName());
    kit::seedThreadRandomForTesting (99);

    auto view = makeView();
    click (view->generateButton);
    waitForScan();
    EXPECT_EQ (status (*view), "Error: unreadable sample for SNARE; kept the previous sound.");
    EXPECT_TRUE (view->isStatusWarning());
    EXPECT_EQ (store.sampleOption[2], 2);
    EXPECT_EQ (view->trackRows[2]->sampleText(), "factory2");
    EXPECT_EQ (view->trackRows[0]->sampleText(), "Kick");

    // The next request that goes well clears it.
    drums.getChildFile ("Snare.wav").deleteFile();
    folder().setFolder (drums.getFullPathName());
    click (view->generateButton);
    waitForScan();
    EXPECT_EQ (status (*view), "");
}
} // namespace

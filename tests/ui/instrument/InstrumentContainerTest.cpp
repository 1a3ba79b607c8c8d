// The instrument screen's container: its pages, the routing buttons, the track menu of a tile
// and the LFO assignment that passes through the Sound page.

#include "InstrumentTestSupport.h"
#include "MessageLoop.h"
#include "ui/LayoutChecks.h"

#include "ui/instrument/InstrumentContainerView.h"
#include "ui/theme/TooltipCatalogue.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Runs the whole instrument screen against a real processor and service, and checks that a button
// press, tile click or menu result reaches both the visible page and the model behind it. Tests
// press buttons through click(), which drains the message loop, while menu handlers and panel
// callbacks are called directly. Routing, locks and samples live in the processor, service and
// store and outlast a container, so table tests set them again for each case. The container comes
// last among the members because its construction uses the look and the rejection counter, and
// they must outlive it.
struct ContainerFixture : ProcessorFixture
{
    CustomLookAndFeel look;
    int rejections = 0;
    std::unique_ptr<InstrumentContainerView> container = makeContainer();

    std::unique_ptr<InstrumentContainerView> makeContainer()
    {
        auto view = std::make_unique<InstrumentContainerView> (*processor, service, processor->getUserSettings(), look,
                                                               [this] { ++rejections; });
        view->setBounds (0, 0, 452, 344);
        view->setVisible (true);
        return view;
    }

    // Returns only after the queued click has been handled, so a test can check page and routing
    // on the next line.
    void click (juce::Button& b)
    {
        b.triggerClick();
        drainMessages();
    }
};

TEST_F (ContainerFixture, LayoutPutsTilesAboveTheSoundPageAndTheSampleRowOnItsNameRow)
{
    auto& c = *container;
    // T = min(344 - 36, (316 * 4) / 10) = 126
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &c.fxButton, { 380, 4, 72, 20 } },        { &c.modButton, { 304, 4, 72, 20 } },
        { &c.kitsButton, { 228, 4, 72, 20 } },      { &c.allAudioButton, { 0, 4, 72, 20 } },
        { &c.allMidiButton, { 76, 4, 72, 20 } },    { &c.fxPanel, { 0, 36, 452, 308 } },
        { &c.lfoPanel, { 0, 36, 452, 308 } },       { &c.tiles, { 0, 36, 452, 126 } },
        { &c.editView, { 0, 162, 452, 182 } },      { &c.previousSampleButton, { 76, 166, 22, 16 } },
        { &c.outputModeButton, { 396, 166, 52, 16 } }, { &c.importButton, { 340, 166, 52, 16 } },
        { &c.nextSampleButton, { 308, 166, 22, 16 } }, { &c.sampleLabel, { 102, 166, 202, 16 } },
    };
    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    // On every page, what shows stays inside the container and apart; only the sample row lies
    // over the sound page's name row. Lower, the rows' heights shrink and stay so.
    const StackedPairs sampleRowOverSoundPage { { &c.editView, &c.previousSampleButton }, { &c.editView, &c.sampleLabel },
                                                { &c.editView, &c.nextSampleButton },     { &c.editView, &c.importButton },
                                                { &c.editView, &c.outputModeButton } };
    // At 60 high only 24 pixels remain below the top 36, which tests that squeezed rows neither
    // overlap nor leave the container.
    for (int height : { 344, 60 })
    {
        c.setBounds (0, 0, 452, height);
        for (int page : { 0, 1, 2 })
        {
            // Each page is checked after the resize, because a different set of children is
            // visible on each one.
            c.showPage (page);
            expectChildrenInsideAndApart (c, "page " + std::to_string (page) + ", " + std::to_string (height) + " high",
                                          sampleRowOverSoundPage);
        }
    }
}

TEST_F (ContainerFixture, PageButtonsSwitchPagesAndTheSampleRowFollows)
{
    struct Case
    {
        const char* presses; // F = "FX", M = "MOD"
        bool midiRouted;
        int page;
        bool sampleRow, outputButton;
    };
    // A button opens its page, or returns to Sound when its page is already open. So FF goes 0, 1,
    // 0, while MF goes 0, 2, 1 and leaves MOD switched off.
    const Case cases[] = {
        { "", false, 0, true, true },
        { "F", false, 1, false, false },
        { "FF", false, 0, true, true },    // FX twice returns to Sound
        { "M", false, 2, false, false },
        { "MM", false, 0, true, true },
        { "MF", false, 1, false, false },  // only FX toggled
        { "FM", false, 2, false, false },
        { "", true, 0, false, true },      // a MIDI track hides the sample row, keeps the button
    };
    for (const auto& c : cases)
    {
        // A new container starts on the Sound page, so no case inherits the page of the one
        // before. The service is shared, which is why the routing is set in each case, including
        // back to audio.
        container = makeContainer();
        service.setTrackMidiRouting (0, c.midiRouted);
        // Comes after the routing change, so the container takes up the track with the routing
        // this case asks for.
        container->selectTrack (0);
        for (const char* p = c.presses; *p != 0; ++p)
            click (*p == 'F' ? container->fxButton : container->modButton);

        const juce::String label = juce::String (c.presses) + (c.midiRouted ? " midi" : "");
        auto& v = *container;
        EXPECT_EQ (v.getCurrentPage(), c.page) << label;
        EXPECT_EQ (v.fxButton.getToggleState(), c.page == 1) << label;
        EXPECT_EQ (v.modButton.getToggleState(), c.page == 2) << label;
        EXPECT_EQ (v.fxPanel.isVisible(), c.page == 1) << label;
        EXPECT_EQ (v.lfoPanel.isVisible(), c.page == 2) << label;
        EXPECT_EQ (v.tiles.isVisible(), c.page == 0) << label;
        EXPECT_EQ (v.editView.isVisible(), c.page == 0) << label;
        // The list type is spelled out because the pointers have different types, buttons and a
        // label, and no common type could be deduced from them.
        for (juce::Component* row : std::initializer_list<juce::Component*> { &v.previousSampleButton, &v.nextSampleButton,
                                                                               &v.sampleLabel, &v.importButton })
            EXPECT_EQ (row->isVisible(), c.sampleRow) << label;
        EXPECT_EQ (v.outputModeButton.isVisible(), c.outputButton) << label;
        // The button names the routing it would switch to, not the current one: a track on MIDI
        // offers Audio.
        EXPECT_EQ (v.outputModeButton.getButtonText(), c.midiRouted ? "Audio" : "MIDI") << label;
    }
}

TEST_F (ContainerFixture, RoutingButtonsRouteTracksAndRebindTheSoundPage)
{
    // A track other than the first is shown, so the single-track button further down can be told
    // from one that always changes track 0.
    container->selectTrack (3);
    click (container->allMidiButton);
    for (int t = 0; t < 12; ++t)
        EXPECT_TRUE (service.isTrackMidiRouted (t)) << t;
    EXPECT_TRUE (container->editView.isMidiMode()) << "the shown track switches to its MIDI settings at once";
    EXPECT_TRUE (container->editView.midiSettings.isVisible());
    EXPECT_EQ (container->outputModeButton.getButtonText(), "Audio");

    // This button affects the shown track only: track 3 returns to audio while its neighbour,
    // track 2, stays on MIDI.
    click (container->outputModeButton); // the current track back to audio
    EXPECT_FALSE (service.isTrackMidiRouted (3));
    EXPECT_TRUE (service.isTrackMidiRouted (2));
    EXPECT_FALSE (container->editView.isMidiMode());
    EXPECT_EQ (container->outputModeButton.getButtonText(), "MIDI");
    EXPECT_EQ (container->outputModeButton.getTooltip(), tooltipText ("inst.toMidi"));

    click (container->allAudioButton);
    for (int t = 0; t < 12; ++t)
        EXPECT_FALSE (service.isTrackMidiRouted (t)) << t;
}

TEST_F (ContainerFixture, SelectTrackShowsItEverywhere)
{
    container->selectTrack (7);
    EXPECT_EQ (container->getShownTrack(), 7);
    EXPECT_EQ (container->tiles.getSelectedTrack(), 7);
    EXPECT_EQ (container->editView.getTrack(), 7);
    EXPECT_EQ (container->editView.nameLabel.getText(), "M TOM");

    // A tile click goes through the same path and tells the processor.
    auto& crash = container->tiles.getTile (10);
    // The mouse event is handled directly, so no drain is needed. Container, processor and name
    // label must all have moved to track 10 when it returns.
    crash.mouseDown (leftAt (crash, { 5.0f, 5.0f }));
    EXPECT_EQ (container->getShownTrack(), 10);
    EXPECT_EQ (processor->getSelectedInstrumentTrack(), 10);
    EXPECT_EQ (container->editView.nameLabel.getText(), "CRASH");
}

// Keeps its own copy of what the tests compare, so the values remain valid after the iterator has
// moved on.
struct MenuItem
{
    juce::String text;
    bool enabled, ticked;
};

// Indexes the entries by their ID, so tests do not depend on menu order. Headers and separators
// have ID 0 and stay out of the map; the header text is handed back only if the caller passes a
// string for it.
std::map<int, MenuItem> itemsOf (const juce::PopupMenu& menu, juce::String* header = nullptr)
{
    std::map<int, MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader && header != nullptr)
            *header = item.text;
        if (item.itemID != 0)
            items[item.itemID] = { item.text, item.isEnabled, item.isTicked };
    }
    return items;
}

TEST_F (ContainerFixture, TrackMenuModelFollowsSourcesAndLocks)
{
    auto& folder = processor->getKitFolderService();
    // With external sounds off and every count at zero, factory samples are the only source left,
    // and each case decides whether they are available.
    folder.useExternal.store (false);
    for (auto& count : store.factoryOptionCount)
        count = 0;

    struct Case
    {
        bool factory;
        int choicesOnTrack5;
        bool locked;
        bool rerollEnabled;
        const char* rerollText;
    };
    const Case cases[] = {
        { true, 0, false, false, "Re-roll" },  // nothing can supply a sound
        { false, 3, false, false, "Re-roll" }, // factory samples switched off
        { true, 3, false, true, "Re-roll" },
        { true, 3, true, false, "Re-roll (unlock the track first)" },
    };
    for (const auto& c : cases)
    {
        folder.useFactory.store (c.factory);
        // The count belongs to track 5 while the menu is that of track 2. Re-roll is thus enabled
        // by choices on another track, even though track 2 has none itself.
        store.factoryOptionCount[5] = c.choicesOnTrack5;
        // Written in every case, also with false, since the lock is kept by the service between
        // cases. A lock wins over available sounds, as the last row shows.
        folder.setLocked (2, c.locked);
        juce::String header;
        const auto items = itemsOf (container->buildTrackMenu (2).menu, &header);
        EXPECT_EQ (header, "SNARE");
        // Must hold before the lookups below, because at() throws for a missing ID.
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items.at (1).text, c.rerollText);
        EXPECT_EQ (items.at (1).enabled, c.rerollEnabled) << c.factory << c.choicesOnTrack5 << c.locked;
        EXPECT_EQ (items.at (2).text, "Lock (kit loads and re-rolls keep it)");
        EXPECT_TRUE (items.at (2).enabled);
        EXPECT_EQ (items.at (2).ticked, c.locked);
    }
}

TEST_F (ContainerFixture, LockResultMarksTheTileAtOnceAndRerollIsOneUndoStep)
{
    auto& folder = processor->getKitFolderService();
    folder.useExternal.store (false);
    folder.useFactory.store (true);
    setUpChoices (2, 3, false);
    store.sampleOption[2] = 1;

    // Result 2 toggles the lock and 1 re-rolls. The menu is built anew before each result, so it
    // reflects the lock as it stands at that moment.
    container->buildTrackMenu (2).onResult (2);
    EXPECT_TRUE (folder.isLocked (2));
    EXPECT_TRUE (container->tiles.getTile (2).locked) << "without waiting for the grid's timer";
    EXPECT_FALSE (service.getUndoManager().canUndo()) << "locking is no undo step";

    // The entry is disabled for a locked track, but calling the handler directly gets past that,
    // so the handler has to check the lock itself.
    container->buildTrackMenu (2).onResult (1); // a locked track is not re-rolled
    EXPECT_FALSE (service.getUndoManager().canUndo());

    container->buildTrackMenu (2).onResult (2);
    EXPECT_FALSE (container->tiles.getTile (2).locked);
    container->buildTrackMenu (2).onResult (1);
    // Samples load in the background, so the new choice and its undo step are examined only after
    // loading has finished.
    ASSERT_TRUE (processor->waitForSampleLoads (brindlex::test::defaultWaitMs));
    ASSERT_TRUE (service.getUndoManager().canUndo());
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Re-roll SNARE");
    EXPECT_NE (store.sampleOption[2], 1) << "another sample than the one playing";

    container->buildTrackMenu (2).onResult (0); // a dismissed menu changes nothing
    EXPECT_FALSE (folder.isLocked (2));
}

TEST_F (ContainerFixture, LfoAssignmentGoesThroughTheSoundPageAndBack)
{
    container->selectTrack (4);
    click (container->modButton);
    ASSERT_EQ (container->getCurrentPage(), 2);

    // Calls the panel's callback as a request for the LFO at index 2. The container has to leave
    // the LFO page, since the target is picked on the Sound page.
    container->lfoPanel.onDidRequestAssign (2);
    EXPECT_EQ (container->getCurrentPage(), 0);
    EXPECT_FALSE (container->modButton.getToggleState());
    EXPECT_EQ (container->editView.assignIndex, 2);
    EXPECT_TRUE (container->editView.banner.isVisible());
    EXPECT_EQ (container->editView.banner.getButtonText(), "Click to assign. Click here to clear.");

    container->editView.assignLfoTo (6); // what a click on Crush does
    auto& parameters = processor->getParameters();
    // The track choice is one higher than the track index, so track 4 is stored as 5. The target
    // is stored exactly as passed, 6. Completing the assignment also leads back to the LFO page.
    EXPECT_EQ (parameters.lfoTrack[2]->getIndex(), 5);
    EXPECT_EQ (parameters.lfoTarget[2]->getIndex(), 6);
    EXPECT_EQ (container->getCurrentPage(), 2);
    EXPECT_TRUE (container->modButton.getToggleState());
    EXPECT_FALSE (container->editView.banner.isVisible());

    // Hiding the screen during an assignment drops it without touching any LFO.
    container->lfoPanel.onDidRequestAssign (3);
    container->setVisible (false);
    // -1 means that no assignment is pending. The LFO's track choice must still be 0, which shows
    // that dropping the request wrote nothing.
    EXPECT_EQ (container->editView.assignIndex, -1);
    EXPECT_EQ (parameters.lfoTrack[3]->getIndex(), 0);
}
} // namespace

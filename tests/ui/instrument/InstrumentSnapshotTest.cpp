// Pictures of the instrument screen in both themes at 1x and 2x (build/test/snapshots/), with
// probes that catch a page drawn in the wrong colours or a control drawn outside its place.

#include "InstrumentTestSupport.h"

#include "ui/instrument/InstrumentContainerView.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Renders the instrument screen to pictures and probes a few pixels, so that wrong colours or
// misplaced controls fail without anyone looking at the images. Each theme gets its own screen,
// made after the palette is applied, and each screen is drawn at 1x and 2x. The same probe
// positions serve both scales. The palette is shared state, so a screen must not be kept across a
// theme change.
struct InstrumentSnapshots : ProcessorFixture
{
    ScopedDarkPaletteReset resetPalette;
    CustomLookAndFeel look;

    // Views copy some palette colours when they are made: each theme gets new ones.
    std::unique_ptr<InstrumentContainerView> makeScreen (int theme)
    {
        theme::applyPalette (theme);
        auto screen = std::make_unique<InstrumentContainerView> (*processor, service, processor->getUserSettings(), look, [] {});
        screen->setBounds (0, 0, 452, 344);
        screen->setVisible (true);
        return screen;
    }
};

TEST_F (InstrumentSnapshots, SoundPageWithARegionInBothThemes)
{
    const auto folder = freshFolder ("snapshots");
    setUpChoices (2, 3, false);
    // Option 2 is the second factory file, index 1 in factoryOptions, which is overwritten below
    // before a screen selects the track.
    store.sampleOption[2] = 2;
    processor->getKitFolderService().setLocked (5, true);
    service.setTrackMidiRouting (9, true);
    service.setSampleRegion (2, { 0.18f, 0.72f, false, true }, true);
    processor->getMutableScheduler().trackSounding[0].store (1);
    // A longer, decaying snare-like sample so the waveform reads as one.
    writeWavFile (juce::File (store.factoryOptions[2][1]), decayingSine (180.0, 0.6));

    for (int theme : { 0, 1 })
    {
        auto screen = makeScreen (theme);
        screen->selectTrack (2);
        // Run by hand so that the picture does not depend on when the tiles' timer next fires.
        screen->tiles.timerCallback();
        ASSERT_TRUE (screen->editView.waveform.hasWaveform());
        for (float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("instrument-sound-") + (theme == 1 ? "light" : "dark");
            auto shot = renderSnapshot (*screen, scale, name);
            EXPECT_TRUE (closeTo (shot.at (2.0f, 30.0f), theme::colours::windowBackground, 4)) << name;
            // The region: dimmed outside, the accent waveform inside.
            const auto wave = screen->editView.waveform.getBounds() + screen->editView.getPosition();
            // A strip 40 pixels wide around the middle. The region runs from 0.18 to 0.72, roughly
            // pixels 80 to 320 of a waveform 444 wide, so the strip at 202 to 242 lies inside it.
            const juce::Rectangle<int> inside (wave.getX() + wave.getWidth() / 2 - 20, wave.getY() + 4, 40, wave.getHeight() - 8);
            EXPECT_GT (shot.countNear (inside, theme::colours::accent, 40), 20) << name;
            EXPECT_EQ (screen->sampleLabel.getText(), "factory2");
        }
    }
}

TEST_F (InstrumentSnapshots, MidiModeTilesAndBrowserInBothThemes)
{
    setUpChoices (4, 5, true);
    service.setTrackMidiRouting (7, true);
    for (int theme : { 0, 1 })
    {
        const juce::String themeName = theme == 1 ? "light" : "dark";
        auto screen = makeScreen (theme);
        screen->selectTrack (7);
        // selectTrack alone has to switch to MIDI mode, from the routing set in the service.
        ASSERT_TRUE (screen->editView.isMidiMode());
        for (float scale : { 1.0f, 2.0f })
        {
            auto shot = renderSnapshot (*screen, scale, "instrument-midi-" + themeName);
            // The label's bounds are relative to its parent, so the offsets of midiSettings and
            // editView are added to reach the screen's coordinates.
            const auto label = screen->editView.midiSettings.noteLabel.getBounds()
                               + screen->editView.midiSettings.getPosition() + screen->editView.getPosition();
            EXPECT_GT (shot.countNear (label, theme::colours::accent, 60), 5) << "the note name in accent";
            renderSnapshot (screen->tiles, scale, "instrument-tiles-" + themeName);
        }

        // The browser over a host the size of the editor.
        juce::Component host;
        host.setBounds (0, 0, 1074, 563);
        host.addAndMakeVisible (*screen);
        screen->setBounds (588, 78, 452, 344);
        screen->overlayHost = &host;
        screen->selectTrack (4);
        screen->showSampleBrowser();
        auto* browser = screen->getSampleBrowser();
        ASSERT_NE (browser, nullptr);
        for (float scale : { 1.0f, 2.0f })
        {
            auto shot = renderSnapshot (host, scale, "instrument-browser-" + themeName);
            const auto card = browser->card;
            EXPECT_TRUE (closeTo (shot.at ((float) card.getCentreX(), (float) card.getBottom() - 4.0f), theme::colours::panelBackground, 6));
        }
        // The host lives only for this round, while the screen belongs to its unique_ptr.
        // Dismissing the browser and draining its posted deletion comes first, so the browser is
        // gone before the screen is taken off the host.
        browser->dismiss();
        drainMessages ("the posted dismissal");
        host.removeChildComponent (screen.get());
    }
}
} // namespace

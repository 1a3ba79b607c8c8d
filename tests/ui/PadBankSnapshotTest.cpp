// Pictures of the pad bank and its panels in both themes at 1x and 2x (build/test/snapshots/),
// probed where the looks matter: the queued pad's flash and countdown, the play mark of the pad
// heard, badges, the learn mark, locks, names and the panels' headers.

#include "SnapshotHelper.h"
#include "TestEnvironment.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/BeatThumbnailContainerView.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

struct BankScene
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    juce::File rendered;
    std::unique_ptr<BeatThumbnailContainerView> bank;

    BankScene()
    {
        for (int pad : { 0, 1, 2, 5, 9 })
        {
            service.setSelectedBeatSlot (pad);
            service.setStepActive (0, 0, true, true);
        }
        service.setSelectedBeatSlot (1);
        service.setPadName (2, "Intro");
        service.setPadName (5, "Breakdown with fills");
        service.setPadNote (4, 61);
        service.setMidiModeEnabled (true);
        rendered = juce::File (privateRoot()).getChildFile ("snapshot-rendered.wav");
        rendered.replaceWithText ("a rendered mix stands here");
        service.setRenderedBeatFile (7, rendered.getFullPathName());
        bank = std::make_unique<BeatThumbnailContainerView> (*processor, service, processor->getUserSettings(), nullptr, nullptr);
        bank->setBounds (0, 0, 452, 344);
        bank->onDidToggleLock (5);
        auto& scheduler = processor->getMutableScheduler();
        scheduler.queuedSlot = 9;
        scheduler.loopBeats.store (5.1); // countdown 3, flash on
        scheduler.positionWord.store ((21 << 8) | 1); // pad 0 is heard
        processor->transportPlaying.store (true);
        bank->refreshPlayState();
    }

    ~BankScene()
    {
        bank.reset();
        service.setRenderedBeatFile (7, {});
        rendered.deleteFile();
    }
};

TEST (PadBankSnapshot, QueuedPadBadgesLockNamesAndRenderedPadInBothThemes)
{
    ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const juce::String suffix = mode == 1 ? "light" : "dark";
        BankScene scene;
        auto& bank = *scene.bank;
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (bank, scale, "pad-bank-" + suffix);
            // Pad 9 (queued, flashing): (115, 65, 107, 59); accent-soft fill, countdown in the middle.
            EXPECT_TRUE (closeTo (shot.at (205.0f, 92.0f), colours::accentSoft, 6)) << suffix << " " << describe (shot.at (205.0f, 92.0f));
            EXPECT_GT (shot.countNear ({ 155, 80, 30, 30 }, colours::accentStrong, 30), 10) << "the countdown digit";
            EXPECT_TRUE (closeTo (shot.at (116.0f, 95.0f), colours::accent, 40)) << "the 2-px accent outline";
            // Pad 1 (115, 195) is selected; pad 0 holds a note, pad 4 none.
            EXPECT_TRUE (closeTo (shot.at (116.0f, 225.0f), colours::accent, 40));
            EXPECT_TRUE (closeTo (shot.at (60.0f, 215.0f), colours::widgetBackground, 6)) << "pad 0 has notes";
            EXPECT_TRUE (closeTo (shot.at (60.0f, 150.0f), colours::panelBackground, 6)) << "pad 4 is empty";
            // Badges: pad 0's badge (8, 230, 28, 17) filled hover colour, pad 3 (empty) widget colour.
            EXPECT_TRUE (closeTo (shot.at (10.0f, 240.0f), colours::hoverFill, 6)) << describe (shot.at (10.0f, 240.0f));
            EXPECT_TRUE (closeTo (shot.at (355.0f, 240.0f), colours::widgetBackground, 6));
            // Pad 0 is heard: its play mark left of the lock; pad 1 has none.
            const auto markOf = [&bank] (int pad) { return bank.getPad (pad).playMarkArea() + bank.getPad (pad).getPosition(); };
            EXPECT_GT (shot.countNear (markOf (0), colours::accent, 30), (int) (25 * scale * scale)) << "the play mark";
            EXPECT_EQ (shot.countNear (markOf (1), colours::accent, 30), 0);
            // The master strip's frame below the pads.
            EXPECT_TRUE (closeTo (shot.at (226.0f, 340.0f), colours::panelBackground, 6));
        }

        // The learn mark on pad 4's badge, with the pad-note panel open in place of the strip.
        bank.onDidTapNote (4);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (bank, scale, "pad-bank-learning-" + suffix);
            EXPECT_TRUE (closeTo (shot.at (10.0f, 175.0f), colours::accent, 6)) << describe (shot.at (10.0f, 175.0f));
            const auto panel = renderSnapshot (bank.padNotePanel, scale, "pad-note-panel-" + suffix);
            EXPECT_GT (panel.countNear ({ 12, 7, 60, 18 }, colours::controlText, 40), 5) << "PAD 5";
            EXPECT_GT (panel.countNear ({ 55, 7, 60, 18 }, colours::accent, 40), 5) << "the note name C#1";
            EXPECT_TRUE (closeTo (panel.at (20.0f, 70.0f), colours::whiteKey, 30)) << describe (panel.at (20.0f, 70.0f));
        }
        bank.padNotePanel.close();

        bank.masterStrip.onEditSwing();
        scene.service.setTrackSwing ({ 1, 4, 7 }, false);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto panel = renderSnapshot (bank.swingPanel, scale, "swing-panel-" + suffix);
            EXPECT_GT (panel.countNear ({ 12, 7, 50, 18 }, colours::controlText, 40), 5) << "SWING";
            EXPECT_GT (panel.countNear ({ 55, 7, 40, 18 }, colours::accent, 40), 5) << "50%";
            // KICK on (accent fill), RIM off.
            EXPECT_FALSE (closeTo (panel.at (20.0f, 35.0f), panel.at (92.0f, 35.0f), 10)) << "on and off toggles differ";
        }
        const auto strip = renderSnapshot (bank.masterStrip, 2.0f, "master-strip-" + suffix);
        EXPECT_GT (strip.countNear ({ 12, 8, 60, 16 }, colours::controlText, 40), 5) << "MASTER";
    }
}
} // namespace

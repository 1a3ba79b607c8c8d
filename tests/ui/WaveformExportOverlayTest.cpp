/*
 * Drives the export overlay with synthetic mouse events and checks its geometry, tile states,
 * callbacks and painted pixels. The earlier tests work on a bare overlay or on OverlayRig, whose
 * callbacks merely record, so a tile stays in the state a click gave it until the test changes it.
 * The last two go through RealExport, where a controller links the overlay to a working export
 * service: a pad must be opened first, a click starts a render, and the answer is awaited with
 * runUntil before the tile is checked. Presses use the overlay's own coordinates at the design
 * size, so the numbers in the tests are pixels of that layout.
 */
#include "LayoutChecks.h"
#include "SnapshotHelper.h"

#include "../export/ExportTestSupport.h"

#include "model/ProgramFolders.h"
#include "ui/shell/ExportOverlayController.h"
#include "ui/shell/WaveformExportOverlay.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::expectInsideAndApart;
using brindlex::test::LaidOutBox;
using brindlex::test::mouseEventAt;
using brindlex::test::renderSnapshot;
namespace colours = theme::colours;

// The stem tiles depend on this width: 1074 less 32 for the margins and 269 for the part left of
// the stems leaves 773, which gives 64 whole pixels per stem, 6 of them gap. That is where the 58
// pixel tiles and the step of 64 come from.
constexpr int overlayDesignWidth = 1074, overlayDesignHeight = 563;

// Presses at `from`, moves to `to` (when it differs) and releases there.
void pressMoveRelease (WaveformExportOverlay& overlay, juce::Point<float> from, juce::Point<float> to)
{
    // The press decides which tile owns the gesture; the drag and the release that follow refer
    // back to it.
    overlay.mouseDown (mouseEventAt (overlay, from));
    // A plain click sends no drag event at all, while a short move sends one and so tests the
    // distance that still counts as a click.
    if (to != from)
        overlay.mouseDrag (mouseEventAt (overlay, to));
    overlay.mouseUp (mouseEventAt (overlay, to));
}

void clickAt (WaveformExportOverlay& overlay, juce::Point<float> at) { pressMoveRelease (overlay, at, at); }

// The centre is computed in whole pixels, so offsets added to it give exact distances: the AUDIO
// tile (16, 60, 72, 50) yields (52, 85).
juce::Point<float> centreOf (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

// An overlay at the design size whose callbacks only count and whose drags are recorded.
struct OverlayRig
{
    // The callbacks set in the constructor capture this rig, so it has to stay where it was built
    // and must not be copied or moved.
    WaveformExportOverlay overlay;
    int mixRequests = 0, midiRequests = 0, dismissals = 0, sendsChanges = 0;
    std::vector<int> stemRequests;
    std::vector<juce::String> drags;
    // What the MIDI callback hands back; left empty it plays the part of an export that failed.
    juce::String midiAnswer;
    // Gives the tests a path that really exists, since the overlay refuses to drag a file that is
    // gone. The file is deleted together with the rig.
    juce::TemporaryFile someFile { ".wav" };

    OverlayRig()
    {
        // The four letters are no playable WAV, but these tests need the file to exist, not to be
        // read.
        someFile.getFile().replaceWithText ("RIFF");
        overlay.setSize (overlayDesignWidth, overlayDesignHeight);
        overlay.onRenderMix = [this] { ++mixRequests; };
        overlay.onRenderStem = [this] (int track) { stemRequests.push_back (track); };
        // The MIDI path is returned within the call, so its tile has a result as soon as the click
        // ends. The mix and stem callbacks return nothing, and their tiles stay busy.
        overlay.onRequestMidiFile = [this] { ++midiRequests; return midiAnswer; };
        overlay.onDismiss = [this] { ++dismissals; };
        overlay.onStemSendsChanged = [this] { ++sendsChanges; };
        // Takes the place of a real file drag, so the tests can compare the paths without starting
        // one on the desktop.
        overlay.dragFile = [this] (const juce::String& path) { drags.push_back (path); };
    }
    juce::String existing() const { return someFile.getFile().getFullPathName(); }
};

// Pins the layout at the design size first, then shrinks the overlay step by step to see that
// tiles lose their width instead of turning negative or overlapping.
TEST (WaveformExportOverlay, TilesSitWhereTheDesignPutsThemAndNarrowStemsCollapse)
{
    WaveformExportOverlay overlay;
    overlay.setSize (overlayDesignWidth, overlayDesignHeight);
    EXPECT_EQ (overlay.mixTileBounds(), juce::Rectangle<int> (16, 60, 72, 50));
    EXPECT_EQ (overlay.midiTileBounds(), juce::Rectangle<int> (92, 60, 52, 50));
    EXPECT_EQ (overlay.sendsOnStemsToggle.getBounds(), juce::Rectangle<int> (154, 60, 110, 50));
    for (int i = 0; i < numTracks; ++i)
        EXPECT_EQ (overlay.stemTileBounds (i), juce::Rectangle<int> (288 + 64 * i, 63, 58, 44)) << "stem " << i;

    EXPECT_EQ (overlay.sendsOnStemsToggle.getButtonText(), "Sends on stems");
    EXPECT_TRUE (overlay.sendsOnStemsToggle.getToggleState());
    EXPECT_TRUE (overlay.sendsOnStemsToggle.isVisible());
    EXPECT_EQ (overlay.sendsOnStemsToggle.getTooltip(), tooltipText ("export.stemSends"));

    // A stem area of 72 pixels leaves 6 per stem: too narrow for a tile.
    overlay.setSize (32 + 269 + 72, 300);
    // A tile is its share less the gap of 6, so a share of 6 leaves a width of 0.
    EXPECT_EQ (overlay.stemTileBounds (3).getWidth(), 0);
    // A collapsed tile must not be hit either, even at its own x position.
    EXPECT_EQ (overlay.stemTileAt ({ overlay.stemTileBounds (3).getX(), 80 }), -1);
    overlay.setSize (32 + 269 + 96, 300); // 8 per stem
    // 8 per stem less the gap of 6 leaves the narrowest tile that still shows.
    EXPECT_EQ (overlay.stemTileBounds (3).getWidth(), 2);
    overlay.setSize (20, 300);             // narrower than the margins
    // The margins take 32 of the 20 pixels, so the space between them is below zero and has to be
    // clamped to 0.
    EXPECT_EQ (overlay.mixTileBounds().getWidth(), 0);
    EXPECT_EQ (overlay.sendsOnStemsToggle.getWidth(), 0);

    // At every width, whatever still shows of the tiles and the toggle stays inside the panel's
    // strip, apart.
    for (int width : { overlayDesignWidth, 500, 32 + 269 + 96, 32 + 269 + 72, 200, 100, 20 })
    {
        overlay.setSize (width, overlayDesignHeight);
        // The boxes are collected anew at each width because the resize above has just moved them.
        std::vector<LaidOutBox> boxes { { "AUDIO", overlay.mixTileBounds() },
                                        { "MIDI", overlay.midiTileBounds() },
                                        { "toggle", overlay.sendsOnStemsToggle.getBounds(), &overlay.sendsOnStemsToggle } };
        for (int i = 0; i < numTracks; ++i)
            boxes.push_back ({ "stem " + juce::String (i), overlay.stemTileBounds (i) });
        // The bound is the panel's height, not the overlay's 563, as the rest of the overlay is
        // backdrop and must hold no tile.
        expectInsideAndApart ({ 0, 0, width, WaveformExportOverlay::panelHeight }, boxes, std::to_string (width) + " wide");
    }
}

TEST (WaveformExportOverlay, TooltipsFollowTheTileUnderTheMouse)
{
    WaveformExportOverlay overlay;
    overlay.setSize (overlayDesignWidth, overlayDesignHeight);
    // The points lie on or near the edges: (143, 109) is the last pixel of the MIDI tile, as 92 +
    // 52 - 1 and 60 + 50 - 1, and (288, 63) is the first of stem 0. That stem ends before 346 and
    // the next begins at 352, so 347 falls in the gap.
    const struct { juce::Point<int> at; juce::String expected; } cases[] = {
        { { 20, 70 }, tooltipText ("export.audio") },
        { { 143, 109 }, tooltipText ("export.midi") },
        { { 288, 63 }, tooltipText ("export.stem") },
        { { 1023, 100 }, tooltipText ("export.stem") },
        { { 90, 70 }, {} },   // between AUDIO and MIDI
        { { 347, 80 }, {} },  // between two stems
        { { 500, 20 }, {} },  // the heading
        { { 500, 300 }, {} }, // the backdrop
    };
    for (const auto& c : cases)
        EXPECT_EQ (overlay.tooltipAt (c.at), c.expected) << c.at.toString();
    // With an empty catalogue text the stem rows above would pass even if no tile had been found
    // under the mouse.
    EXPECT_FALSE (tooltipText ("export.stem").isEmpty());
}

// Walks the AUDIO tile through idle, rendering, failed and ready. The rig never answers a render
// request, so the test sets the later states by hand.
TEST (WaveformExportOverlay, ClicksAndDragsOfTheAudioTile)
{
    OverlayRig rig;
    auto& o = rig.overlay;
    const auto mix = centreOf (o.mixTileBounds());

    // A press that moves 5 pixels is no click, and without a file there is nothing to drag.
    pressMoveRelease (o, mix, mix + juce::Point<float> (3.0f, 4.0f));
    // The move of (3, 4) is exactly 5 pixels long, which shows that the limit itself already
    // counts as a drag.
    EXPECT_EQ (o.mixState, exportTileIdle);
    EXPECT_EQ (rig.mixRequests, 0);
    EXPECT_TRUE (rig.drags.empty());

    // 4.9 pixels is still a click.
    pressMoveRelease (o, mix, mix + juce::Point<float> (4.9f, 0.0f));
    // The tile turns to rendering during the click itself, before any answer, and this is what
    // blocks a second request.
    EXPECT_EQ (o.mixState, exportTileRendering);
    EXPECT_EQ (rig.mixRequests, 1);
    EXPECT_FALSE (o.mixPressed);

    clickAt (o, mix); // a rendering tile ignores clicks
    EXPECT_EQ (rig.mixRequests, 1);

    o.mixState = exportTileFailed;
    o.mixStatus = "Muted";
    clickAt (o, mix); // a failed one renders again
    EXPECT_EQ (o.mixState, exportTileRendering);
    EXPECT_EQ (rig.mixRequests, 2);

    o.mixState = exportTileReady;
    // State and file are set together: the state stops clicks from rendering again, and the file
    // is what a drag takes along.
    o.mixFile = rig.existing();
    clickAt (o, mix); // a ready tile ignores clicks...
    EXPECT_EQ (rig.mixRequests, 2);
    EXPECT_EQ (o.mixState, exportTileReady);
    pressMoveRelease (o, mix, mix + juce::Point<float> (0.0f, 5.0f)); // ...and drags its file
    EXPECT_EQ (rig.drags, std::vector<juce::String> { rig.existing() });
    // Sent by hand because the helper gives one drag event per press. The move to 8 pixels starts
    // the drag and the one to 12 must not start another, so the count goes from 1 to 2.
    o.mouseDown (mouseEventAt (o, mix));
    o.mouseDrag (mouseEventAt (o, mix + juce::Point<float> (8.0f, 0.0f)));
    o.mouseDrag (mouseEventAt (o, mix + juce::Point<float> (12.0f, 0.0f)));
    o.mouseUp (mouseEventAt (o, mix + juce::Point<float> (12.0f, 0.0f)));
    EXPECT_EQ (rig.drags.size(), 2u) << "one drag per press";

    // The tile still says ready here, so the existence of the file has to be looked up at the time
    // of the drag.
    o.mixFile = rig.existing() + ".gone";
    pressMoveRelease (o, mix, mix + juce::Point<float> (0.0f, 9.0f));
    EXPECT_EQ (rig.drags.size(), 2u) << "a file that has gone is not dragged";

    // The tile's edges: the first and last pixel rows and columns belong to it.
    o.reset();
    // The second point is the last pixel inside: 16 + 72 - 1 = 87 and 60 + 50 - 1 = 109.
    for (auto p : { juce::Point<float> (16.0f, 60.0f), juce::Point<float> (87.0f, 109.0f) })
    {
        o.mouseDown (mouseEventAt (o, p));
        EXPECT_TRUE (o.mixPressed) << p.toString();
    }
    // One pixel to the left, to the right and below. No release came after the last press inside,
    // so these also show that a new press clears the old mark.
    for (auto p : { juce::Point<float> (15.0f, 80.0f), juce::Point<float> (88.0f, 80.0f), juce::Point<float> (40.0f, 110.0f) })
    {
        o.mouseDown (mouseEventAt (o, p));
        EXPECT_FALSE (o.mixPressed) << p.toString();
    }
}

// The MIDI tile has no waiting state to test: its callback answers at once, so one gesture can
// both export the file and drag it.
TEST (WaveformExportOverlay, TheMidiTileFetchesItsFileOnClickOrOnDrag)
{
    OverlayRig rig;
    auto& o = rig.overlay;
    const auto midi = centreOf (o.midiTileBounds());

    // A drag without a click first exports the file, then drags it.
    rig.midiAnswer = rig.existing();
    pressMoveRelease (o, midi, midi + juce::Point<float> (6.0f, 0.0f));
    EXPECT_EQ (rig.midiRequests, 1);
    EXPECT_EQ (o.midiState, exportTileReady);
    EXPECT_EQ (rig.drags, std::vector<juce::String> { rig.existing() });
    // The request count must stay at 1 while the drag count grows, which proves that the path was
    // kept from the first gesture.
    pressMoveRelease (o, midi, midi + juce::Point<float> (6.0f, 0.0f));
    EXPECT_EQ (rig.midiRequests, 1) << "an existing file is dragged as it is";
    EXPECT_EQ (rig.drags.size(), 2u);
    clickAt (o, midi);
    EXPECT_EQ (rig.midiRequests, 1) << "a ready tile does not export again on a click";

    // Any failure reads "Empty"; a later click tries again.
    o.reset();
    rig.midiAnswer = {};
    clickAt (o, midi);
    EXPECT_EQ (o.midiState, exportTileFailed);
    EXPECT_EQ (o.midiStatus, "Empty");
    pressMoveRelease (o, midi, midi + juce::Point<float> (0.0f, -6.0f));
    // The count is still the 2 from the first part, because reset clears the overlay and not the
    // rig's records.
    EXPECT_EQ (rig.drags.size(), 2u) << "no file, no drag";
    EXPECT_EQ (o.midiState, exportTileFailed);
    rig.midiAnswer = rig.existing();
    clickAt (o, midi);
    EXPECT_EQ (o.midiState, exportTileReady);
    EXPECT_EQ (o.midiFile, rig.existing());

    // Without the callback the tile does nothing at all.
    o.reset();
    // Set after the reset, so the tile is idle with no file and could get one through the callback
    // alone.
    o.onRequestMidiFile = nullptr;
    clickAt (o, midi);
    pressMoveRelease (o, midi, midi + juce::Point<float> (6.0f, 0.0f));
    EXPECT_EQ (o.midiState, exportTileIdle);
    EXPECT_EQ (rig.drags.size(), 2u);
}

// Availability, the busy flag and the rendered file each decide whether a click on a stem asks for
// a render; the test changes them one at a time.
TEST (WaveformExportOverlay, StemTilesRenderOnlyWhenAvailableAndNotBusy)
{
    OverlayRig rig;
    auto& o = rig.overlay;
    // Tracks 0 and 5 are marked by hand, a job the controller has in the later tests. The others
    // keep their default and must refuse clicks.
    o.stemAvailable[0] = true;
    o.stemAvailable[5] = true;

    clickAt (o, centreOf (o.stemTileBounds (3))); // no notes in the loop
    EXPECT_TRUE (rig.stemRequests.empty());
    EXPECT_FALSE (o.stemBusy[3]);

    // Set without a failed render before it, to show that the click itself clears the text.
    o.stemStatus[5] = "Failed";
    clickAt (o, centreOf (o.stemTileBounds (5)));
    EXPECT_EQ (rig.stemRequests, std::vector<int> { 5 });
    EXPECT_TRUE (o.stemBusy[5]);
    EXPECT_TRUE (o.stemStatus[5].isEmpty()) << "a retry forgets the old failure";
    clickAt (o, centreOf (o.stemTileBounds (5))); // busy: no second request
    EXPECT_EQ (rig.stemRequests.size(), 1u);
    EXPECT_EQ (o.pressedStem, -1);

    // Stands for a finished render: from here a click asks for nothing and a move of 5 pixels
    // drags the file.
    o.stemFiles[0] = rig.someFile.getFile();
    clickAt (o, centreOf (o.stemTileBounds (0))); // rendered already
    EXPECT_EQ (rig.stemRequests.size(), 1u);
    pressMoveRelease (o, centreOf (o.stemTileBounds (0)), centreOf (o.stemTileBounds (0)) + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (rig.drags, std::vector<juce::String> { rig.existing() });

    // Rows just outside the stem tiles are not theirs.
    for (int y : { 62, 107 })
    {
        // The tiles cover rows 63 to 106, as 63 + 44 = 107 is the first row below. Both rows tried
        // here are still on the panel, so the press does not dismiss it.
        o.mouseDown (mouseEventAt (o, { 300.0f, (float) y }));
        EXPECT_EQ (o.pressedStem, -1) << y;
    }
    o.mouseDown (mouseEventAt (o, { 300.0f, 63.0f }));
    EXPECT_EQ (o.pressedStem, 0);
}

// Covers the two ways out of a session: a press off the panel, which calls onDismiss, and reset,
// which forgets results but keeps what the user or the pad has set.
TEST (WaveformExportOverlay, PressesOutsideThePanelDismissAndResetKeepsToggleAndAvailability)
{
    OverlayRig rig;
    auto& o = rig.overlay;
    // Row 128 is the first below the panel. The last two points have a row within the panel's
    // height and are outside by their x alone, one pixel left of the overlay and just past its
    // right edge.
    for (auto p : { juce::Point<float> (500.0f, 128.0f), juce::Point<float> (10.0f, 400.0f),
                    juce::Point<float> (-1.0f, 20.0f), juce::Point<float> ((float) overlayDesignWidth, 20.0f) })
        clickAt (o, p);
    EXPECT_EQ (rig.dismissals, 4);
    clickAt (o, { 500.0f, 127.0f }); // the panel's last row
    clickAt (o, { 500.0f, 20.0f });
    EXPECT_EQ (rig.dismissals, 4);

    o.stemAvailable[2] = true;
    // Sends no notification, so the single change counted at the end can come from the click
    // alone.
    o.sendsOnStemsToggle.setToggleState (false, juce::dontSendNotification);
    o.mixState = exportTileReady;
    o.midiState = exportTileFailed;
    o.mixFile = o.midiFile = rig.existing();
    o.mixStatus = o.midiStatus = "Empty";
    o.stemFiles[2] = rig.someFile.getFile();
    o.stemBusy[4] = true;
    o.stemStatus[7] = "Failed";
    // Left without a release on purpose, so that reset has a pending press to clear.
    o.mouseDown (mouseEventAt (o, centreOf (o.mixTileBounds())));
    o.reset();
    EXPECT_EQ (o.mixState, exportTileIdle);
    EXPECT_EQ (o.midiState, exportTileIdle);
    EXPECT_TRUE (o.mixFile.isEmpty() && o.midiFile.isEmpty() && o.mixStatus.isEmpty() && o.midiStatus.isEmpty());
    EXPECT_EQ (o.stemFiles[2], juce::File());
    EXPECT_FALSE (o.stemBusy[4]);
    EXPECT_TRUE (o.stemStatus[7].isEmpty());
    EXPECT_FALSE (o.mixPressed);
    EXPECT_TRUE (o.stemAvailable[2]);
    EXPECT_FALSE (o.sendsOnStemsToggle.getToggleState());

    // JUCE delivers a triggered click through the message queue, so the count is right only after
    // the messages have been drained.
    o.sendsOnStemsToggle.triggerClick();
    brindlex::test::drainMessages ("the toggle's click");
    EXPECT_EQ (rig.sendsChanges, 1);
}

// The tiles' looks in one theme: one tile in each state, probed beside its text.
void checkTileLooks (int mode, const juce::String& name)
{
    // Declared first and therefore destroyed last, after the overlay and the look that use the
    // palette.
    brindlex::test::ScopedDarkPaletteReset paletteReset;
    theme::applyPalette (mode);
    auto look = theme::getSharedAppLookAndFeel();
    // The look is shared between the two runs, so it has to take over the new palette after that
    // has been applied; otherwise the light run could paint with dark colours.
    look->applyPalette();

    OverlayRig rig;
    auto& o = rig.overlay;
    o.setLookAndFeel (look.get());
    // From here the tiles are given their states directly: AUDIO ready, MIDI failed, and stems 0
    // to 3 ready, busy, failed and idle in that order. One picture then holds them side by side.
    o.mixState = exportTileReady;
    o.mixFile = rig.existing();
    o.midiState = exportTileFailed;
    o.midiStatus = "Empty";
    for (int t : { 0, 1, 2, 3, 4 })
        o.stemAvailable[(size_t) t] = true;
    o.stemFiles[0] = rig.someFile.getFile();
    o.stemBusy[1] = true;
    o.stemStatus[2] = "Muted";
    o.stemFiles[5] = rig.someFile.getFile(); // unavailable: drawn dim even with a file

    const auto shot = renderSnapshot (o, 1.0f, "export-overlay-" + name);
    // Computes the colour a translucent layer leaves on its base. An alpha of 0x40 is 64 of 255,
    // about a quarter accent, and 0x1f is 31 of 255, about an eighth.
    const auto over = [] (juce::Colour base, juce::Colour top, juce::uint8 alpha) { return base.overlaidWith (top.withAlpha (alpha)); };
    // Four pixels in from the left is past the outline and still short of the centred text, so the
    // probe meets the plain fill.
    const auto leftEdge = [&] (juce::Rectangle<int> r) { return juce::Point<float> ((float) r.getX() + 4.0f, (float) r.getCentreY()); };
    // The outline is expected as a second layer on the tinted fill, not on the bare panel. The
    // backdrop is compared with its alpha because the overlay is drawn here with nothing behind
    // it.
    const struct { juce::Point<float> at; juce::Colour expected; const char* what; } probes[] = {
        { { 500.0f, 5.0f }, colours::panelBackground, "panel" },
        { { 500.0f, 127.0f }, colours::outline, "panel's bottom line" },
        { { 274.0f, 40.0f }, colours::outline, "divider" },
        { { 500.0f, 300.0f }, colours::windowBackground.withAlpha ((juce::uint8) 0x99), "dimmed backdrop" },
        { leftEdge (o.mixTileBounds()), over (colours::panelBackground, colours::accent, 0x40), "ready AUDIO" },
        { { 16.0f, 85.0f }, over (over (colours::panelBackground, colours::accent, 0x40), colours::accent, 0x99), "ready outline" },
        { leftEdge (o.midiTileBounds()), colours::widgetBackground, "failed MIDI" },
        { leftEdge (o.stemTileBounds (0)), over (colours::panelBackground, colours::accent, 0x40), "ready stem" },
        { leftEdge (o.stemTileBounds (1)), over (colours::panelBackground, colours::accent, 0x1f), "busy stem" },
        { leftEdge (o.stemTileBounds (2)), colours::widgetBackground, "failed stem" },
        { leftEdge (o.stemTileBounds (3)), colours::widgetBackground, "idle stem" },
        { leftEdge (o.stemTileBounds (5)), colours::panelBackground, "unavailable stem" },
    };
    // The tolerance of 4 leaves room for rounding when the layers are blended.
    for (const auto& p : probes)
        EXPECT_TRUE (closeTo (shot.at (p.at.x, p.at.y), p.expected, 4))
            << name << " " << p.what << ": " << describe (shot.at (p.at.x, p.at.y)) << " expected " << describe (p.expected);

    // Texts: the title and the tile labels leave text-coloured pixels, the failure shows its reason.
    EXPECT_GT (shot.countNear ({ 500, 12, 74, 22 }, colours::text), 10) << name << " EXPORT heading";
    // Taking 6 pixels off each side keeps the outline out of the count, so the accent pixels found
    // belong to the label.
    EXPECT_GT (shot.countNear (o.mixTileBounds().reduced (6), colours::accent), 10) << name << " AUDIO label in accent";
    EXPECT_GT (shot.countNear (o.stemTileBounds (1).reduced (4), colours::controlText), 5) << name << " WAIT...";

    // The large editor renders the same strip at twice the pixels.
    const auto large = renderSnapshot (o, 2.0f, "export-overlay-" + name);
    // The probes keep their design coordinates and are compared with the first picture, not with
    // the expected colours; the wider tolerance allows for the different scale.
    for (const auto& p : probes)
        EXPECT_TRUE (closeTo (large.at (p.at.x, p.at.y), shot.at (p.at.x, p.at.y), 8)) << name << " @2x " << p.what;
    // JUCE expects no component to refer to a look when that look is destroyed, so the overlay
    // lets go of it first.
    o.setLookAndFeel (nullptr);
}

TEST (WaveformExportOverlay, TileStatesPaintInBothThemes)
{
    checkTileLooks (0, "dark");
    checkTileLooks (1, "light");
}

// ---- Through the real export service --------------------------------------------------------------

struct RealExport
{
    // The order of the members matters: the controller holds references to the overlay and the
    // service, so it is built after them and destroyed before them.
    brindlex::test::ExportRig rig;
    WaveformExportOverlay overlay;
    // Plays the part of the editor window: opening puts the overlay into it, and closing must take
    // it out again.
    juce::Component root;
    ExportOverlayController controller { overlay, *rig.service, rig.project() };
    std::vector<juce::String> drags;

    RealExport()
    {
        getExportsFolder().deleteRecursively(); // nothing cached by an earlier test of this process
        root.setSize (overlayDesignWidth, overlayDesignHeight);
        overlay.setBounds (root.getLocalBounds());
        overlay.dragFile = [this] (const juce::String& path) { drags.push_back (path); };
        // Closing is wired here, so a click on the backdrop reaches the controller just as a
        // direct call would.
        overlay.onDismiss = [this] { controller.close(); };
    }

    void open (int pad)
    {
        // Prepares before showing, so the overlay never appears with tiles left from the pad shown
        // before.
        controller.prepareFor (pad);
        root.addAndMakeVisible (overlay);
    }
};

// Follows one pad from opening to finished mix, wet stem, dry stem and MIDI file, then exports
// other pads to see that the overlay stays as it was.
TEST (WaveformExportOverlay, RendersTheMixAndStemsOfThePadThroughTheExportService)
{
    RealExport x;
    auto& o = x.overlay;
    x.rig.addNotes (2, 0, { 0, 8 });
    x.rig.addNotes (2, 2, { 4, 12 });
    x.rig.addNotes (2, 4, { 2, 6, 10, 14 });
    x.rig.addNotes (2, 7, { 40 }); // bar 2: outside the loop
    // First and last bar are both 0, so the loop is one bar long and track 7's note at step 40
    // does not make its stem available.
    x.rig.setLoop (2, 0, 0);
    x.rig.addNotes (3, 1, { 0 });  // another pad

    // The path need not exist; it is planted so that opening has something to clear.
    o.stemFiles[3] = juce::File ("/tmp/left-from-the-last-opening.wav");
    x.open (2);
    EXPECT_EQ (o.stemFiles[3], juce::File()) << "opening resets the tiles";
    EXPECT_EQ (x.controller.getExportedPad(), 2);
    for (int t = 0; t < numTracks; ++t)
        EXPECT_EQ (o.stemAvailable[(size_t) t], t == 0 || t == 2 || t == 4) << "track " << t;

    // The mix: WAIT... while it renders, then ready with a real WAV of one bar.
    clickAt (o, centreOf (o.mixTileBounds()));
    // Has to hold before the wait below, which would otherwise end at once without any render
    // having started.
    ASSERT_EQ (o.mixState, exportTileRendering);
    const auto waiting = renderSnapshot (x.root, 1.0f, "export-overlay-rendering");
    EXPECT_TRUE (closeTo (waiting.at (20.0f, 85.0f), colours::panelBackground.overlaidWith (colours::accent.withAlpha ((juce::uint8) 0x1f)), 4))
        << describe (waiting.at (20.0f, 85.0f));
    // Waits for any end of the render, so a failure does not run into the time limit; the next
    // line then tells the two apart and prints the reason.
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return o.mixState != exportTileRendering; }));
    ASSERT_EQ (o.mixState, exportTileReady) << o.mixStatus;
    brindlex::test::WavContent wav;
    ASSERT_TRUE (brindlex::test::readWav (juce::File (o.mixFile), wav)) << o.mixFile;
    // A level above 0.001 shows that the file holds sound and not just a valid header with
    // silence.
    EXPECT_GT (brindlex::test::rmsOf (wav.audio, 0, wav.audio.getNumSamples()), 0.001);
    EXPECT_TRUE (o.mixFile.startsWith (getExportsFolder().getFullPathName()));

    const auto mix = centreOf (o.mixTileBounds());
    pressMoveRelease (o, mix, mix + juce::Point<float> (0.0f, 5.0f));
    EXPECT_EQ (x.drags, std::vector<juce::String> { o.mixFile });

    // A stem with sends, then (after the toggle) the dry variant of the same track.
    clickAt (o, centreOf (o.stemTileBounds (2)));
    // Accepts a stem that is finished already as well as one still rendering, so the test does not
    // depend on how fast the answer comes.
    EXPECT_TRUE (o.stemBusy[2] || o.stemFiles[2].existsAsFile());
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return ! o.stemBusy[2]; }));
    // Kept as a copy, because the toggle below clears the tile's own entry and the dry file is
    // compared with this one.
    const auto wet = o.stemFiles[2];
    ASSERT_TRUE (wet.existsAsFile()) << o.stemStatus[2];
    EXPECT_FALSE (wet.getFileName().contains ("-Dry"));

    o.sendsOnStemsToggle.triggerClick();
    brindlex::test::drainMessages ("the toggle's click");
    EXPECT_FALSE (o.sendsOnStemsToggle.getToggleState());
    EXPECT_EQ (o.stemFiles[2], juce::File()) << "the toggle forgets the rendered stems";
    clickAt (o, centreOf (o.stemTileBounds (2)));
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return ! o.stemBusy[2]; }));
    ASSERT_TRUE (o.stemFiles[2].existsAsFile()) << o.stemStatus[2];
    EXPECT_TRUE (o.stemFiles[2].getFileName().contains ("-Dry")) << o.stemFiles[2].getFileName();
    // The two variants need separate names, or a dry request could be answered with the wet file.
    EXPECT_NE (o.stemFiles[2], wet);

    clickAt (o, centreOf (o.stemTileBounds (7))); // its only note lies outside the loop
    EXPECT_FALSE (o.stemBusy[7]);

    // The MIDI tile dragged without a click exports the pad's MIDI file.
    const auto midi = centreOf (o.midiTileBounds());
    pressMoveRelease (o, midi, midi + juce::Point<float> (5.0f, 0.0f));
    // No wait is needed, as the export happens inside the drag gesture.
    ASSERT_EQ (o.midiState, exportTileReady);
    EXPECT_TRUE (o.midiFile.endsWithIgnoreCase (".mid")) << o.midiFile;
    EXPECT_EQ (x.drags.back(), o.midiFile);

    const auto after = renderSnapshot (x.root, 1.0f, "export-overlay-rendered");
    EXPECT_TRUE (closeTo (after.at (20.0f, 85.0f), colours::panelBackground.overlaidWith (colours::accent.withAlpha ((juce::uint8) 0x40)), 4));
    EXPECT_TRUE (closeTo (after.at ((float) o.stemTileBounds (2).getX() + 3.0f, 85.0f),
                          colours::panelBackground.overlaidWith (colours::accent.withAlpha ((juce::uint8) 0x40)), 4));

    // Results for another pad do not reach the overlay.
    const auto mixFile = o.mixFile;
    // These exports go straight to the service, past the overlay. Pad 3 has one note, on track 1,
    // so its mix and that stem finish, while pad 5 has no notes and fails.
    EXPECT_EQ (x.rig.exportAndWait (3, -1).kind, "finish");
    EXPECT_EQ (x.rig.exportAndWait (3, 1).kind, "finish");
    EXPECT_EQ (x.rig.exportAndWait (5, -1).kind, "fail");
    EXPECT_EQ (o.mixFile, mixFile);
    EXPECT_EQ (o.mixState, exportTileReady);
    // Track 1 was just rendered for pad 3; a result taken over without a look at its pad would
    // have filled this entry.
    EXPECT_EQ (o.stemFiles[1], juce::File());
}

// Uses the service's own refusals, "Muted" and "Empty", and then a render that is abandoned
// halfway.
TEST (WaveformExportOverlay, TheServicesRefusalsShowOnTheTilesAndACloseIgnoresLateAnswers)
{
    RealExport x;
    auto& o = x.overlay;
    x.rig.addNotes (0, 3, { 0, 4 });
    x.rig.setLoop (0, 0, 0);
    // Track 3 is the only one with notes on this pad, so muting it leaves nothing to mix although
    // the pad is not empty.
    x.rig.project().setTrackMuted (3, true);
    x.open (0);

    clickAt (o, centreOf (o.mixTileBounds())); // every track with notes is muted
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return o.mixState != exportTileRendering; }));
    EXPECT_EQ (o.mixState, exportTileFailed);
    EXPECT_EQ (o.mixStatus, "Muted");

    // A stem's refusal for the shown pad lands on its tile and frees it for another try.
    o.stemBusy[6] = true;
    // Track 6 has no notes, so a click on its tile would never reach the service. The request is
    // made directly, with the busy flag set by hand, to see the refusal arrive.
    EXPECT_EQ (x.rig.exportAndWait (0, 6).text, "Empty");
    EXPECT_FALSE (o.stemBusy[6]);
    EXPECT_EQ (o.stemStatus[6], "Empty");

    // Opens the next pad without closing the first, so the failed mix also shows that opening
    // resets the tiles.
    x.open (5); // an empty pad
    EXPECT_EQ (o.mixState, exportTileIdle);
    for (bool available : o.stemAvailable)
        EXPECT_FALSE (available);
    // The AUDIO tile has no availability flag to stop the click; the refusal comes back from the
    // service.
    clickAt (o, centreOf (o.mixTileBounds()));
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return o.mixState != exportTileRendering; }));
    EXPECT_EQ (o.mixStatus, "Empty");
    clickAt (o, centreOf (o.midiTileBounds()));
    EXPECT_EQ (o.midiState, exportTileFailed);
    EXPECT_EQ (o.midiStatus, "Empty");
    const auto shot = renderSnapshot (x.root, 1.0f, "export-overlay-refused");
    EXPECT_TRUE (closeTo (shot.at (20.0f, 85.0f), colours::widgetBackground, 4)) << describe (shot.at (20.0f, 85.0f));

    // Closing by a click on the backdrop cancels the render still running: its answer never lands.
    x.rig.project().setTrackMuted (3, false);
    x.open (0);
    clickAt (o, centreOf (o.mixTileBounds()));
    ASSERT_EQ (o.mixState, exportTileRendering);
    // Row 400 is far below the panel, so this counts as a press on the backdrop and closes the
    // overlay through onDismiss.
    clickAt (o, { 300.0f, 400.0f });
    EXPECT_EQ (o.getParentComponent(), nullptr);
    EXPECT_FALSE (o.isVisible());
    EXPECT_EQ (x.controller.getExportedPad(), -1);
    // First the service has to come to rest, then the queue is emptied. Draining earlier could
    // miss an answer posted at the very end, and the checks below would prove nothing.
    ASSERT_TRUE (brindlex::test::runUntil ([&] { return ! x.rig.service->isBusy(); }));
    brindlex::test::drainMessages ("the cancelled render's answer");
    // Closing leaves the tile as it was, so an unchanged state shows that no answer came through;
    // the next opening resets it.
    EXPECT_EQ (o.mixState, exportTileRendering);
    EXPECT_TRUE (o.mixFile.isEmpty());
}
} // namespace

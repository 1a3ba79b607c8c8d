#include "../SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "ui/beats/BottomPanelView.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::renderSnapshot;
namespace colours = theme::colours;

// Eight bars of a plain groove with a fill at the end, so every bar looks a little different.
void writeGroove (ProjectStateService& service)
{
    service.getUndoManager().beginNewTransaction ("Groove");
    const auto on = [&] (int track, int step) { service.setStepActive (track, step, true, false); };
    for (int bar = 0; bar < 8; ++bar)
    {
        const int b = bar * 16;
        on (0, b);
        on (0, b + 8);
        if (bar % 2 == 1)
            on (0, b + 10);
        on (2, b + 4);
        on (2, b + 12);
        if (bar % 2 == 1)
            on (3, b + 12);
        for (int s = 0; s < 16; s += 2)
            if (bar != 7 || s < 12)
                on (4, b + s);
        if (bar == 3 || bar == 7)
            on (5, b + 14);
        if (bar == 2 || bar == 3)
            for (int s = 1; s < 16; s += 2)
                on (11, b + s);
        if (bar == 4 || bar == 5)
            for (int s = 0; s < 16; s += 4)
                on (9, b + s);
        if (bar == 6)
        {
            on (1, b + 3);
            on (1, b + 11);
        }
    }
    on (10, 0);
    on (10, 64);
    for (const auto& [track, step] : { std::pair { 8, 124 }, { 8, 125 }, { 7, 126 }, { 6, 127 } })
        on (track, step);
}

struct OverviewLook
{
    GrovikAudioProcessor processor;
    ProjectStateService& service = processor.getProjectStateService();
    std::unique_ptr<BottomPanelView> overview;

    OverviewLook()
    {
        writeGroove (service);
        service.setBeatStartBar (0, 2);
        service.setBeatEndBar (0, 5);
        service.setSelectedBar (3);
        overview = std::make_unique<BottomPanelView> (processor, service, processor.getUserSettings(), nullptr);
        overview->setBounds (0, 0, 470, 67);
        // Bar 4 half played, and a jump to bar 5 waiting.
        processor.getMutableScheduler().jumpBar.store (3);
        overview->updatePlayhead (4, 0.6f);
    }
};

// A point in the middle of a thumbnail cell (step column, row from the top: 0 CABASA, 11 KICK).
juce::Point<float> cellCentre (BottomPanelView& overview, int bar, int column, int row)
{
    const auto t = overview.getThumbnail (bar).getBounds().toFloat();
    const float cw = (t.getWidth() - 2.0f) / 16.0f, ch = (t.getHeight() - 2.0f) / 12.0f;
    return { t.getX() + 1.0f + cw * ((float) column + 0.5f), t.getY() + 1.0f + ch * ((float) row + 0.5f) };
}

TEST (OverviewSnapshot, DimsBarsOutsideTheLoopInBothThemesAndScales)
{
    brindlex::test::ScopedDarkPaletteReset resetPalette;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        OverviewLook look;
        auto& overview = *look.overview;
        const auto dim = colours::windowBackground.withAlpha ((juce::uint8) 0x8C);
        const juce::String theme = mode == 1 ? "light" : "dark";

        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (overview, scale, "overview-loop-" + theme);
            const auto where = [&] (const char* what) { return theme + " @" + juce::String (scale) + "x: " + what; };

            // Empty cells (M TOM, row 4, plays only in bar 7): plain inside the loop, dimmed outside.
            for (int bar = 0; bar < 7; ++bar)
            {
                const auto p = cellCentre (overview, bar, 0, 4);
                const auto want = bar >= 2 && bar <= 5 ? colours::widgetBackground
                                                       : colours::widgetBackground.overlaidWith (dim);
                EXPECT_TRUE (closeTo (shot.at (p.x, p.y), want, 6))
                    << where ("empty cell of bar ") << bar << " is " << describe (shot.at (p.x, p.y));
            }
            // The kick on each bar's first step: full note colour in the loop, dimmed outside.
            for (int bar : { 1, 3 })
            {
                const auto p = cellCentre (overview, bar, 0, 11);
                const auto want = bar == 3 ? colours::controlText
                                           : colours::controlText.overlaidWith (dim);
                EXPECT_TRUE (closeTo (shot.at (p.x, p.y), want, 8))
                    << where ("kick of bar ") << bar << " is " << describe (shot.at (p.x, p.y));
            }
            // The notes stand out from the cell background in both themes.
            EXPECT_GT (std::abs (colours::controlText.getPerceivedBrightness()
                                 - colours::widgetBackground.getPerceivedBrightness()),
                       0.3f);

            // The shown bar's outline, the playhead under bar 4 and the jump mark under bar 5.
            const auto t3 = overview.getThumbnail (3).getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t3.getX() - 1.5f, t3.getCentreY()), colours::accent, 12)) << where ("selected bar");
            const auto head = overview.getPlayhead().getBounds().toFloat();
            EXPECT_EQ (overview.getPlayhead().getWidth(), 20);
            EXPECT_TRUE (closeTo (shot.at (head.getX() + 5.0f, head.getCentreY()), colours::accent, 12)) << where ("playhead");
            const auto t5 = overview.getThumbnail (5).getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t5.getCentreX(), t5.getBottom() + 5.0f), colours::accent, 60)) << where ("jump mark");
            EXPECT_TRUE (closeTo (shot.at (t5.getCentreX(), t5.getBottom() + 8.0f), colours::panelBackground, 3));

            // The strip: accent over the loop's bars, the plain track elsewhere, handles at both ends.
            const auto strip = overview.getLoopStrip().getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t3.getCentreX(), strip.getCentreY() - 0.5f), colours::accent, 12)) << where ("loop");
            EXPECT_TRUE (closeTo (shot.at (t3.getCentreX(), strip.getY() + 1.0f), colours::panelBackground, 3));
            const auto t0 = overview.getThumbnail (0).getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t0.getCentreX(), strip.getCentreY() - 0.5f), colours::hoverFill, 12)) << where ("track");
            const auto t2 = overview.getThumbnail (2).getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t2.getX() + 2.0f, strip.getY() + 1.0f), colours::accent, 12)) << where ("start handle");
            // The end handle stands on the edge after the loop's last bar: the left edge of bar 6.
            const auto t6 = overview.getThumbnail (6).getBounds().toFloat();
            EXPECT_TRUE (closeTo (shot.at (t6.getX() - 2.0f, strip.getY() + 1.0f), colours::accent, 12)) << where ("end handle");
        }

        // Region mode with a range from the second quarter of bar 1 through bar 3.
        overview.regionMode = 1;
        overview.setSelectedStepRange (20, 64);
        const auto shot = renderSnapshot (overview, 2.0f, "overview-region-" + theme);
        int marqueePixels = shot.countNear ({ 60, 18, 130, 4 }, colours::marqueeOutline, 40);
        EXPECT_GT (marqueePixels, 20) << theme << ": the range's dashed top edge";
        EXPECT_EQ (shot.countNear ({ 300, 18, 100, 4 }, colours::marqueeOutline, 40), 0) << "nothing beyond the range";
    }
}
} // namespace

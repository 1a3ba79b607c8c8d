/*
 * Draws a grid of twelve track tiles, four across and three high, and turns presses on them into a
 * track selection or a menu request. A tile paints from plain flags; it sets its own hover flag,
 * and the container writes the others. A selecting press goes from the tile to tileClicked, which
 * marks the tile, tells the processor and then calls the owner. In the other direction the
 * container's timer copies sounding, MIDI routing and lock state into the tiles and repaints those
 * that changed.
 */
#include "ui/instrument/InstrumentThumbnailView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/TrackVocabulary.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr const char* audioIconBody =
    R"(<path d="M3 12h2M7 8v8M11 5v14M15 9v6M19 7v10" fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round"/>)";
constexpr const char* midiIconBody =
    R"(<g fill="none" stroke="currentColor" stroke-width="1.75" stroke-linejoin="round"><rect x="3" y="4" width="18" height="16" rx="2"/>)"
    R"(<path d="M8 4v16M12 4v16M16 4v16"/></g><path d="M6.5 4v8h3V4M14.5 4v8h3V4" fill="currentColor"/>)";

juce::String displayNameOf (int track)
{
    return juce::String (makeTrackDisplayNames()[(size_t) juce::jlimit (0, 11, track)]);
}

theme::SvgIcon makeIcon (const char* body)
{
    theme::SvgIcon icon;
    icon.drawable = theme::makeSvgIcon (body);
    return icon;
}
} // namespace

InstrumentThumbnailView::InstrumentThumbnailView (int t, std::function<void (int)> select)
    : track (t),
      name (displayNameOf (t)),
      onDidSelect (std::move (select)),
      audioIcon (makeIcon (audioIconBody)),
      midiIcon (makeIcon (midiIconBody)),
      lockIcon (makeIcon (theme::icons::padlock))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void InstrumentThumbnailView::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const int w = getWidth(), h = getHeight();
    // The half pixel inset puts the one pixel outline on whole pixels, and the limits at 0 keep a
    // tiny tile from getting a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) std::max (0, w - 1), (float) std::max (0, h - 1));
    constexpr float corner = 4.0f;

    g.setColour (selected ? colours::accent : hovered ? colours::hoverFill : colours::widgetBackground);
    g.fillRoundedRectangle (r, corner);
    if (! selected)
    {
        g.setColour (colours::outline);
        g.drawRoundedRectangle (r, corner, 1.0f);
    }
    if (sounding)
    {
        // The flash is a thin wash over the fill, about 18 percent opaque on a selected tile (46
        // of 255) and 22 percent otherwise. It goes on before the icons and the name so that they
        // keep their full colour.
        g.setColour (selected ? colours::textOnAccent.withAlpha ((juce::uint8) 46) : colours::accent.withAlpha ((juce::uint8) 56));
        g.fillRoundedRectangle (r, corner);
    }

    const auto textColour = selected ? colours::textOnAccent : hovered ? colours::text : colours::controlText;
    // A tile 60 wide starts with 44 here; the type icon takes 14 and a lock 16, which leaves 14
    // for the name.
    auto area = juce::Rectangle<int> (8, 0, std::max (0, w - 16), h);

    // The icons take their strips from the right first, so a narrow tile loses its name first.
    const auto typeStrip = area.removeFromRight (std::min (14, area.getWidth()));
    auto& typeIcon = midiMode ? midiIcon : audioIcon;
    typeIcon.draw (g, typeStrip.toFloat().withSizeKeepingCentre (14.0f, 14.0f).constrainedWithin (typeStrip.toFloat()),
                   selected ? colours::textOnAccent : colours::secondaryText, 0.0f);
    if (locked)
    {
        const auto lockStrip = area.removeFromRight (std::min (16, area.getWidth()));
        lockIcon.draw (g, lockStrip.toFloat().withSizeKeepingCentre (11.0f, 11.0f).constrainedWithin (lockStrip.toFloat()),
                       textColour, 0.0f);
    }

    g.setColour (textColour);
    g.setFont ((selected ? makeSemiBoldFont (12.0f) : makeRegularFont (12.0f)).withExtraKerningFactor (0.04f));
    g.drawText (name, area, juce::Justification::centredLeft, true);
}

void InstrumentThumbnailView::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void InstrumentThumbnailView::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void InstrumentThumbnailView::mouseDown (const juce::MouseEvent& e)
{
    // A right press never selects, even with no menu callback set. Any other button selects on the
    // press, without waiting for the release.
    if (e.mods.isRightButtonDown())
    {
        if (onDidRequestMenu)
            onDidRequestMenu (track);
    }
    else if (onDidSelect)
    {
        onDidSelect (track);
    }
}

//==============================================================================
InstrumentThumbnailContainerView::InstrumentThumbnailContainerView (GrovikAudioProcessor& p, ProjectStateService& s,
                                                                    std::function<void (int)> select)
    : processor (p), projectService (s), onDidSelectTrack (std::move (select))
{
    // An opaque component must cover its whole area itself, which the fillAll in paint does.
    setOpaque (true);
    for (int t = 0; t < 12; ++t)
    {
        auto tile = std::make_unique<InstrumentThumbnailView> (t, [this] (int track) { tileClicked (track); });
        // The owner's callback is looked up at the time of the press, so it can be set after
        // construction.
        tile->onDidRequestMenu = [this] (int track) {
            if (onDidRequestTrackMenu)
                onDidRequestTrackMenu (track);
        };
        tile->midiMode = projectService.isTrackMidiRouted (t);
        tile->locked = processor.getKitFolderService().isLocked (t);
        tile->setTooltip (tooltipText ("inst.cell"));
        addAndMakeVisible (*tile);
        tiles[(size_t) t] = std::move (tile);
    }
    // Matches the initial value of selectedTrack; neither the processor nor the owner is told.
    tiles[0]->selected = true;
}

void InstrumentThumbnailContainerView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground);
}

void InstrumentThumbnailContainerView::resized()
{
    // The 24 is three gaps of 8 between four columns: a width of 424 gives tiles 100 wide.
    const int tileW = (std::max (getWidth(), 0) - 24) / 4;
    // The 32 is four gaps of 8, above, below and between three rows: a height of 332 gives tiles
    // 100 high. Very small sizes turn negative here and are raised to 0 in setBounds.
    const int tileH = (std::max (getHeight(), 16) - 32) / 3;
    // Rows fill from the bottom up. With tiles of 100 by 100, track 5 has column 1 and row 2 - 1 =
    // 1, so it sits at x = 108, y = 116.
    for (int t = 0; t < 12; ++t)
        tiles[(size_t) t]->setBounds ((tileW + 8) * (t % 4), (2 - t / 4) * (tileH + 8) + 8, std::max (0, tileW), std::max (0, tileH));
}

void InstrumentThumbnailContainerView::timerCallback()
{
    auto& sounding = processor.getScheduler().trackSounding;
    for (size_t t = 0; t < tiles.size() && t < sounding.size(); ++t)
    {
        // Relaxed order is enough, since each flag is read on its own and no other data depends on
        // it.
        const bool now = sounding[t].load (std::memory_order_relaxed) != 0;
        if (tiles[t]->sounding != now)
        {
            tiles[t]->sounding = now;
            tiles[t]->repaint();
        }
    }
    refreshMarks();
}

void InstrumentThumbnailContainerView::refreshMarks()
{
    auto& folder = processor.getKitFolderService();
    for (int t = 0; t < 12; ++t)
    {
        auto& tile = *tiles[(size_t) t];
        const bool midi = projectService.isTrackMidiRouted (t);
        const bool locked = folder.isLocked (t);
        if (tile.midiMode != midi || tile.locked != locked)
        {
            tile.midiMode = midi;
            tile.locked = locked;
            tile.repaint();
        }
    }
}

// Only marks the tiles and calls nobody, so code that follows a selection made elsewhere can use
// it without starting another round of callbacks. A track outside the grid leaves no tile selected
// but is still stored.
void InstrumentThumbnailContainerView::setSelectedTrack (int track)
{
    for (auto& tile : tiles)
    {
        tile->selected = tile->track == track;
        tile->repaint();
    }
    selectedTrack = track;
}

void InstrumentThumbnailContainerView::tileClicked (int track)
{
    setSelectedTrack (track);
    processor.setSelectedInstrumentTrack (track);
    // The owner is called last, so getSelectedTrack already returns the new track inside its
    // callback.
    if (onDidSelectTrack)
        onDidSelectTrack (track);
}
} // namespace grovik

/*
 * Turns mouse gestures on a row of tiles into render requests and file drags, and paints the tiles
 * from fields the owner fills in. Painting, hit testing and tooltips share the same bounds
 * methods, so a tile reacts where it is drawn. mouseDown records the pressed tile, mouseDrag uses
 * up that record when a drag starts, and mouseUp treats what is left as a click. The mix and the
 * MIDI file carry an explicit state, while a stem's look is worked out at each paint from its
 * flags, its file on disk and its status text.
 */
#include "ui/shell/WaveformExportOverlay.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr int margin = 16;
constexpr int tileY = 60;
constexpr int tileHeight = 50;
// Fixed, not derived from the width: it lies between the toggle, which ends at 16 + 138 + 110 =
// 264, and the stem area, which starts at 16 + 269 = 285.
constexpr int dividerX = 274;

bool fileExists (const juce::String& path)
{
    // The path is tested before a juce::File is built from it, because JUCE asserts on a relative
    // path. Empty and relative paths, directories and vanished files all count as no file.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

// Fill, outline and text of a rounded tile; the outline sits on the pixel grid.
void paintTileShape (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area.toFloat(), 5.0f);
    g.setColour (outline);
    // The half-pixel shift centres the one-pixel stroke on whole pixels: a 72 by 50 tile at (16,
    // 60) gets a 71 by 49 outline at (16.5, 60.5). The lower limit of 0 matters for tiles that a
    // narrow overlay has shrunk to no width.
    g.drawRoundedRectangle ({ (float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                              std::max (0.0f, (float) area.getWidth() - 1.0f),
                              std::max (0.0f, (float) area.getHeight() - 1.0f) },
                            5.0f, 1.0f);
}
} // namespace

WaveformExportOverlay::WaveformExportOverlay()
    : trackNames (makeTrackDisplayNames())
{
    sendsOnStemsToggle.setToggleState (true, juce::dontSendNotification);
    sendsOnStemsToggle.setTooltip (tooltipText ("export.stemSends"));
    // The callback is looked up at the moment of the click, so the owner may install or replace it
    // after construction.
    sendsOnStemsToggle.onClick = [this]
    {
        if (onStemSendsChanged)
            onStemSendsChanged();
    };
    addAndMakeVisible (sendsOnStemsToggle);

    dragFile = [this] (const juce::String& path)
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, this);
    };
}

WaveformExportOverlay::~WaveformExportOverlay() = default;

// Clears only what the overlay remembers: no file is deleted on disk, and a render already asked
// for is not cancelled here. An empty juce::File never exists as a file, so the stems fall back to
// not ready.
void WaveformExportOverlay::reset()
{
    mixState = exportTileIdle;
    midiState = exportTileIdle;
    mixFile.clear();
    midiFile.clear();
    mixStatus.clear();
    midiStatus.clear();
    for (int i = 0; i < numTracks; ++i)
    {
        stemFiles[(size_t) i] = juce::File();
        stemBusy[(size_t) i] = false;
        stemStatus[(size_t) i].clear();
    }
    pressedStem = -1;
    mixPressed = false;
    midiPressed = false;
    repaint();
}

// ---- Geometry -----------------------------------------------------------------------------------

juce::Rectangle<int> WaveformExportOverlay::mixTileBounds() const
{
    const int a = std::max (0, getWidth() - 2 * margin);
    return { margin, tileY, std::min (a, 72), tileHeight };
}

// Starts 76 to the right of the margin, 4 past the mix tile's full width. The offset and the width
// are both cut to the space a: at an overlay width of 100, a is 68, the mix tile takes all of it
// and this one gets min (68 - 68, 52) = 0, never a negative width.
juce::Rectangle<int> WaveformExportOverlay::midiTileBounds() const
{
    const int a = std::max (0, getWidth() - 2 * margin);
    return { margin + std::min (a, 76), tileY, std::min (a - std::min (a, 76), 52), tileHeight };
}

juce::Rectangle<int> WaveformExportOverlay::toggleBounds() const
{
    const int a = std::max (0, getWidth() - 2 * margin);
    return { margin + std::min (a, 138), tileY, std::min (a - std::min (a, 138), 110), tileHeight };
}

juce::Rectangle<int> WaveformExportOverlay::stemAreaBounds() const
{
    const int a = std::max (0, getWidth() - 2 * margin);
    return { margin + std::min (a, 269), tileY, a - std::min (a, 269), tileHeight };
}

// Splits the stem area into equal columns and insets each tile by 3 on all four sides: a column of
// 62 holds a tile 56 wide, 6 away from the next. Columns under 7 would leave nothing to draw, so
// their tiles get width 0 and cannot be hit. The division drops the remainder, which stays unused
// at the right end.
juce::Rectangle<int> WaveformExportOverlay::stemTileBounds (int track) const
{
    const auto area = stemAreaBounds();
    const int c = area.getWidth() / numTracks;
    return { area.getX() + 3 + c * track, 63, c < 7 ? 0 : c - 6, 44 };
}

int WaveformExportOverlay::stemTileAt (juce::Point<int> p) const
{
    // Rows 63 to 106 pass, the same rows that stemTileBounds covers with its y of 63 and height of
    // 44. A point in the gap between two tiles falls through to -1.
    if (p.y <= 62 || p.y >= 107)
        return -1;
    for (int i = 0; i < numTracks; ++i)
    {
        const auto tile = stemTileBounds (i);
        if (p.x >= tile.getX() && p.x < tile.getRight())
            return i;
    }
    return -1;
}

void WaveformExportOverlay::resized()
{
    sendsOnStemsToggle.setBounds (toggleBounds());
}

// ---- Painting -----------------------------------------------------------------------------------

void WaveformExportOverlay::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const int W = getWidth(), H = getHeight();

    // Only the part below the strip is dimmed, at 0x99 of 255, or 60 percent. mouseDown treats a
    // press there as a dismissal.
    if (H > panelHeight)
    {
        g.setColour (colours::windowBackground.withAlpha ((juce::uint8) 0x99));
        g.fillRect (0, panelHeight, W, H - panelHeight);
    }

    g.setColour (colours::panelBackground);
    g.fillRect (0, 0, W, panelHeight);
    g.setColour (colours::outline);
    g.fillRect (0, panelHeight - 1, W, 1);

    g.setColour (colours::text);
    g.setFont (makeSemiBoldFont (16.0f).withExtraKerningFactor (0.1f));
    g.drawText ("EXPORT", juce::Rectangle<int> (0, 12, W, 22), juce::Justification::centred, false);

    g.setColour (colours::secondaryText);
    g.setFont (makeRegularFont (15.0f));
    g.drawText ("Click to render, then drag and drop", juce::Rectangle<int> (margin, 34, W - 2 * margin, 18),
                juce::Justification::centred, true);

    drawTile (g, mixTileBounds(), "AUDIO", mixState, mixStatus);
    drawTile (g, midiTileBounds(), "MIDI", midiState, midiStatus);

    g.setColour (colours::outline);
    g.fillRect (dividerX, 0, 1, panelHeight);

    drawStemTiles (g);
}

void WaveformExportOverlay::drawTile (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                                      ExportTileState state, const juce::String& status) const
{
    namespace colours = theme::colours;
    juce::Colour fill = colours::widgetBackground, outline = colours::outline, textColour = colours::text;
    juce::String text = label;

    // Only the failed state shows the status text in place of the label; idle and failed tiles
    // share the same fill and outline.
    switch (state)
    {
        case exportTileRendering:
            fill = colours::accent.withAlpha ((juce::uint8) 0x1f);
            textColour = colours::controlText;
            text = "WAIT...";
            break;
        case exportTileReady:
            fill = colours::accent.withAlpha ((juce::uint8) 0x40);
            outline = colours::accent.withAlpha ((juce::uint8) 0x99);
            textColour = colours::accent;
            break;
        case exportTileFailed:
            textColour = colours::secondaryText;
            text = status;
            break;
        case exportTileIdle:
        default:
            break;
    }

    paintTileShape (g, area, fill, outline);
    g.setColour (textColour);
    g.setFont (makeRegularFont (14.5f));
    g.drawText (text, area, juce::Justification::centred, true);
}

void WaveformExportOverlay::drawStemTiles (juce::Graphics& g) const
{
    namespace colours = theme::colours;
    g.setFont (makeRegularFont (11.0f));

    for (int i = 0; i < numTracks; ++i)
    {
        const auto index = (size_t) i;
        const bool available = stemAvailable[index];
        // The disk is asked at every paint, so a stem whose file has been removed loses its ready
        // look at the next repaint and mouseUp will render it again.
        const bool ready = available && stemFiles[index].existsAsFile();
        const bool busy = stemBusy[index];
        const bool showsStatus = ! busy && ! ready && stemStatus[index].isNotEmpty();

        // The order of the tests decides which state wins: unavailable beats ready, and ready
        // beats busy. The text below ranks differently, since busy comes first there, then the
        // status, then the track name.
        const auto fill = ! available ? colours::panelBackground
                          : ready     ? colours::accent.withAlpha ((juce::uint8) 0x40)
                          : busy      ? colours::accent.withAlpha ((juce::uint8) 0x1f)
                                      : colours::widgetBackground;
        const auto outline = ready ? colours::accent.withAlpha ((juce::uint8) 0x99) : colours::outline;
        const auto textColour = ! available ? colours::secondaryText.withAlpha ((juce::uint8) 0x99)
                                : ready     ? colours::accent
                                : busy      ? colours::controlText
                                : showsStatus ? colours::secondaryText
                                              : colours::text;
        const juce::String text = busy ? juce::String ("WAIT...")
                                  : showsStatus ? stemStatus[index]
                                                : juce::String (trackNames[index]);

        const auto tile = stemTileBounds (i);
        paintTileShape (g, tile, fill, outline);
        g.setColour (textColour);
        g.drawText (text, tile, juce::Justification::centred, true);
    }
}

// ---- Tooltips -----------------------------------------------------------------------------------

juce::String WaveformExportOverlay::tooltipAt (juce::Point<int> p) const
{
    if (mixTileBounds().contains (p))
        return tooltipText ("export.audio");
    if (midiTileBounds().contains (p))
        return tooltipText ("export.midi");
    for (int i = 0; i < numTracks; ++i)
        if (stemTileBounds (i).contains (p))
            return tooltipText ("export.stem");
    return {};
}

juce::String WaveformExportOverlay::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// ---- Mouse --------------------------------------------------------------------------------------

int WaveformExportOverlay::pressDistance (const juce::MouseEvent& e) const
{
    return (int) e.position.getDistanceFrom (mouseDownPosition.toFloat());
}

void WaveformExportOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    mouseDownPosition = p;
    // Cleared before the dismissal test, so the mouseUp that follows a press on the backdrop finds
    // no tile to act on.
    mixPressed = false;
    midiPressed = false;
    pressedStem = -1;

    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y > panelHeight - 1)
    {
        if (onDismiss)
            onDismiss();
        return;
    }

    const auto inTile = [p] (juce::Rectangle<int> tile)
    {
        return p.x > tile.getX() - 1 && p.x < tile.getRight() && p.y > tile.getY() - 1 && p.y < tile.getBottom();
    };

    if (inTile (mixTileBounds()))
        mixPressed = true;
    else if (inTile (midiTileBounds()))
        midiPressed = true;
    else
        pressedStem = stemTileAt (p);
}

void WaveformExportOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (pressDistance (e) < dragThreshold)
        return;

    // The press flag is dropped before the drag starts, here and in the branches below. One press
    // therefore starts at most one drag, and moving back near the start before letting go does not
    // turn it into a click.
    if (mixPressed && mixState == exportTileReady && fileExists (mixFile))
    {
        mixPressed = false;
        if (dragFile)
            dragFile (mixFile);
    }
    else if (midiPressed)
    {
        midiPressed = false;
        if (! onRequestMidiFile)
            return;
        // The MIDI tile can be dragged without a click first: a missing file is requested on the
        // spot and dragged in the same gesture. If the request brings no file, the gesture ends
        // and the tile keeps its state.
        if (! fileExists (midiFile))
        {
            midiFile = onRequestMidiFile();
            if (! fileExists (midiFile))
                return;
        }
        midiState = exportTileReady;
        repaint();
        if (dragFile)
            dragFile (midiFile);
    }
    else if (pressedStem >= 0 && pressedStem < numTracks && stemFiles[(size_t) pressedStem].existsAsFile())
    {
        const auto file = stemFiles[(size_t) pressedStem];
        pressedStem = -1;
        if (dragFile)
            dragFile (file.getFullPathName());
    }
}

void WaveformExportOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (pressDistance (e) < dragThreshold)
    {
        // A mix that is rendering or ready ignores clicks, so a second click cannot start a second
        // render. The state changes before the callback runs; the other way round, a result
        // written during the callback would be overwritten.
        if (mixPressed && (mixState == exportTileIdle || mixState == exportTileFailed))
        {
            mixState = exportTileRendering;
            repaint();
            if (onRenderMix)
                onRenderMix();
        }
        else if (midiPressed && midiState != exportTileReady && onRequestMidiFile)
        {
            // The MIDI request answers with a path before it returns, so the tile goes straight to
            // ready or failed without a waiting state.
            midiFile = onRequestMidiFile();
            if (fileExists (midiFile))
            {
                midiState = exportTileReady;
            }
            else
            {
                midiState = exportTileFailed;
                midiStatus = "Empty";
            }
            repaint();
        }
        else if (pressedStem >= 0 && pressedStem < numTracks)
        {
            const auto i = (size_t) pressedStem;
            if (stemAvailable[i] && ! stemFiles[i].existsAsFile() && ! stemBusy[i])
            {
                // Busy blocks further clicks on this stem until the owner or reset() clears it.
                // The old status goes too, or it would show again as soon as busy ends.
                stemBusy[i] = true;
                stemStatus[i].clear();
                repaint();
                if (onRenderStem)
                    onRenderStem (pressedStem);
            }
        }
    }

    pressedStem = -1;
    mixPressed = false;
    midiPressed = false;
}
} // namespace grovik

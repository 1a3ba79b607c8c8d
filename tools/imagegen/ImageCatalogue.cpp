/*
 * Draws the app's button, panel and logo images in code and hands them out as two lists: PNG
 * entries that carry a draw function and SVG entries that carry finished text. Building the PNG
 * list draws nothing; an entry's function paints when a caller passes it a graphics context and
 * the pixel size. The helpers map glyph path data from a 24-unit square onto a target area and
 * layer panels, glyphs and the three-dot mark in one shared palette. The SVG side reuses the word
 * outline and the dot positions but writes currentColor, so the page or control that shows the
 * file decides the colour.
 */
#include "ImageCatalogue.h"

#include "model/Fonts.h"

namespace imagegen
{
namespace
{
// Fixed artwork colours: the images are drawn once and shown as they are in both themes, so
// they are dark controls with light glyphs, which read on the light and the dark window alike.
const juce::Colour tileFill (0xff232832);
// Used with an accent outline for the hover version of the Generate button background.
const juce::Colour tileHover (0xff2f3542);
const juce::Colour tileOutline (0xff3d4554);
const juce::Colour glyph (0xffe4e7ee);
const juce::Colour glyphDim (0xffa0a7b5);
const juce::Colour accent (0xff2bd2bf);
// Dark fill behind selected tiles, so that accent-coloured bars drawn over it still stand out.
const juce::Colour accentSoft (0xff16433f);
const juce::Colour danger (0xfff05b5d);

// A 24-unit glyph drawn from SVG-style path data, scaled into a square area.
juce::Path glyphPath (const char* svgPathData)
{
    return juce::Drawable::parseSVGPath (svgPathData);
}

// Scales first and translates second, so the offset stays in pixels. On a 64-pixel tile the glyph
// area is 35.84 wide and starts at 14.08: unit 12 becomes 12 * 35.84 / 24 + 14.08 = 32, the tile's
// centre.
juce::AffineTransform unitsToArea (juce::Rectangle<float> area)
{
    return juce::AffineTransform::scale (area.getWidth() / 24.0f, area.getHeight() / 24.0f).translated (area.getX(), area.getY());
}

void strokeGlyph (juce::Graphics& g, juce::Rectangle<float> area, const char* data, juce::Colour colour, float unitStroke = 1.75f)
{
    // JUCE transforms the path's points before it strokes them, so the line thickness is not
    // scaled by the transform and has to be multiplied here. The scale comes from the width alone,
    // which suits square areas.
    const float scale = area.getWidth() / 24.0f;
    g.setColour (colour);
    g.strokePath (glyphPath (data), { unitStroke * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded },
                  unitsToArea (area));
}

void fillGlyph (juce::Graphics& g, juce::Rectangle<float> area, const char* data, juce::Colour colour)
{
    g.setColour (colour);
    g.fillPath (glyphPath (data), unitsToArea (area));
}

// A dark button tile (rounded square or circle) with its glyph area.
juce::Rectangle<float> tile (juce::Graphics& g, float w, float h, bool circular)
{
    const auto box = juce::Rectangle<float> (w, h).reduced (1.0f);
    // Half the shorter side turns the square into a circle: a 62-pixel image gives a box of 60 and
    // a corner of 30. The rounded form of a 64-pixel image gets 62 * 0.22 = 13.64.
    const float corner = circular ? std::min (box.getWidth(), box.getHeight()) / 2.0f : box.getHeight() * 0.22f;
    g.setColour (tileFill);
    g.fillRoundedRectangle (box, corner);
    g.setColour (tileOutline);
    // The 2-pixel line is centred on its rectangle, so pulling that in by 1 keeps the outline's
    // outer edge on the edge of the fill.
    g.drawRoundedRectangle (box.reduced (1.0f), corner, 2.0f);
    // Returns a centred square, not the whole tile, because the glyph helpers expect equal sides.
    const float side = std::min (w, h) * 0.56f;
    return juce::Rectangle<float> (side, side).withCentre (box.getCentre());
}

std::function<void (juce::Graphics&, float, float)> strokedIcon (const char* data, bool circular = false, juce::Colour colour = glyph)
{
    // The lambda keeps the pointer, not the characters, so data must outlive the returned
    // function; string literals do. The tile is painted while the arguments are evaluated, which
    // puts it beneath the glyph.
    return [data, circular, colour] (juce::Graphics& g, float w, float h) { strokeGlyph (g, tile (g, w, h, circular), data, colour); };
}

std::function<void (juce::Graphics&, float, float)> filledIcon (const char* data, juce::Colour colour, bool circular = false)
{
    return [data, colour, circular] (juce::Graphics& g, float w, float h) { fillGlyph (g, tile (g, w, h, circular), data, colour); };
}

// The mark: three dots in a triangle, as on the Generate button.
void drawMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // One unit for both axes, so the area should be square. With a radius of 4 units the dots span
    // 2.5 to 21.5 across and 2.5 to 20 down, inside the 24-unit square.
    const float u = area.getWidth() / 24.0f;
    g.setColour (colour);
    for (const auto& p : { juce::Point<float> (12.0f, 6.5f), juce::Point<float> (6.5f, 16.0f), juce::Point<float> (17.5f, 16.0f) })
        g.fillEllipse (area.getX() + (p.x - 4.0f) * u, area.getY() + (p.y - 4.0f) * u, 8.0f * u, 8.0f * u);
}

// The word "brindlex" as an outline in the bold face, fitted into an area.
juce::Path wordPath (juce::Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    // The height of 100 is only a working size, since the outline is rescaled below; the extra
    // letter spacing scales along with it.
    glyphs.addLineOfText (grovik::makeBoldFont (100.0f).withExtraKerningFactor (0.02f), "brindlex", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    // Keeps the proportions and aligns left, so any spare width falls between the word and the
    // mark.
    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centredLeft));
    return path;
}

// Wordmark layout over a 27-unit width: the word in the first 23 units, the mark in the last 4.
void drawWordmark (juce::Graphics& g, float w, float h, juce::Colour wordColour, juce::Colour markColour)
{
    // At 540 x 120 a unit is 20 pixels: the word may fill 448, and the mark is min (72, 108) = 72
    // wide, centred at x = 500, so it spans 464 to 536 and clears the word.
    const float unit = w / 27.0f;
    const auto wordArea = juce::Rectangle<float> (0.0f, h * 0.1f, unit * 22.4f, h * 0.8f);
    g.setColour (wordColour);
    g.fillPath (wordPath (wordArea));
    const float side = std::min (unit * 3.6f, h * 0.9f);
    drawMark (g, juce::Rectangle<float> (side, side).withCentre ({ unit * 25.0f, h * 0.5f }), markColour);
}

void roundedPanel (juce::Graphics& g, float w, float h, float corner, juce::Colour fill, juce::Colour outline, float outlineWidth)
{
    // Half the outline width keeps the stroke inside the image and the extra 0.5 leaves room for
    // its soft edge. A 2-pixel outline gives an inset of 1.5.
    const auto box = juce::Rectangle<float> (w, h).reduced (outlineWidth / 2.0f + 0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (box, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (box, corner, outlineWidth);
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    juce::Path wave;
    // Enough for three full six-bar hits and the first five bars of a fourth.
    const int bars = 23;
    const float step = area.getWidth() / (float) bars;
    for (int i = 0; i < bars; ++i)
    {
        // A decaying drum hit, repeated: loud at each beat, fading between.
        const float phase = (float) (i % 6) / 6.0f;
        // The 0.18 floor keeps quiet bars visible. Bar 0 reaches 1.0, bar 5 falls to about 0.24,
        // and bar 6 starts the next hit at 0.18 + 0.82 * 0.75 = 0.795, so every second hit is
        // softer.
        const float level = 0.18f + 0.82f * std::exp (-3.2f * phase) * (i % 12 < 6 ? 1.0f : 0.75f);
        const float barHeight = area.getHeight() * level;
        // Each bar takes the middle 60% of its step, and a corner of half the bar's width rounds
        // its ends.
        wave.addRoundedRectangle (area.getX() + step * (float) i + step * 0.2f, area.getCentreY() - barHeight / 2.0f,
                                  step * 0.6f, barHeight, step * 0.3f);
    }
    g.setColour (colour);
    g.fillPath (wave);
}

void drawExportTile (juce::Graphics& g, float w, float h, bool selected)
{
    // Selection changes colours only. The geometry is the same in both states, so swapping the two
    // images does not make the tile jump.
    roundedPanel (g, w, h, 10.0f, selected ? accentSoft : tileFill, selected ? accent : tileOutline, 2.0f);
    drawWaveform (g, juce::Rectangle<float> (w, h).reduced (w * 0.14f, h * 0.22f), selected ? accent : glyphDim);
}

void drawPadTile (juce::Graphics& g, float w, float h, bool selected)
{
    roundedPanel (g, w, h, 12.0f, selected ? accentSoft : tileFill, selected ? accent : tileOutline, 2.0f);
    // A faint sixteen-step strip along the bottom, every fourth step brighter.
    const float left = 14.0f, right = w - 14.0f, y = h - 22.0f;
    // At a width of 210 the strip runs from 14 to 196, a step of 11.375; taking 1.5 off each side
    // leaves cells 8.375 wide.
    const float step = (right - left) / 16.0f;
    for (int i = 0; i < 16; ++i)
    {
        const auto colour = selected ? accent.withAlpha (i % 4 == 0 ? 0.55f : 0.25f) : glyphDim.withAlpha (i % 4 == 0 ? 0.35f : 0.15f);
        g.setColour (colour);
        g.fillRoundedRectangle (left + step * (float) i + 1.5f, y, step - 3.0f, 8.0f, 2.0f);
    }
}

void drawSegmentStrip (juce::Graphics& g, float w, float h, int segments)
{
    roundedPanel (g, w, h, h * 0.25f, tileFill, tileOutline, 2.0f);
    g.setColour (tileOutline);
    // Starts at 1 because dividers stand only between segments: three segments at a width of 246
    // give lines at 82 and 164.
    for (int i = 1; i < segments; ++i)
    {
        const float x = w * (float) i / (float) segments;
        g.fillRect (x - 1.0f, h * 0.25f, 2.0f, h * 0.5f);
    }
}

void drawAppLogo (juce::Graphics& g, float w, float h)
{
    // Nearly every measure here derives from the width, so the logo expects a square image.
    const auto box = juce::Rectangle<float> (w, h).reduced (w * 0.04f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1d24), box.getX(), box.getY(), juce::Colour (0xff0b0d11),
                                             box.getRight(), box.getBottom(), false));
    g.fillRoundedRectangle (box, w * 0.2f);
    g.setColour (tileOutline);
    g.drawRoundedRectangle (box.reduced (w * 0.01f), w * 0.2f, w * 0.015f);
    // The dots' bounds are centred at 11.25 of 24 units, slightly above the middle of their area;
    // the small shift down offsets part of that.
    drawMark (g, juce::Rectangle<float> (w * 0.56f, w * 0.56f).withCentre (box.getCentre().translated (0.0f, w * 0.01f)), accent);
}
} // namespace

// Each entry's width and height are also what its draw function receives, so proportional measures
// follow a changed size while fixed ones, such as the 12-pixel corners, do not.
std::vector<PngImage> pngImages()
{
    // Glyphs on a 24-unit grid, drawn like the editor's own line icons.
    constexpr const char* chevronLeft = "M15 6l-6 6 6 6";
    constexpr const char* chevronRight = "M9 6l6 6-6 6";
    constexpr const char* cross = "M7 7l10 10M17 7L7 17";
    constexpr const char* playShape = "M8 5.5v13a.8.8 0 0 0 1.2.7l10.4-6.5a.8.8 0 0 0 0-1.4L9.2 4.8A.8.8 0 0 0 8 5.5z";
    constexpr const char* stopShape = "M8 6h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2z";
    // Seven eighths of a circle around (12, 12), ending at (16.95, 7.05) beside the arrowhead's
    // corner at (19, 8).
    constexpr const char* reload = "M19 12a7 7 0 1 1-2.05-4.95M19 4v4h-4";
    constexpr const char* settings = "M4 7h16M4 12h16M4 17h16";
    constexpr const char* sync = "M5 10a7 7 0 0 1 12.5-3.5M19 5v4h-4M19 14a7 7 0 0 1-12.5 3.5M5 19v-4h4";
    constexpr const char* speaker = "M4 9.5h3l4.5-4v13L7 14.5H4z";
    constexpr const char* undo = "M9 14L4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11";
    constexpr const char* redo = "M15 14l5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13";
    constexpr const char* plus = "M12 5v14M5 12h14";
    constexpr const char* exportArrow = "M12 4v11M7.5 8.5L12 4l4.5 4.5M5 14v4a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-4";

    auto volume = [speaker] (bool louder) {
        return [speaker, louder] (juce::Graphics& g, float w, float h) {
            // Painted once and kept, because the filled speaker and the stroked sign share the
            // same glyph area.
            const auto area = tile (g, w, h, false);
            g.setColour (glyph);
            g.fillPath (glyphPath (speaker), unitsToArea (area));
            // The minus is a single bar; the louder version adds the upright that makes it a plus.
            strokeGlyph (g, area, louder ? "M15 12h6M18 9v6" : "M15 12h6", glyph);
        };
    };

    return {
        { "audioexportviewselected.png", 144, 100, [] (juce::Graphics& g, float w, float h) { drawExportTile (g, w, h, true); } },
        { "audioexportview.png", 144, 100, [] (juce::Graphics& g, float w, float h) { drawExportTile (g, w, h, false); } },
        { "arrowleft.png", 62, 62, strokedIcon (chevronLeft, true) },
        { "arrowright.png", 62, 62, strokedIcon (chevronRight, true) },
        { "grovik-app-logo.png", 256, 256, drawAppLogo },
        { "clear.png", 64, 64, strokedIcon (cross) },
        { "play.png", 64, 64, filledIcon (playShape, accent) },
        { "reload.png", 64, 64, strokedIcon (reload) },
        { "settings.png", 64, 64, strokedIcon (settings) },
        { "messagelabelbackground.png", 600, 40, [] (juce::Graphics& g, float w, float h) {
              // Both colours are mostly transparent, so the background behind the label shows
              // through.
              roundedPanel (g, w, h, h / 2.0f - 1.0f, juce::Colour (0xff8891a2).withAlpha (0.12f),
                            juce::Colour (0xff8891a2).withAlpha (0.28f), 2.0f);
          } },
        { "stop.png", 64, 64, filledIcon (stopShape, glyph) },
        { "sync.png", 64, 64, strokedIcon (sync) },
        { "volumedecrease.png", 64, 64, volume (false) },
        { "volumeincrease.png", 64, 64, volume (true) },
        { "beatthumbnailbackground.png", 210, 160, [] (juce::Graphics& g, float w, float h) { drawPadTile (g, w, h, false); } },
        { "beatthumbnailbackgroundselected.png", 210, 160, [] (juce::Graphics& g, float w, float h) { drawPadTile (g, w, h, true); } },
        { "redo.png", 64, 64, strokedIcon (redo) },
        { "undo.png", 64, 64, strokedIcon (undo) },
        { "plusicon-v2.png", 62, 62, strokedIcon (plus, true) },
        { "groviklogo.png", 540, 120, [] (juce::Graphics& g, float w, float h) {
              // An alpha mask: the wordmark tints it (text colour, then accent for the last 4/27).
              drawWordmark (g, w, h, juce::Colours::white, juce::Colours::white);
          } },
        { "stop-v2.png", 74, 74, filledIcon (stopShape, danger, true) },
        { "generatebuttonbackground-v2.png", 400, 102, [] (juce::Graphics& g, float w, float h) {
              // The inset box is 102 - 3 = 99 high and the corner 49.5, exactly half, which gives
              // fully round ends.
              roundedPanel (g, w, h, h / 2.0f - 1.5f, tileFill, juce::Colour (0xff566072), 2.0f);
          } },
        { "generatebuttonbackgroundhover-v2.png", 400, 102, [] (juce::Graphics& g, float w, float h) {
              roundedPanel (g, w, h, h / 2.0f - 1.5f, tileHover, accent, 2.0f);
          } },
        { "densityselectorviewbackground-v2.png", 246, 48, [] (juce::Graphics& g, float w, float h) { drawSegmentStrip (g, w, h, 3); } },
        { "varianceselectorviewbackground.png", 312, 62, [] (juce::Graphics& g, float w, float h) { drawSegmentStrip (g, w, h, 3); } },
        { "playicon.png", 48, 48, [playShape] (juce::Graphics& g, float w, float h) {
              // No tile here: the bare glyph fills the image except for a margin of 48 * 0.08 =
              // 3.84.
              fillGlyph (g, juce::Rectangle<float> (w, h).reduced (w * 0.08f), playShape, accent);
          } },
        { "resetpitchbutton.png", 48, 48, strokedIcon (cross, true, glyphDim) },
        { "presetselectorbackgroundviewselected.png", 300, 60, [] (juce::Graphics& g, float w, float h) {
              roundedPanel (g, w, h, 12.0f, tileFill, accent, 2.0f);
              // The chevron's 30-pixel square is centred 31 from the right edge, spanning x = 254
              // to 284 of 300.
              strokeGlyph (g, juce::Rectangle<float> (h * 0.5f, h * 0.5f).withCentre ({ w - 31.0f, h / 2.0f }), "M6 9l6 6 6-6", glyphDim);
          } },
        { "exporticon.png", 64, 64, strokedIcon (exportArrow) },
    };
}

namespace
{
juce::String svgDocument (const juce::String& viewBox, const juce::String& body)
{
    // Both strings go in unescaped, so body must already be well-formed SVG. With no width or
    // height set, the viewer chooses the size.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">\n" + body + "</svg>\n";
}

juce::String strokedPath (const juce::String& data, float width = 1.75f)
{
    // The width is in viewBox units and scales with the drawing, unlike the pixel width
    // strokeGlyph works out.
    return "  <path d=\"" + data + "\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"" + juce::String (width, 2)
           + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
}

juce::String markCircles (float scale, float x, float y)
{
    juce::String body;
    // These centres repeat the ones in drawMark; a change to the mark has to be made in both
    // places. In the wordmark the scale is 21.6 / 24 = 0.9, so the top dot lands at (150, 13.05)
    // with a radius of 3.6.
    for (const auto& p : { juce::Point<float> (12.0f, 6.5f), juce::Point<float> (6.5f, 16.0f), juce::Point<float> (17.5f, 16.0f) })
        body << "  <circle cx=\"" << juce::String (x + p.x * scale, 2) << "\" cy=\"" << juce::String (y + p.y * scale, 2)
             << "\" r=\"" << juce::String (4.0f * scale, 2) << "\" fill=\"currentColor\"/>\n";
    return body;
}

// SVG path data of a JUCE path, absolute commands, two decimals.
juce::String svgPathData (const juce::Path& path)
{
    juce::String d;
    auto n = [] (float v) { return juce::String (v, 2); };
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << n (it.x1) << " " << n (it.y1); break;
            case juce::Path::Iterator::lineTo: d << "L" << n (it.x1) << " " << n (it.y1); break;
            // The iterator gives control points first and the end point last, the same order SVG
            // expects for Q and C.
            case juce::Path::Iterator::quadraticTo: d << "Q" << n (it.x1) << " " << n (it.y1) << " " << n (it.x2) << " " << n (it.y2); break;
            case juce::Path::Iterator::cubicTo:
                d << "C" << n (it.x1) << " " << n (it.y1) << " " << n (it.x2) << " " << n (it.y2) << " " << n (it.x3) << " " << n (it.y3);
                break;
            case juce::Path::Iterator::closePath: d << "Z"; break;
            default: break;
        }
    }
    return d;
}
} // namespace

// The wordmark's viewBox is written out as "0 0 162 36" and must match w and h, because the
// outline and the dots are emitted in those units.
std::vector<SvgImage> svgImages()
{
    // The wordmark over 162 x 36 units: the word in the first 23/27, the mark in the last 4/27.
    const float w = 162.0f, h = 36.0f, unit = w / 27.0f;
    const auto word = wordPath ({ 0.0f, h * 0.1f, unit * 22.4f, h * 0.8f });
    const float side = std::min (unit * 3.6f, h * 0.9f);
    const auto markArea = juce::Rectangle<float> (side, side).withCentre ({ unit * 25.0f, h * 0.5f });

    return {
        { "grovik-logo-icon-v2.svg", svgDocument ("0 0 24 24", markCircles (1.0f, 0.0f, 0.0f)) },
        { "grovik-logo-v2.svg", svgDocument ("0 0 162 36", "  <path d=\"" + svgPathData (word) + "\" fill=\"currentColor\"/>\n"
                                                              + markCircles (side / 24.0f, markArea.getX(), markArea.getY())) },
        { "settings-v2.svg", svgDocument ("0 0 24 24", strokedPath ("M4 7h16M4 12h16M4 17h16")) },
        { "clear.svg", svgDocument ("0 0 24 24", strokedPath ("M7 7l10 10M17 7L7 17", 2.0f)) },
        { "nudgemode-v2.svg", svgDocument ("0 0 24 24", strokedPath ("M12 5v14M4 12h5M15 12h5M6.5 9.5L4 12l2.5 2.5M17.5 9.5L20 12l-2.5 2.5")) },
        { "lock.svg", svgDocument ("0 0 24 24", "  <rect x=\"5\" y=\"11\" width=\"14\" height=\"9\" rx=\"2\" fill=\"none\" stroke=\"currentColor\" "
                                                "stroke-width=\"1.75\"/>\n"
                                                + strokedPath ("M8 11V8a4 4 0 0 1 8 0v3")) },
        { "rachetmode-v2.svg", svgDocument ("0 0 24 24", strokedPath ("M5 19V5M10 19V9M15 19v-7M20 19v-4")) },
        { "velocitymode-v2.svg", svgDocument ("0 0 24 24", strokedPath ("M5 19v-3M10 19v-7M15 19V8M20 19V5M3 21h18")) },
    };
}
} // namespace imagegen

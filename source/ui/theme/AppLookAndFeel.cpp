/*
 * Gives JUCE the theme's colours and typefaces, sizes and paints popup menus and tooltips, and
 * hands out the shared instance of the look. Colours travel by two routes: the painting code
 * mostly reads the palette directly, while JUCE's own widgets read colour ids that applyPalette
 * fills with copies, so a changed palette reaches them only after another call. Menu sizing and
 * menu painting are separate calls from JUCE whose margins must be changed together. The first
 * request for the shared look installs it as JUCE's default, and its deleter takes it out again.
 */
#include "ui/theme/AppLookAndFeel.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"
#include "ui/theme/TooltipLayout.h"

#include <cmath>

namespace grovik::theme
{
namespace
{
juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Draws one open line through the points. The first point has to start the sub-path, since JUCE
// would otherwise begin the line at the origin. A single stroke over the whole path gives rounded
// corners where the segments meet.
void strokePolyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
{
    juce::Path path;
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    g.strokePath (path, roundStroke (thickness));
}
} // namespace

AppLookAndFeel::AppLookAndFeel()
{
    applyPalette();
}

void AppLookAndFeel::applyPalette()
{
    // The scheme has to come first: setting it makes JUCE rewrite its colour ids from these nine
    // colours, which would undo the single overrides below.
    setColourScheme ({ colours::windowBackground, colours::widgetBackground, colours::widgetBackground,
                       colours::outline, colours::text, colours::hoverFill, colours::textOnAccent,
                       colours::accent, colours::text });

    // An alpha of 254 keeps this colour from counting as opaque. JUCE makes the menu window opaque
    // when its background colour is, and the corners outside the rounded background could then not
    // show what lies behind.
    setColour (juce::PopupMenu::backgroundColourId, colours::menuBackground.withAlpha ((juce::uint8) 0xfe));
    setColour (juce::PopupMenu::textColourId, colours::text);
    setColour (juce::PopupMenu::headerTextColourId, colours::secondaryText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::menuHighlight);
    setColour (juce::PopupMenu::highlightedTextColourId, colours::text);
    setColour (juce::TooltipWindow::backgroundColourId, colours::hoverFill);
    setColour (juce::TooltipWindow::textColourId, colours::text);
    setColour (juce::TooltipWindow::outlineColourId, colours::outline);
    setColour (juce::Label::textColourId, colours::text);
    setColour (juce::ScrollBar::thumbColourId, colours::hoverFill);
    setColour (juce::TextEditor::highlightColourId, colours::accentSoft);
    setColour (juce::TextEditor::highlightedTextColourId, colours::accentStrong);
}

//==============================================================================
juce::Typeface::Ptr AppLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Every request, whatever family it names, gets one of the embedded faces: JUCE never has to
    // look for a system font.
    const auto style = font.getTypefaceStyle();
    // JUCE fonts have no semi-bold flag, so that face is recognised by the style name, in upper or
    // lower case. Italic is not looked at: such a font gets the same face as its non-italic
    // counterpart.
    const auto& face = style.containsIgnoreCase ("semibold") ? fonts::semiBold()
                     : font.isBold()                         ? fonts::bold()
                                                             : fonts::regular();
    // Without an embedded face the choice goes back to JUCE, which may then pick a system font.
    if (face != nullptr)
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font AppLookAndFeel::getPopupMenuFont()
{
    return makeRegularFont (14.0f);
}

juce::Font AppLookAndFeel::getSectionHeaderFont() const
{
    return makeSemiBoldFont (11.5f).withExtraKerningFactor (0.1f);
}

void AppLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (colours::menuBackground);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
}

// JUCE offers these hooks with and without the menu's options. The variants with options ignore
// them and forward, here and below, so both ways give the same result and only the plain one needs
// changing.
void AppLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                         const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

// Lays an item out from left to right: a column of 22 for the icon or tick, the label, then a free
// edge of 8. A submenu takes 6 more from the label for its arrow. An item 152 wide has its label
// from 22 to 144, or to 138 with a submenu, whose arrow spans 146 to 150.
void AppLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    const float x = (float) area.getX(), y = (float) area.getY();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();

    if (isSeparator)
    {
        g.setColour (colours::outline);
        g.fillRect (x + 8.0f, y + h / 2.0f, w - 16.0f, 1.0f);
        return;
    }

    // Disabled items get no highlight. The bar leaves one pixel free above and below, so a 26 high
    // item has a bar of 24.
    if (isHighlighted && isActive)
    {
        g.setColour (colours::menuHighlight);
        g.fillRoundedRectangle ({ x, y + 1.0f, w, std::max (0.0f, h - 2.0f) }, 4.0f);
    }

    // The highlighted text follows the palette (its highlighted-text colour id): a fixed white
    // would vanish on the light theme's pale highlight.
    juce::Colour colour = ! isActive ? colours::disabledText
                        : textColour != nullptr ? *textColour
                        : isHighlighted ? findColour (juce::PopupMenu::highlightedTextColourId)
                                        : colours::text;

    const float column = std::min (w, 22.0f);
    const float m = y + h / 2.0f;
    // An icon takes the place of the tick: an item with both shows only the icon. In a 26 high
    // item the icon has 12 by 16 to fit into and keeps its proportions.
    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea (x + 5.0f, y + 5.0f, std::max (0.0f, column - 10.0f), std::max (0.0f, h - 10.0f));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, isActive ? 1.0f : 0.5f);
    }
    else if (isTicked)
    {
        const float c = x + column / 2.0f;
        g.setColour (isActive ? colours::accent : colours::disabledText);
        // With c at 11 and m at 13, as in a 26 high item, the tick runs from (7, 13.5) down to
        // (9.8, 16.2) and up to (15.2, 10).
        strokePolyline (g, { { c - 4.0f, m + 0.5f }, { c - 1.2f, m + 3.2f }, { c + 4.2f, m - 3.0f } }, 1.75f);
    }

    const float rest = w - column;
    float labelWidth = rest - 8.0f;
    if (hasSubMenu)
    {
        const float arrowWidth = std::min (rest, 8.0f);
        const float a = x + w - arrowWidth / 2.0f;
        g.setColour (isActive ? colours::controlText : colours::disabledText);
        strokePolyline (g, { { a - 2.0f, m - 4.0f }, { a + 2.0f, m }, { a - 2.0f, m + 4.0f } }, 1.5f);
        labelWidth -= 6.0f;
    }

    // The shortcut and the text share this area, one aligned right and the other left. The text is
    // drawn second and so lies on top where a narrow item makes them meet.
    const auto labelArea = juce::Rectangle<float> (x + column, y, std::max (0.0f, labelWidth), h).toNearestInt();
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (makeRegularFont (12.5f));
        g.setColour (isActive ? colours::controlText : colours::disabledText);
        g.drawText (shortcutKeyText, labelArea, juce::Justification::centredRight, true);
    }

    g.setFont (getPopupMenuFont());
    g.setColour (colour);
    g.drawFittedText (text, labelArea, juce::Justification::centredLeft, 1);
}

void AppLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& name)
{
    g.setColour (colours::secondaryText);
    g.setFont (getSectionHeaderFont());
    // The text starts 8 from the left and sits 4 above the bottom edge. With the 24 that
    // getSectionHeaderSize adds to the text width, 16 remain free on the right.
    g.drawFittedText (name.toUpperCase(), area.getX() + 8, area.getY(), area.getWidth() - 8, area.getHeight() - 4,
                      juce::Justification::bottomLeft, 1);
}

void AppLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                            const juce::String& name, const juce::PopupMenu::Options&)
{
    drawPopupMenuSectionHeader (g, area, name);
}

void AppLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // JUCE paints the scroll arrows over the items, so the strip is filled first; otherwise the
    // item text would show through behind the arrow.
    g.setColour (colours::menuBackground);
    g.fillRect (0, 0, width, height);
    const float cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    // The sign of d turns the arrow over: with -2 the tip lies 2 above the centre and the ends 2
    // below it, with 2 the reverse.
    const float d = isScrollUpArrow ? -2.0f : 2.0f;
    g.setColour (colours::controlText);
    strokePolyline (g, { { cx - 4.0f, cy - d }, { cx, cy + d }, { cx + 4.0f, cy - d } }, 1.5f);
}

void AppLookAndFeel::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                          bool isScrollUpArrow, const juce::PopupMenu::Options&)
{
    drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

juce::Rectangle<int> AppLookAndFeel::getSectionHeaderSize (const juce::String& name) const
{
    // Measured in upper case and with the spaced header font, exactly as
    // drawPopupMenuSectionHeader draws it; measuring the plain name would give too small a width.
    // Rounding up keeps a fraction of a pixel from cutting the text.
    const int width = (int) std::ceil (getSectionHeaderFont().getStringWidthFloat (name.toUpperCase())) + 24;
    return { width, sectionHeaderHeight };
}

void AppLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = separatorWidth;
        idealHeight = separatorHeight;
        return;
    }

    // JUCE 7.0.5 has no hook for the size of a section header: its header component asks for
    // an item size with a standard height of -1 and then enlarges the answer by half its height
    // and a quarter of its width. Answer that one request with the sizes that the enlargement
    // turns into the header's own size.
    if (standardMenuItemHeight < 0)
    {
        const auto header = getSectionHeaderSize (text);
        idealHeight = (header.getHeight() * 2 + 2) / 3; // 16 -> 16 + 8 = 24
        int width = (header.getWidth() * 4) / 5;
        // Integer division can leave four fifths a little short, so the width grows until the
        // enlarged value covers the header. For 100 the start value 80 gives 80 + 20 and fits at
        // once. For 101 it is 80 again, and one step gives 81 + 20 = 101. A wanted 104 ends at 84
        // + 21 = 105, since 83 + 20 is only 103: the result may be a pixel wider but never
        // narrower.
        while (width + width / 4 < header.getWidth())
            ++width;
        idealWidth = width;
        return;
    }

    // The standard height passed in is ignored, so ordinary items are all 26 high. Of the 52 added
    // to the text, drawPopupMenuItem uses 22 for the icon column and 8 for the right edge, or 14
    // with a submenu; the rest is air. A text 100 wide asks for 152.
    idealHeight = menuItemHeight;
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 52;
}

void AppLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                           int standardMenuItemHeight, int& idealWidth,
                                                           int& idealHeight, const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

//==============================================================================
juce::Rectangle<int> AppLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    return tooltipBoundsFor (tipText, screenPos, parentArea);
}

// Lays the text out afresh and fits it into whatever size the window has. Each cut is limited to
// the space that is left, so in a window that is too small the later parts shrink to nothing
// instead of running over the edge.
void AppLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (colours::menuBackground);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (colours::knobTrack);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    const auto layout = layoutTooltip (text);
    auto content = juce::Rectangle<float> ((float) tooltipMarginX, (float) tooltipMarginY,
                                           std::max (0.0f, (float) width - 2.0f * tooltipMarginX),
                                           std::max (0.0f, (float) height - 2.0f * tooltipMarginY));

    // The blocks use up a copy, because the key row is cut from the bottom of the full content
    // further down. The row therefore stays at the lower margin however high the blocks are.
    auto remaining = content;
    for (const auto& block : layout.blocks)
    {
        const auto blockArea = remaining.removeFromTop (std::min (block.getHeight(), remaining.getHeight()));
        block.draw (g, blockArea);
        remaining.removeFromTop (std::min (tooltipBlockGap, remaining.getHeight()));
    }

    // The key label belongs to the key row, so a layout without keys does not draw it either.
    if (layout.keys.isEmpty())
        return;

    auto row = content.removeFromBottom (std::min (tooltipKeyRowHeight, content.getHeight()));
    for (int i = 0; i < layout.keys.size(); ++i)
    {
        const auto& key = layout.keys[i];
        // Caps are taken from the left of the row one by one, each followed by a gap, so what
        // remains after the loop is the space for the label.
        const auto cap = row.removeFromLeft (std::min (tooltipKeyCapWidth (key), row.getWidth()));
        g.setColour (colours::panelBackground);
        g.fillRoundedRectangle (cap, 4.0f);
        g.setColour (colours::knobTrack);
        g.drawRoundedRectangle (cap.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (colours::text);
        g.setFont (tooltipKeyFont());
        g.drawText (key, cap, juce::Justification::centred, true);
        row.removeFromLeft (std::min (tooltipKeyGap, row.getWidth()));
    }

    if (layout.keyLabel.isNotEmpty())
    {
        row.removeFromLeft (std::min (2.0f, row.getWidth()));
        g.setColour (colours::controlText);
        g.setFont (tooltipKeyLabelFont());
        g.drawText (layout.keyLabel, row, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
RoundedTooltipWindow::RoundedTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    // drawTooltip leaves the corners outside its rounded rectangle unpainted, which JUCE does not
    // allow for an opaque component.
    setOpaque (false);
}

//==============================================================================
namespace
{
// Static locals in functions are built at the first call, so neither holder depends on the order
// in which the program's global objects are set up.
SharedObjectHolder<ModeChanges>& modeChangesHolder()
{
    static SharedObjectHolder<ModeChanges> holder;
    return holder;
}

SharedObjectHolder<AppLookAndFeel>& lookAndFeelHolder()
{
    static SharedObjectHolder<AppLookAndFeel> holder;
    return holder;
}
} // namespace

std::shared_ptr<ModeChanges> getSharedModeChanges()
{
    return modeChangesHolder().get ([] { return new ModeChanges(); });
}

std::shared_ptr<AppLookAndFeel> getSharedAppLookAndFeel()
{
    // The constructor colours the new look with the palette of the moment. While the shared look
    // lives it is JUCE's default too, so the windows JUCE opens on its own (file dialogs, alert
    // boxes, the Standalone's menus and audio settings) wear the theme and its typefaces.
    return lookAndFeelHolder().get ([] {
        auto* look = new AppLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (look);
        // Fonts resolved before by JUCE's own look must ask again.
        juce::Typeface::clearTypefaceCache();
        // The deleter runs when the last shared pointer goes. It gives up the default role only if
        // this look still has it, so a look installed by someone else in the meantime stays. This
        // happens before the delete, while the object is still alive, and clearing the cache makes
        // later fonts ask JUCE's own look again. Both this and the creation change JUCE's global
        // GUI state, so they belong on the message thread.
        return std::shared_ptr<AppLookAndFeel> (look, [] (AppLookAndFeel* going) {
            if (&juce::LookAndFeel::getDefaultLookAndFeel() == going)
            {
                juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
                juce::Typeface::clearTypefaceCache();
            }
            delete going;
        });
    });
}
} // namespace grovik::theme

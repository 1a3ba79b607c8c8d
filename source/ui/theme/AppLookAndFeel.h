#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik::theme
{
// The editor's shared look: it carries the palette into JUCE's colour ids and draws popup
// menus and rich tooltips. One instance is shared by every open editor.
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AppLookAndFeel();

    // Copies the current palette into the colour scheme and the overridden colour ids.
    void applyPalette();

    // The embedded faces for every font without a typeface of its own (bold, semi-bold or regular).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Popup menus.
    static constexpr int menuBorderSize = 4;
    static constexpr int menuItemHeight = 26;
    static constexpr int separatorWidth = 50;
    static constexpr int separatorHeight = 9;
    static constexpr int sectionHeaderHeight = 24;

    juce::Font getPopupMenuFont() override;
    juce::Font getSectionHeaderFont() const;
    int getPopupMenuBorderSize() override { return menuBorderSize; }
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override { return menuBorderSize; }
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& name, const juce::PopupMenu::Options&) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuUpDownArrowWithOptions (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                                              const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&) override;

    // The size a section header should have: 24 high, its upper-cased text plus 24 wide.
    juce::Rectangle<int> getSectionHeaderSize (const juce::String& name) const;

    // Tooltips (rich layout, key caps).
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};

// The editor's tooltip window: not opaque, so the rounded corners of the tip show what lies
// behind them instead of a square frame.
class RoundedTooltipWindow : public juce::TooltipWindow
{
public:
    explicit RoundedTooltipWindow (juce::Component* parent, int delayMs = 700);
};
} // namespace grovik::theme

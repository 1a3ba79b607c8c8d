/*
 * Checks the theme's colours, which are process-wide variables that applyPalette() rewrites in
 * place, and the look-and-feel and mode broadcaster that their holders share. paletteRows() pairs
 * each listed variable with its dark and light value, and expectColumn() compares the live
 * variables with one of those columns. The later tests read the palette back through
 * AppLookAndFeel's colour ids, and through JUCE's default look while a shared look is held.
 * Because the variables outlive a test, every test that calls applyPalette() first declares a
 * ScopedDarkPaletteReset, and the start-up test has to come before any switch.
 */
#include "SnapshotHelper.h"

#include "model/Fonts.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik::theme;

// One palette variable with the ARGB value it must hold in each mode. The pointer refers to the
// live variable, not a copy, so a row built before a switch still shows the colour after it.
struct PaletteRow
{
    const char* name;
    juce::Colour* colour;
    juce::uint32 dark, light;
};

std::vector<PaletteRow> paletteRows()
{
    namespace c = colours;
    // Equal values in a column are still separate variables. In dark, accent, accentStrong,
    // stepAccent and fxAccents[0] are all 0xff2bd2bf, but in light accentStrong is 0xff075e56
    // while the other three are 0xff087a6f. A colour added to the palette is checked only once it
    // has a row here.
    return {
        { "windowBackground", &c::windowBackground, 0xff111318, 0xffcdd2da },
        { "widgetBackground", &c::widgetBackground, 0xff232832, 0xfff3f4f7 },
        { "outline", &c::outline, 0xff3d4554, 0xffc2c8d2 },
        { "text", &c::text, 0xffe4e7ee, 0xff161a21 },
        { "hoverFill", &c::hoverFill, 0xff2f3542, 0xffffffff },
        { "textOnAccent", &c::textOnAccent, 0xff06211e, 0xffffffff },
        { "accent", &c::accent, 0xff2bd2bf, 0xff087a6f },
        { "secondaryText", &c::secondaryText, 0xff8891a2, 0xff6c7485 },
        { "controlText", &c::controlText, 0xffa0a7b5, 0xff474e5c },
        { "disabledText", &c::disabledText, 0xff687082, 0xff9aa1ae },
        { "accentSoft", &c::accentSoft, 0xff16433f, 0xffcfeae6 },
        { "accentStrong", &c::accentStrong, 0xff2bd2bf, 0xff075e56 },
        { "danger", &c::danger, 0xfff05b5d, 0xffd63a3d },
        { "warning", &c::warning, 0xffe8b04a, 0xffb5770f },
        { "panelBackground", &c::panelBackground, 0xff1a1d24, 0xffe6e9ee },
        { "knobTrack", &c::knobTrack, 0xff566072, 0xff9aa2b0 },
        { "beatStepBackground", &c::beatStepBackground, 0xff3d4554, 0xffdde1e8 },
        { "stepAccent", &c::stepAccent, 0xff2bd2bf, 0xff087a6f },
        { "stepOnLow", &c::stepOnLow, 0xff28a297, 0xff72b1ac },
        { "stepOnHigh", &c::stepOnHigh, 0xff8ae6db, 0xff08675e },
        { "menuBackground", &c::menuBackground, 0xff232832, 0xffffffff },
        { "menuHighlight", &c::menuHighlight, 0xff2f3542, 0xffe6e9ee },
        { "marqueeOutline", &c::marqueeOutline, 0xffa0a7b5, 0xff474e5c },
        { "meterTrack", &c::meterTrack, 0xff232832, 0xffc2c8d2 },
        { "whiteKey", &c::whiteKey, 0xffb4bac5, 0xffffffff },
        { "whiteKeyHover", &c::whiteKeyHover, 0xffcdd2db, 0xffeef0f4 },
        { "blackKey", &c::blackKey, 0xff1b1f27, 0xff2a2f38 },
        { "blackKeyHover", &c::blackKeyHover, 0xff3a414e, 0xff474e5c },
        { "heldNoteMark", &c::heldNoteMark, 0xff5a6170, 0xff9aa1ae },
        { "keyLabel", &c::keyLabel, 0xff4a505c, 0xff8a91a0 },
        { "fxAccents[0]", &c::fxAccents[0], 0xff2bd2bf, 0xff087a6f },
        { "fxAccents[1]", &c::fxAccents[1], 0xffe8b04a, 0xffb5770f },
        { "fxAccents[2]", &c::fxAccents[2], 0xffe8618c, 0xffc9486f },
        { "fxAccents[3]", &c::fxAccents[3], 0xff8c7cf0, 0xff6e5bd6 },
    };
}

// Uses EXPECT, so one wrong colour does not hide the rest of the column; `when` tells the failures
// of repeated calls apart.
void expectColumn (bool light, const char* when)
{
    for (const auto& row : paletteRows())
        EXPECT_EQ (row.colour->getARGB(), light ? row.light : row.dark)
            << when << ": " << row.name << " is " << brindlex::test::describe (*row.colour);
}
} // namespace

// Must run before anything switches the palette in this process: the statics start dark.
TEST (ThemePalette, StartsDarkWithDerivedColoursBeforeAnyCall)
{
    // No applyPalette() comes first, so these values can only come from the variables'
    // initialisers. GoogleTest runs a suite in definition order unless told to shuffle, which is
    // why this test stands at the top.
    expectColumn (false, "at start-up");
}

TEST (ThemePalette, EveryModeValueOtherThanOneIsDarkAndLightRoundTrips)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    applyPalette (1);
    expectColumn (true, "light");
    for (const int mode : { 0, 2, -1, 100 })
    {
        // Back to light before each mode. Without this, the palette would already be dark after
        // mode 0, and a mode that changed nothing would still pass.
        applyPalette (1);
        applyPalette (mode);
        // The temporary string behind c_str() lives until the end of this statement, which covers
        // the whole call.
        expectColumn (false, ("mode " + std::to_string (mode) + " after light").c_str());
    }
}

TEST (ThemePalette, HoverTintBrightensEachChannelTowardWhite)
{
    // 255 - (255 - c) * 25/27, truncated; alpha unchanged.
    EXPECT_EQ (hoverTint (juce::Colour (0xff2bd2bf)).getARGB(), 0xff3ad5c3u);
    // For a zero channel, 255 * 25/27 is 236.1, and 255 - 236.1 = 18.9 truncates to 18, or 0x12;
    // rounding would give 0x13. The alpha of 0x80 shows that a half-transparent colour stays so.
    EXPECT_EQ (hoverTint (juce::Colour (0x80000000)).getARGB(), 0x80121212u);
    // White has no distance left to cover, so it is the fixed point and no channel overflows.
    EXPECT_EQ (hoverTint (juce::Colour (0xffffffff)).getARGB(), 0xffffffffu);
}

TEST (ThemeShared, LookAndFeelIsSharedWhileHeldAndRemadeInTheCurrentPalette)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    applyPalette (0);
    auto first = getSharedAppLookAndFeel();
    auto second = getSharedAppLookAndFeel();
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (first->findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff111318u);
    // Both holders let go before the switch, so the next request cannot be answered with the look
    // they were holding from the dark palette.
    first.reset();
    second.reset();

    applyPalette (1);
    auto fresh = getSharedAppLookAndFeel();
    EXPECT_EQ (fresh->findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xffcdd2dau);
    EXPECT_EQ (fresh->findColour (juce::Label::textColourId).getARGB(), 0xff161a21u);

    auto changes = getSharedModeChanges();
    // `changes` keeps the first broadcaster alive during the comparison, so equal addresses cannot
    // come from freed memory being used again.
    EXPECT_EQ (changes.get(), getSharedModeChanges().get());
}

// JUCE's own windows (file dialogs, alert boxes, the Standalone's menus and settings) use the
// default look: while an editor holds the shared look, that is it, with the palette's colours
// and the embedded typefaces for every font that names no typeface of its own.
TEST (ThemeShared, TheSharedLookIsJuceDefaultWhileHeld)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    applyPalette (1);
    {
        // The inner block limits how long the shared look is held; the checks after it need this
        // last holder gone.
        auto look = getSharedAppLookAndFeel();
        auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (&fallback, look.get());
        EXPECT_EQ (fallback.findColour (juce::AlertWindow::backgroundColourId), look->findColour (juce::AlertWindow::backgroundColourId));
        EXPECT_EQ (fallback.findColour (juce::FileChooserDialogBox::titleTextColourId).getARGB(), 0xff161a21u);

        // Each request is paired with the embedded face it must resolve to. The style decides and
        // the family name does not: a plain "Some System Font" gets the regular face, and a bold
        // monospaced request gets the bold one.
        const struct
        {
            juce::Font font;
            juce::Typeface* face;
        } requests[] = {
            { juce::Font (14.0f), grovik::theme::fonts::regular().get() },
            { juce::Font (17.0f, juce::Font::bold), grovik::theme::fonts::bold().get() },
            { juce::Font ("Some System Font", 12.0f, juce::Font::plain), grovik::theme::fonts::regular().get() },
            { juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold), grovik::theme::fonts::bold().get() },
            { juce::Font ("Any", "SemiBold", 12.0f), grovik::theme::fonts::semiBold().get() },
        };
        for (const auto& r : requests)
        {
            // A missing embedded face stops the test here; otherwise a null face could equal a
            // null result.
            ASSERT_NE (r.face, nullptr);
            EXPECT_EQ (r.font.getTypefacePtr().get(), r.face) << r.font.toString();
        }
    }
    // Two casts are needed: the default must be a LookAndFeel_V4 again, and it must not be the
    // app's own look.
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<AppLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's own look returns when the last holder lets go";
}

TEST (ThemeShared, ColourIdsFollowThePaletteAndTheMenuBackgroundKeepsAlphaFE)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    AppLookAndFeel look;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        // The global palette switches first, so that the look has the new mode's colours to read
        // when it refreshes its ids.
        look.applyPalette();
        const auto menu = look.findColour (juce::PopupMenu::backgroundColourId);
        // 0xfe is one step below opaque, so isOpaque() is false for this colour. The next check
        // puts the alpha back to 0xff to compare the remaining channels with the palette.
        EXPECT_EQ (menu.getAlpha(), 0xfe) << "mode " << mode;
        EXPECT_EQ (menu.withAlpha ((juce::uint8) 0xff), colours::menuBackground);

        // juce::Colour is copied into the pairs, so the list is built inside the loop, after the
        // switch; built outside, it would keep one mode's colours.
        const std::vector<std::pair<int, juce::Colour>> ids {
            { juce::PopupMenu::textColourId, colours::text },
            { juce::PopupMenu::headerTextColourId, colours::secondaryText },
            { juce::PopupMenu::highlightedBackgroundColourId, colours::menuHighlight },
            { juce::PopupMenu::highlightedTextColourId, colours::text },
            { juce::TooltipWindow::backgroundColourId, colours::hoverFill },
            { juce::TooltipWindow::textColourId, colours::text },
            { juce::TooltipWindow::outlineColourId, colours::outline },
            { juce::ScrollBar::thumbColourId, colours::hoverFill },
            { juce::TextEditor::highlightColourId, colours::accentSoft },
            { juce::TextEditor::highlightedTextColourId, colours::accentStrong },
            { juce::TextButton::buttonColourId, colours::widgetBackground },
        };
        for (const auto& [id, expected] : ids)
            EXPECT_EQ (look.findColour (id), expected) << "mode " << mode << " id 0x" << juce::String::toHexString (id);
    }
}

TEST (ThemeShared, ModeChangeWithoutListenersStillChangesThePalette)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    struct Counter : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } listener;

    applyPalette (1);
    // The listener is not registered yet, so this message must not show up in its count.
    getSharedModeChanges()->sendSynchronousChangeMessage(); // nobody listens: nothing happens
    EXPECT_EQ (colours::accent.getARGB(), 0xff087a6fu);

    auto changes = getSharedModeChanges();
    changes->addChangeListener (&listener);
    // The synchronous call reaches the listeners before it returns, so the count can be read
    // without running a message loop.
    changes->sendSynchronousChangeMessage();
    // The broadcaster keeps a plain pointer to the listener, which is a local of this test, so it
    // is taken off before it goes out of scope.
    changes->removeChangeListener (&listener);
    EXPECT_EQ (listener.calls, 1);
}

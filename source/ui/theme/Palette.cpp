/*
 * Holds a dark and a light set of values and copies one of them into the global colours that paint
 * code reads. The globals start out dark; applyPalette overwrites them all and works out the step
 * colours from the chosen set. They are plain objects without a lock, so they must not be written
 * while another thread paints. A new colour needs a field, a value at the same place in both sets,
 * a global with its initialiser and a line in applyPalette.
 */
#include "ui/theme/Palette.h"

namespace grovik::theme
{
namespace
{
// Both sets are filled by position. The colour fields share one type, so two swapped values still
// compile and simply show up as wrong colours.
struct PaletteValues
{
    juce::uint32 windowBackground, widgetBackground, outline, text, hoverFill, textOnAccent, accent,
        secondaryText, controlText, disabledText, accentSoft, accentStrong, danger, warning,
        panelBackground, knobTrack, beatStepBackground, menuBackground, menuHighlight,
        marqueeOutline, meterTrack, whiteKey, whiteKeyHover, blackKey, blackKeyHover, heldNoteMark,
        keyLabel;
    std::array<juce::uint32, 4> fxAccents;
    // How the on-step colours are derived from the accent.
    float lowAmount;
    // White in the dark set and a near-black green in the light one, so the high step moves away
    // from the accent towards lighter or darker to suit the mode.
    juce::uint32 highTarget;
    float highAmount;
};

constexpr PaletteValues darkValues {
    0xff111318, 0xff232832, 0xff3d4554, 0xffe4e7ee, 0xff2f3542, 0xff06211e, 0xff2bd2bf,
    0xff8891a2, 0xffa0a7b5, 0xff687082, 0xff16433f, 0xff2bd2bf, 0xfff05b5d, 0xffe8b04a,
    0xff1a1d24, 0xff566072, 0xff3d4554, 0xff232832, 0xff2f3542,
    0xffa0a7b5, 0xff232832, 0xffb4bac5, 0xffcdd2db, 0xff1b1f27, 0xff3a414e, 0xff5a6170,
    0xff4a505c,
    { 0xff2bd2bf, 0xffe8b04a, 0xffe8618c, 0xff8c7cf0 },
    0.72f, 0xffffffff, 0.45f
};

// accentStrong is darker than accent here, while the dark set uses one value for both. In both
// sets the first two FX accents repeat accent and warning as separate numbers, so changing one
// does not change the other.
constexpr PaletteValues lightValues {
    0xffcdd2da, 0xfff3f4f7, 0xffc2c8d2, 0xff161a21, 0xffffffff, 0xffffffff, 0xff087a6f,
    0xff6c7485, 0xff474e5c, 0xff9aa1ae, 0xffcfeae6, 0xff075e56, 0xffd63a3d, 0xffb5770f,
    0xffe6e9ee, 0xff9aa2b0, 0xffdde1e8, 0xffffffff, 0xffe6e9ee,
    0xff474e5c, 0xffc2c8d2, 0xffffffff, 0xffeef0f4, 0xff2a2f38, 0xff474e5c, 0xff9aa1ae,
    0xff8a91a0,
    { 0xff087a6f, 0xffb5770f, 0xffc9486f, 0xff6e5bd6 },
    0.55f, 0xff0a2522, 0.22f
};

juce::Colour derivedLow (const PaletteValues& v)
{
    // An amount of 0 would give the widget background and 1 the accent. In the dark set green goes
    // from 40 towards 210 by 0.72, to about 162.
    return juce::Colour (v.widgetBackground).interpolatedWith (juce::Colour (v.accent), v.lowAmount);
}

juce::Colour derivedHigh (const PaletteValues& v)
{
    // In the dark set green rises from 210 to about 230; in the light set it falls from 122 to
    // about 103.
    return juce::Colour (v.accent).interpolatedWith (juce::Colour (v.highTarget), v.highAmount);
}
} // namespace

namespace colours
{
// Static initialisers in other source files may run before these, so they cannot count on the
// colours being set.
juce::Colour windowBackground { darkValues.windowBackground };
juce::Colour widgetBackground { darkValues.widgetBackground };
juce::Colour outline { darkValues.outline };
juce::Colour text { darkValues.text };
juce::Colour hoverFill { darkValues.hoverFill };
juce::Colour textOnAccent { darkValues.textOnAccent };
juce::Colour accent { darkValues.accent };
juce::Colour secondaryText { darkValues.secondaryText };
juce::Colour controlText { darkValues.controlText };
juce::Colour disabledText { darkValues.disabledText };
juce::Colour accentSoft { darkValues.accentSoft };
juce::Colour accentStrong { darkValues.accentStrong };
juce::Colour danger { darkValues.danger };
juce::Colour warning { darkValues.warning };
juce::Colour panelBackground { darkValues.panelBackground };
juce::Colour knobTrack { darkValues.knobTrack };
juce::Colour beatStepBackground { darkValues.beatStepBackground };
// Has no field of its own in PaletteValues: it follows the accent, here and in applyPalette.
juce::Colour stepAccent { darkValues.accent };
juce::Colour stepOnLow { derivedLow (darkValues) };
juce::Colour stepOnHigh { derivedHigh (darkValues) };
juce::Colour menuBackground { darkValues.menuBackground };
juce::Colour menuHighlight { darkValues.menuHighlight };
juce::Colour marqueeOutline { darkValues.marqueeOutline };
juce::Colour meterTrack { darkValues.meterTrack };
juce::Colour whiteKey { darkValues.whiteKey };
juce::Colour whiteKeyHover { darkValues.whiteKeyHover };
juce::Colour blackKey { darkValues.blackKey };
juce::Colour blackKeyHover { darkValues.blackKeyHover };
juce::Colour heldNoteMark { darkValues.heldNoteMark };
juce::Colour keyLabel { darkValues.keyLabel };
std::array<juce::Colour, 4> fxAccents { juce::Colour (darkValues.fxAccents[0]), juce::Colour (darkValues.fxAccents[1]),
                                        juce::Colour (darkValues.fxAccents[2]), juce::Colour (darkValues.fxAccents[3]) };
} // namespace colours

void applyPalette (int mode)
{
    const auto& v = mode == 1 ? lightValues : darkValues;
    using juce::Colour;
    colours::windowBackground = Colour (v.windowBackground);
    colours::widgetBackground = Colour (v.widgetBackground);
    colours::outline = Colour (v.outline);
    colours::text = Colour (v.text);
    colours::hoverFill = Colour (v.hoverFill);
    colours::textOnAccent = Colour (v.textOnAccent);
    colours::accent = Colour (v.accent);
    colours::secondaryText = Colour (v.secondaryText);
    colours::controlText = Colour (v.controlText);
    colours::disabledText = Colour (v.disabledText);
    colours::accentSoft = Colour (v.accentSoft);
    colours::accentStrong = Colour (v.accentStrong);
    colours::danger = Colour (v.danger);
    colours::warning = Colour (v.warning);
    colours::panelBackground = Colour (v.panelBackground);
    colours::knobTrack = Colour (v.knobTrack);
    colours::beatStepBackground = Colour (v.beatStepBackground);
    colours::menuBackground = Colour (v.menuBackground);
    colours::menuHighlight = Colour (v.menuHighlight);
    colours::marqueeOutline = Colour (v.marqueeOutline);
    colours::meterTrack = Colour (v.meterTrack);
    colours::whiteKey = Colour (v.whiteKey);
    colours::whiteKeyHover = Colour (v.whiteKeyHover);
    colours::blackKey = Colour (v.blackKey);
    colours::blackKeyHover = Colour (v.blackKeyHover);
    colours::heldNoteMark = Colour (v.heldNoteMark);
    colours::keyLabel = Colour (v.keyLabel);
    for (size_t i = 0; i < colours::fxAccents.size(); ++i)
        colours::fxAccents[i] = Colour (v.fxAccents[i]);

    // Must come after the accent is assigned above, since it copies the global; the two derived
    // colours read the chosen set directly.
    colours::stepAccent = colours::accent;
    colours::stepOnLow = derivedLow (v);
    colours::stepOnHigh = derivedHigh (v);
}

juce::Colour hoverTint (juce::Colour colour)
{
    // JUCE divides each channel's distance from 255 by 1.08 and keeps the alpha: 43 becomes 255 -
    // 212 / 1.08, about 58, and 255 stays 255.
    return colour.brighter (0.08f);
}
} // namespace grovik::theme

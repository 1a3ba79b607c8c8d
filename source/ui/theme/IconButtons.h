#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace grovik::theme
{
// Line icons shared by several views (24 x 24 SVG bodies).
namespace icons
{
extern const char* const chevronLeft;
extern const char* const chevronRight;
// A closed padlock: a track whose sound kit loads leave alone.
extern const char* const padlock;
} // namespace icons

// A 24 x 24 SVG body painted with currentColor, parsed white and recoloured at paint time.
std::unique_ptr<juce::Drawable> makeSvgIcon (const char* svgBody);

struct SvgIcon
{
    std::unique_ptr<juce::Drawable> drawable;
    juce::Colour colour { 0xffffffff };

    // Recolours the drawable when the colour changed, then draws it fitted into the area,
    // rotated about the area's centre when the angle is not 0.
    void draw (juce::Graphics&, juce::Rectangle<float> area, juce::Colour newColour, float angle);
};

// A small square (or round) button showing one line icon; the icon can spin.
class IconButton : public juce::Button, public juce::Timer
{
public:
    static constexpr float spinStep = 0.10471976f; // 6 degrees a tick

    IconButton (const juce::String& name, const char* iconBody, const char* onIconBody = nullptr);

    void setShowsToggleState();
    void setSoftOnStyle();

    // Whether the on look is painted now.
    bool showsOnState() const;
    juce::Colour currentIconColour() const;
    // The icon of a disabled button: the disabled text colour faded towards the window. Idle
    // icons are drawn in the muted control colour, so the plain disabled colour, which sits close
    // to it on the dark theme's window, did not read as disabled.
    static juce::Colour disabledIconColour();
    static constexpr float disabledIconFade = 0.45f;

    SvgIcon icon, onIcon;
    juce::Colour iconColour;
    bool hasIconColour = false;
    float iconSize = 18.0f;
    float angle = 0.0f;
    bool showsToggleState = false;
    bool softOnStyle = false;
    bool circular = false;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
    void timerCallback() override;
};
} // namespace grovik::theme

namespace grovik
{
// The flat rounded text button of the editor, optionally showing an icon or a chevron.
class KnobStyleButton : public juce::TextButton
{
public:
    KnobStyleButton();
    explicit KnobStyleButton (const juce::String& text);

    void setIcon (const char* svgBody);
    juce::Colour contentColour() const;

    juce::Colour fillColour;
    bool hasFillColour = false;
    bool softOnStyle = false;
    bool pill = false;
    theme::SvgIcon icon;
    bool hasIcon = false;
    bool showsChevron = false;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
};
} // namespace grovik

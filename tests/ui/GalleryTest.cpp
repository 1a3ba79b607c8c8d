// Renders every shared widget and look of the editor into one sheet per theme and scale
// (snapshots/gallery-<theme>@<scale>x.png in the build folder), for people to look at.

#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/common/PitchSelectorView.h"
#include "ui/shell/GenerateButton.h"
#include "ui/shell/PngIconButtons.h"
#include "ui/shell/SegmentedSelectorView.h"
#include "ui/shell/VolumeMeterView.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/FixedColourLookAndFeels.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ListBoxes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ParameterWidgets.h"
#include "ui/theme/PitchKeyboardView.h"
#include "ui/theme/SharedTheme.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
namespace colours = theme::colours;

// The top bar's icon bodies, as the root view draws them.
constexpr const char* undoIcon = "<path d=\"M9 14L4 9l5-5\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
                                 "<path d=\"M4 9h10.5a5.5 5.5 0 0 1 0 11H11\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
// The undo arrow mirrored about x = 12: each x becomes 24 - x, so 9 turns into 15 and 4 into 20,
// and the arc's sweep flag flips from 1 to 0. A change to one shape needs the same mirrored change
// in the other.
constexpr const char* redoIcon = "<path d=\"M15 14l5-5-5-5\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
                                 "<path d=\"M20 9H9.5a5.5 5.5 0 0 0 0 11H13\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
// Like the other bodies, this is a bare SVG fragment with no enclosing svg element, drawn with
// coordinates between 0 and 24 and with currentColor in place of a fixed colour. New bodies must
// keep to the same form.
constexpr const char* settingsIcon = "<path d=\"M4 7h16M4 12h16M4 17h16\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\"/>";
// Mixes stroked outlines with one filled path, so a colour change has to reach both the stroke and
// the fill attributes.
constexpr const char* midiIcon = "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linejoin=\"round\"/>"
                                 "<path d=\"M8 4v16M12 4v16M16 4v16\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\"/>"
                                 "<path d=\"M6.5 4v8h3V4M14.5 4v8h3V4\" fill=\"currentColor\"/>";
constexpr const char* playIcon = "<path d=\"M8 5.5v13a.8.8 0 0 0 1.2.7l10.4-6.5a.8.8 0 0 0 0-1.4L9.2 4.8A.8.8 0 0 0 8 5.5z\" fill=\"currentColor\"/>";
// Used as the second body of the play and stop buttons, next to playIcon as the first.
constexpr const char* stopIcon = "<rect x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"2\" fill=\"currentColor\"/>";
constexpr const char* knobIcon = "<circle cx=\"12\" cy=\"12\" r=\"7\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\"/>"
                                 "<path d=\"M12 12l3.5-3.5M12 2v1.5M12 20.5V22M2 12h1.5M20.5 12H22\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\"/>";
constexpr const char* plusIcon = "<path d=\"M12 5v14M5 12h14\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\"/>";
constexpr const char* exportIcon = "<path d=\"M12 4v11M7.5 8.5L12 4l4.5 4.5M5 14v4a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-4\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
constexpr const char* lockIcon = "<rect x=\"5\" y=\"11\" width=\"14\" height=\"9\" rx=\"2\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\"/>"
                                 "<path d=\"M8 11V8a4 4 0 0 1 8 0v3\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" stroke-linecap=\"round\"/>";

// A fixed sheet of 1120 by 800 that mixes two kinds of content: live widgets, added as children
// and forced into a chosen state, and things drawn straight from paint, such as menus, tooltips
// and selection boxes. Positions are absolute, so both kinds share one coordinate plan and must be
// kept from overlapping by hand. Some colours are copied from the palette during construction, so
// the palette must be applied before a gallery is built.
class Gallery : public juce::Component
{
public:
    // Keeps a reference to the processor and hands it to several children, so the processor must
    // outlive the gallery. The body configures the widgets section by section, from the top of the
    // sheet to the bottom.
    explicit Gallery (GrovikAudioProcessor& p)
        : processor (p),
          wordmark (loadEmbeddedImage ("groviklogo_png")),
          density ("Low", "Mid", "High", nullptr, tooltipText ("gen.density.notes"), { 0, 2, 1 }),
          component ("Notes", "Locks", "FX", nullptr, tooltipText ("gen.component"), { 0, 1, 2 }),
          generateIdle ("generateButton"),
          generateBusy ("generateButton"),
          meter (p),
          volumeKnob (p, *p.getParameters().masterVolume, "VOLUME"),
          bipolarKnob (p, *p.getParameters().masterLow, "LOW"),
          presetModel ({ "Default", "Techno Beats", "Hip-Hop Song 2", "Drum'n'Bass Beats" }, nullptr),
          categoryModel ({ "Factory", "User" }, nullptr),
          presetList ("presets"),
          categoryList ("categories"),
          shadow ({ juce::Colours::black.withAlpha (0.45f), 40, { 0, 4 } }),
          pitchCard (p, p.getProjectStateService(), p.getUserSettings(), 3, 51)
    {
        setSize (1120, 800);

        // Flat buttons: off, on, ghost, ghost hovered, hovered, disabled, three heights.
        const char* flatTexts[] = { "COPY", "ON", "GHOST", "HOVER", "HOVER", "DISABLED" };
        for (int i = 0; i < 6; ++i)
        {
            // Buttons are 68 wide at a step of 74, which leaves gaps of 6; the lit button, i = 1,
            // spans x 94 to 162. The landmark check in the test relies on that position.
            auto& b = flatButtons[(size_t) i];
            b.setButtonText (flatTexts[i]);
            b.setLookAndFeel (&flatLook);
            place (b, 20 + i * 74, 40, 68, 24);
        }
        flatButtons[1].setToggleState (true, juce::dontSendNotification);
        theme::setGhostStyle (flatButtons[2]);
        theme::setGhostStyle (flatButtons[3]);
        // Hover is forced because no mouse is over the sheet. This has to follow place, since a
        // JUCE button works out its state afresh from the mouse when it becomes visible, and that
        // would undo it.
        flatButtons[3].setState (juce::Button::buttonOver);
        flatButtons[4].setState (juce::Button::buttonOver);
        flatButtons[5].setEnabled (false);
        const int heights[] = { 16, 20, 30 };
        for (int i = 0; i < 3; ++i)
        {
            auto& b = sizedButtons[(size_t) i];
            b.setButtonText ("HEIGHT " + juce::String (heights[i]));
            b.setLookAndFeel (&flatLook);
            b.setToggleState (i == 2, juce::dontSendNotification);
            // Centres the three heights on one line at y = 55: height 16 starts at 47, height 20
            // at 45 and height 30 at 40.
            place (b, 470 + i * 84, 40 + (30 - heights[i]) / 2, 78, heights[i]);
        }

        // Knobs: flat (unipolar, bipolar, coloured, disabled), parameter views, fixed looks.
        for (int i = 0; i < 4; ++i)
        {
            auto& k = knobs[(size_t) i];
            k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            k.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            k.setLookAndFeel (&knobLook);
            // Replaces the JUCE slider default of 0 to 10, in which a value of 0.7 would be only 7
            // per cent of the travel.
            k.setRange (0.0, 1.0);
            place (k, 20 + i * 60, 100, 52, 52);
        }
        knobs[0].setValue (0.7);
        knobs[1].setValue (0.25);
        // Passed as a named component property, because a plain juce::Slider has no bipolar
        // setting of its own.
        knobs[1].getProperties().set ("bipolar", true);
        knobs[2].setValue (0.55);
        // The colour is copied into the slider here, so a later palette change would not reach it.
        knobs[2].setColour (juce::Slider::rotarySliderFillColourId, colours::fxAccents[2]);
        knobs[3].setValue (0.4);
        knobs[3].setEnabled (false);
        place (volumeKnob, 270, 90, 70, 84);
        place (bipolarKnob, 345, 90, 70, 84);
        // The attachments are made before the values are set below, so -6 and 3 go to sliders that
        // are already tied to their parameters. The same processor serves both galleries, and each
        // one sets the same values again.
        volumeAttachment = std::make_unique<GVMSliderAttachment> (p.getParameterState(), p.getParameters().masterVolume->getParameterID(),
                                                                  volumeKnob.slider, "Gallery/Volume");
        lowAttachment = std::make_unique<GVMSliderAttachment> (p.getParameterState(), p.getParameters().masterLow->getParameterID(),
                                                               bipolarKnob.slider, "Gallery/Low");
        volumeKnob.slider.setValue (-6.0);
        bipolarKnob.slider.setValue (3.0);

        fixedKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        fixedKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        fixedKnob.setLookAndFeel (&customLook);
        // No range is set on this knob, so the JUCE default of 0 to 10 applies and 6 stands at 60
        // per cent. The fixed slider at 4 and the dark knob at 7 work the same way.
        fixedKnob.setValue (0.6 * 10.0);
        place (fixedKnob, 430, 100, 52, 52);
        fixedSlider.setSliderStyle (juce::Slider::LinearVertical);
        fixedSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        fixedSlider.setLookAndFeel (&customLook);
        fixedSlider.setValue (4.0);
        place (fixedSlider, 492, 96, 16, 60);
        fixedToggle.setButtonText ("Loop");
        fixedToggle.setLookAndFeel (&customLook);
        fixedToggle.setToggleState (true, juce::dontSendNotification);
        place (fixedToggle, 518, 100, 60, 22);
        fixedLabel.setText ("Orange label", juce::dontSendNotification);
        fixedLabel.setLookAndFeel (&customLook);
        place (fixedLabel, 518, 128, 90, 20);
        darkKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        darkKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        darkKnob.setLookAndFeel (&look3);
        darkKnob.setValue (7.0);
        place (darkKnob, 620, 96, 60, 60);
        linkButton.setButtonText ("Open manual");
        linkButton.setLookAndFeel (&look3);
        place (linkButton, 690, 100, 100, 24);
        solidButton.setButtonText ("Dark");
        solidButton.setLookAndFeel (&look3B);
        place (solidButton, 690, 130, 100, 26);

        // Linear slider, select, text field.
        flatSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        flatSlider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 50, 20);
        flatSlider.setLookAndFeel (&sliderLook);
        // With whole-number steps from 40 to 300, the value 120 stands at 80 / 260, about 31 per
        // cent of the track.
        flatSlider.setRange (40.0, 300.0, 1.0);
        flatSlider.setValue (120.0);
        place (flatSlider, 810, 40, 290, 26);
        select.setButtonText ("Hip-Hop");
        select.setLookAndFeel (&selectLook);
        place (select, 810, 84, 150, 30);
        selectOn.setButtonText ("Techno Beats");
        selectOn.setLookAndFeel (&selectLook);
        selectOn.setToggleState (true, juce::dontSendNotification);
        place (selectOn, 966, 84, 140, 30);
        textField.setLookAndFeel (&textLook);
        textField.setText ("My kit 2");
        place (textField, 810, 124, 150, 28);

        // Icon buttons: the top bar's icons at rest, hovered, on (both on styles), disabled.
        auto addIcon = [this] (const char* name, const char* body, const char* onBody, int x, int y) -> theme::IconButton& {
            // Each icon lives on the heap behind a unique_ptr, so the reference returned here
            // stays valid when the vector grows. Callers use it to set states after the button has
            // been placed, which forced hover states need.
            icons.push_back (std::make_unique<theme::IconButton> (name, body, onBody));
            place (*icons.back(), x, y, 40, 40);
            return *icons.back();
        };
        addIcon ("undo", undoIcon, nullptr, 20, 196);
        addIcon ("redo", redoIcon, nullptr, 64, 196).setState (juce::Button::buttonOver);
        addIcon ("settings", settingsIcon, nullptr, 108, 196);
        auto& midi = addIcon ("midi", midiIcon, nullptr, 152, 196);
        midi.setClickingTogglesState (true);
        // This button and the instrument button after it are both switched on; only this one asks
        // for the soft style, so the two on looks stand side by side.
        midi.setSoftOnStyle();
        midi.setToggleState (true, juce::dontSendNotification);
        auto& instrument = addIcon ("instrument", knobIcon, nullptr, 196, 196);
        instrument.setClickingTogglesState (true);
        instrument.setToggleState (true, juce::dontSendNotification);
        auto& play = addIcon ("play", playIcon, stopIcon, 240, 196);
        play.circular = true;
        // Takes the same two bodies as the play button; only the toggle state tells them apart.
        auto& stop = addIcon ("stop", playIcon, stopIcon, 284, 196);
        stop.circular = true;
        stop.setToggleState (true, juce::dontSendNotification);
        auto& add = addIcon ("add", plusIcon, nullptr, 328, 196);
        add.circular = true;
        add.setState (juce::Button::buttonOver);
        auto& exporting = addIcon ("export", exportIcon, nullptr, 372, 196);
        exporting.angle = 0.6f;
        addIcon ("disabled", undoIcon, nullptr, 416, 196).setEnabled (false);

        sync.setButtonText ("SYNC");
        sync.setClickingTogglesState (true);
        // These options are plain public fields, written before the first paint, so no repaint has
        // to be asked for here.
        sync.softOnStyle = true;
        sync.pill = true;
        sync.setToggleState (true, juce::dontSendNotification);
        place (sync, 470, 204, 46, 24);
        solidKnobButton.setButtonText ("A");
        solidKnobButton.setToggleState (true, juce::dontSendNotification);
        place (solidKnobButton, 522, 204, 30, 24);
        muteButton.setButtonText ("M");
        muteButton.hasFillColour = true;
        // Another palette colour copied at construction, which is one reason the sheet is rebuilt
        // for each theme.
        muteButton.fillColour = colours::danger;
        muteButton.setToggleState (true, juce::dontSendNotification);
        place (muteButton, 558, 204, 30, 24);
        chevronButton.setButtonText ("Reverb");
        chevronButton.showsChevron = true;
        place (chevronButton, 594, 204, 90, 24);
        lockButton.setIcon (lockIcon);
        place (lockButton, 690, 204, 28, 24);
        offButton.setButtonText ("Off");
        offButton.setEnabled (false);
        place (offButton, 724, 204, 40, 24);

        // Generator bar: captions, selectors, layer chips, Generate.
        theme::styleCaptionLabel (densityCaption, "Density");
        densityCaption.setJustificationType (juce::Justification::centredRight);
        place (densityCaption, 20, 262, 58, 24);
        place (density, 84, 262, 123, 24);
        // The value 2 is the second entry of the list { 0, 2, 1 } given in the constructor, in the
        // same place as the label Mid. Values and positions differ for this selector, so a
        // position must not be passed here.
        density.setSelectedValue (2);
        theme::styleCaptionLabel (componentCaption, "Component");
        place (componentCaption, 220, 252, 156, 14);
        place (component, 220, 268, 156, 31);
        component.setSelectedValue (1);
        theme::styleCaptionLabel (layerCaption, "Generate");
        place (layerCaption, 390, 252, 168, 14);
        place (layers, 390, 268, 168, 31);
        // The mask 1 | 2 is 3, which selects the two layers of the lowest bits.
        layers.setSelectedLayersMask (1 | 2);
        layers.setLayerHeld (1, true);
        // Both buttons' own timers are stopped so that the picture does not depend on how long
        // construction or rendering takes.
        generateIdle.stopTimer();
        generateBusy.stopTimer();
        place (generateIdle, 580, 252, 200, 51);
        place (generateBusy, 790, 252, 200, 51);
        // The provider is set before the hand-made ticks, so the ticks can already see the label.
        // It returns two strings, a title and a detail line.
        generateBusy.labelProvider = [] { return std::pair<juce::String, juce::String> { "Generate 12 tracks", "Notes, Locks" }; };
        for (int i = 0; i < 6; ++i)
            generateBusy.timerCallback();
        // Spinning starts after six ticks and is followed by eight more. JUCE timer callbacks need
        // the message loop, which does not run during this constructor, so the stage reached
        // depends on the number of calls and not on time.
        generateBusy.startSpinning();
        for (int i = 0; i < 8; ++i)
            generateBusy.timerCallback();

        // Group panels with the wordmark and the transport.
        place (wordmark, 24, 336, 135, 30);
        place (presetPanel, 180, 330, 275, 42);
        presetPanel.highlighted = true;
        place (transportPanel, 470, 330, 99, 42);

        // Meter, lists, keyboard, image buttons.
        meter.stopTimer();
        place (meter, 600, 340, 80, 20);
        // The levels are written in decibels but passed as linear gain: -1 dB is about 0.891 and
        // -8 dB about 0.398.
        meter.advance (juce::Decibels::decibelsToGain (-1.0f), juce::Decibels::decibelsToGain (-8.0f));
        presetModel.hoverSource = &presetList;
        // A JUCE list box keeps a bare pointer to its model and does not own it; the destructor
        // takes it out again.
        presetList.setModel (&presetModel);
        presetList.setRowHeight (22);
        presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        place (presetList, 20, 400, 180, 100);
        // Selecting comes after the model is set, because the valid rows, here 0 to 3, are known
        // only from it. Four rows of 22 need 88 of the 100 units of height, so none is scrolled
        // away.
        presetList.selectRow (1);
        // Written directly, as no mouse moves over the list; it differs from the selected row so
        // that both looks show.
        presetList.hoveredRow = 2;
        categoryList.setModel (&categoryModel);
        categoryList.setRowHeight (28);
        categoryList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        place (categoryList, 210, 400, 140, 70);
        categoryList.selectRow (0);

        place (keyboard, 370, 400, 400, 64);
        keyboard.setSelectedNote (50);
        // Read as MIDI notes, the held set has white keys, 48 and 64 (C and E), and black keys, 54
        // and 61 (F sharp and C sharp). The selected 50 is a D outside the set, so selected and
        // held keys stay apart.
        keyboard.setHeldNotes ({ 48, 54, 61, 64 });

        const char* images[] = { "play_png", "stop_png", "undo_png", "redo_png", "sync_png", "settings_png", "clear_png", "reload_png",
                                 "arrowleft_png", "arrowright_png", "plusiconv2_png", "stopv2_png", "exporticon_png", "playicon_png",
                                 "resetpitchbutton_png", "volumedecrease_png", "volumeincrease_png" };
        int x = 790;
        int y = 400;
        for (const auto* name : images)
        {
            pngButtons.push_back (std::make_unique<PngIconButton> (name));
            pngButtons.back()->normalImage = loadEmbeddedImage (name);
            place (*pngButtons.back(), x, y, 32, 32);
            x += 36;
            // Nine buttons fit in a row: the ninth starts at 790 + 8 * 36 = 1078, and the next x,
            // 1114, is past 1080 and wraps. The 17 images therefore fill rows of nine and eight.
            if (x > 1080)
            {
                x = 790;
                y += 36;
            }
        }

        // Cards: master volume and the pitch selector.
        pitchCard.stopTimer();
        // The pitch card's top-left corner, (20, 590), is what the landmark at (25, 596) in the
        // test depends on.
        place (pitchCard, 20, 590, 151, 110);
        // Rendered once, before the first paint, which only copies the stored image. The radius 12
        // is repeated in paint for the card itself, so the two must change together.
        shadow.render ({ 790.0f, 700.0f, 170.0f, 80.0f }, 12.0f);

        // Placed last and over the whole sheet, so it lies on top of its siblings; the card it
        // shows is the small rectangle given here.
        masterCard = std::make_unique<MasterControlsOverlayView> (p, juce::Rectangle<int> (600, 560, 120, 104), nullptr);
        place (*masterCard, 0, 0, 1120, 800);
    }

    ~Gallery() override
    {
        // The attachments go first, while the sliders and the processor they connect still exist.
        volumeAttachment.reset();
        lowAttachment.reset();
        masterCard.reset();
        presetList.setModel (nullptr);
        categoryList.setModel (nullptr);
        // The looks are members shared by many children, and JUCE expects no component to use a
        // look once it is destroyed. The walk starts at this component, so the children must still
        // be attached when it runs.
        theme::clearLookAndFeelRecursively (*this);
    }

    // JUCE paints a parent before its children, so a widget placed over these drawings would hide
    // them. Nothing here changes any state, which lets one gallery be rendered at several scales.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colours::windowBackground);
        g.setColour (colours::secondaryText);
        g.setFont (makeSemiBoldFont (11.5f).withExtraKerningFactor (0.1f));
        const std::pair<const char*, int> sections[] = { { "FLAT BUTTONS", 20 }, { "KNOBS, SLIDERS AND FIXED LOOKS", 80 },
                                                         { "ICON AND KNOB-STYLE BUTTONS", 178 }, { "GENERATOR BAR", 236 },
                                                         { "PANELS, WORDMARK AND METER", 314 }, { "LISTS, KEYBOARD AND IMAGE BUTTONS", 384 },
                                                         { "MENUS, TOOLTIPS, CARDS AND SELECTION", 520 } };
        for (const auto& [title, y] : sections)
            g.drawText (title, 20, y, 600, 14, juce::Justification::centredLeft);

        // A popup menu as the shared look draws it.
        auto& look = *appLook;
        {
            // Restores the origin at the closing brace, so the menu can use its own coordinates
            // from (0, 0) and the drawings after it are back in sheet coordinates.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (190, 540);
            look.drawPopupMenuBackground (g, 180, 170);
            look.drawPopupMenuSectionHeader (g, { 4, 4, 172, 24 }, "Selection");
            // The flags stand for separator, active, highlighted, ticked and submenu, in that
            // order. The five calls show a highlighted, a ticked, a separator, a submenu and a
            // disabled row, and each y is the sum of the heights above: 4 + 24 = 28, then 54, 80,
            // 89 and 115.
            look.drawPopupMenuItem (g, { 4, 28, 172, 26 }, false, true, true, false, false, "Copy steps", "Ctrl+C", nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 54, 172, 26 }, false, true, false, true, false, "Follow playhead", {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 80, 172, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 89, 172, 26 }, false, true, false, false, true, "Motions", {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 115, 172, 26 }, false, false, false, false, false, "Paste locks", {}, nullptr, nullptr);
            // Moves relative to the origin already set, so the arrow lands at (190, 690) on the
            // sheet, within the menu's 170 units of height.
            g.setOrigin (0, 150);
            look.drawPopupMenuUpDownArrow (g, 180, 16, false);
        }

        // Two rich tooltips.
        const auto drawTip = [&] (const juce::String& text, int x, int y) {
            // Only the width and height of the result are used; the place comes from x and y. The
            // large area keeps the sheet's own size out of the measurement.
            const auto bounds = look.getTooltipBounds (text, { 0, 0 }, { 0, 0, 4000, 4000 });
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, y);
            look.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
        };
        drawTip (tooltipText ("row.name"), 384, 680);
        drawTip ("Tape echo\n" + tooltipText ("send.slot1"), 384, 560);
        drawTip (tooltipText ("top.redo"), 750, 560);
        drawTip (tooltipText ("lock.zoom"), 750, 630);

        // Selected cells, a merged marquee and the cached shadow under a card.
        theme::drawSelectedCell (g, { 1000.0f, 680.0f, 24.0f, 20.0f });
        theme::drawSelectedCell (g, { 1028.0f, 680.0f, 24.0f, 20.0f });
        // The two stacked rows over the same steps merge; the row beside them keeps its own box.
        theme::drawSelectionMarquee (g, { { 996.0f, 676.0f, 60.0f, 28.0f }, { 996.0f, 706.0f, 60.0f, 28.0f }, { 1060.0f, 706.0f, 40.0f, 28.0f } }, 4.0f);
        // Drawn at the image's own origin, not the card's, and before the card is filled, so that
        // the fill covers the middle of the shadow.
        g.drawImageAt (shadow.image, shadow.imageBounds.getX(), shadow.imageBounds.getY());
        g.setColour (colours::panelBackground);
        g.fillRoundedRectangle (shadow.area, 12.0f);
        g.setColour (colours::outline);
        // A stroke is centred on its path, so insetting by half a unit keeps the one-unit outline
        // inside the card.
        g.drawRoundedRectangle (shadow.area.reduced (0.5f), 12.0f, 1.0f);

    }

private:
    // Adds a child without taking ownership, then sets its bounds in sheet coordinates. The order
    // of calls is also the stacking order, with later children on top.
    void place (juce::Component& c, int x, int y, int w, int h)
    {
        addAndMakeVisible (c);
        c.setBounds (x, y, w, h);
    }

    GrovikAudioProcessor& processor;
    std::shared_ptr<theme::AppLookAndFeel> appLook = theme::getSharedAppLookAndFeel();
    // The looks are declared ahead of the widgets, so they are destroyed after them.
    theme::FlatButtonLookAndFeel flatLook;
    theme::FlatKnobLookAndFeel knobLook;
    theme::FlatSliderLookAndFeel sliderLook;
    theme::SelectLookAndFeel selectLook { 16.0f };
    RoundedTextEditorLookAndFeel textLook;
    CustomLookAndFeel customLook;
    CustomLookAndFeel3 look3;
    CustomLookAndFeel3B look3B;

    std::array<juce::TextButton, 6> flatButtons;
    std::array<juce::TextButton, 3> sizedButtons;
    std::array<juce::Slider, 4> knobs;
    juce::Slider fixedKnob, fixedSlider, darkKnob, flatSlider;
    juce::ToggleButton fixedToggle;
    juce::Label fixedLabel, densityCaption, componentCaption, layerCaption;
    juce::TextButton linkButton, solidButton, select, selectOn;
    juce::TextEditor textField;
    std::vector<std::unique_ptr<theme::IconButton>> icons;
    KnobStyleButton sync, solidKnobButton, muteButton, chevronButton, lockButton, offButton;
    theme::Wordmark wordmark;
    theme::GroupPanel presetPanel, transportPanel;
    SegmentedSelectorView density, component;
    LayerSelectorView layers;
    GenerateButton generateIdle, generateBusy;
    VolumeMeterView meter;
    ParameterSliderView volumeKnob, bipolarKnob;
    std::unique_ptr<GVMSliderAttachment> volumeAttachment, lowAttachment;
    // Both models come before the lists that point to them, so each list is destroyed before its
    // model.
    PresetListBoxModel presetModel;
    CategoryListBoxModel categoryModel;
    HoverableListBox presetList, categoryList;
    PitchKeyboardView keyboard;
    std::vector<std::unique_ptr<PngIconButton>> pngButtons;
    CachedDropShadow shadow;
    PitchSelectorView pitchCard;
    std::unique_ptr<MasterControlsOverlayView> masterCard;
};

TEST (Gallery, EveryWidgetInBothThemesAtOneAndTwoTimes)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    GrovikAudioProcessor processor;
    for (const int mode : { 0, 1 })
    {
        // Must precede the gallery's construction, which copies palette colours into some widgets.
        theme::applyPalette (mode);
        Gallery gallery (processor); // built anew per theme, as the editor rebuilds its views
        const auto name = juce::String ("gallery-") + (mode == 1 ? "light" : "dark");
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = brindlex::test::renderSnapshot (gallery, scale, name);
            EXPECT_TRUE (shot.file.existsAsFile());
            EXPECT_EQ (shot.image.getWidth(), juce::roundToInt (1120.0f * scale));
            // A few landmarks, so a blank or misdrawn sheet fails.
            EXPECT_TRUE (brindlex::test::closeTo (shot.at (5.0f, 5.0f), colours::windowBackground));
            // The lit button starts at (94, 40), so this point is 4 units in from its corner,
            // clear of the centred text. Points are given in sheet units, so the same ones serve
            // both scales.
            EXPECT_TRUE (brindlex::test::closeTo (shot.at (98.0f, 44.0f), colours::accent)) << "the lit flat button";
            EXPECT_TRUE (brindlex::test::closeTo (shot.at (25.0f, 596.0f), colours::panelBackground)) << "the pitch card";
        }
    }
}
} // namespace

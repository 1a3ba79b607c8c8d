// The top bar's additions for the Standalone and JUCE's own windows: the own transport's tempo
// entry beside the transport panel (its drag, wheel and typing), and the save-preset dialog in
// the app's look.

#include "MessageLoop.h"
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

using brindlex::test::drainMessages;

// A root view inside a stand-in editor that wears the shared look, as the real editor does.
struct TopBar
{
    GrovikAudioProcessor processor;
    std::shared_ptr<theme::AppLookAndFeel> look = theme::getSharedAppLookAndFeel();
    juce::Component editor;
    std::unique_ptr<RootViewV2> root;

    TopBar()
    {
        editor.setLookAndFeel (look.get());
        editor.setSize (RootViewV2::designWidth, RootViewV2::designHeight);
        root = std::make_unique<RootViewV2> (processor, processor.getProjectStateService(), processor.getUserSettings());
        root->setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (*root);
    }

    ~TopBar()
    {
        root.reset();
        editor.setLookAndFeel (nullptr);
    }

    void setSync (bool on)
    {
        if (root->syncButton.getToggleState() != on)
            root->syncButton.triggerClick();
        drainMessages();
    }
};

TEST (TopBarTempo, ShownWhileTheOwnTransportLeadsAndSetsTheProcessorsTempo)
{
    TopBar bar;
    auto& entry = bar.root->tempoEntry;
    EXPECT_FALSE (entry.isVisible()) << "the host leads while sync is on";

    bar.setSync (false);
    ASSERT_TRUE (entry.isVisible());
    EXPECT_EQ (entry.getParentComponent(), bar.root.get());
    EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (461, 13, 30, 42));
    EXPECT_FALSE (entry.getBounds().intersects (bar.root->presetPanel.getBounds()));
    EXPECT_FALSE (entry.getBounds().intersects (bar.root->transportPanel.getBounds()));
    EXPECT_EQ (entry.getTooltip(), tooltipText ("top.tempo"));
    EXPECT_EQ (entry.getValue(), 120.0);

    // A drag up by 30 pixels: 30 beats per minute faster.
    entry.mouseDown (mouseEventAt (entry, { 15.0f, 20.0f }));
    entry.mouseDrag (mouseEventAt (entry, { 15.0f, -10.0f }));
    entry.mouseUp (mouseEventAt (entry, { 15.0f, -10.0f }));
    drainMessages();
    EXPECT_EQ (bar.processor.tempoBpm.load(), 150.0);

    struct Case
    {
        double set, expected;
    };
    for (const auto& c : { Case { 1000.0, 300.0 }, Case { 5.0, 40.0 }, Case { 87.44, 87.4 }, Case { 300.0, 300.0 } })
    {
        entry.setValue (c.set, juce::sendNotificationSync);
        EXPECT_NEAR (bar.processor.tempoBpm.load(), c.expected, 1e-9) << c.set;
    }

    // A new root view (a theme change, the editor opened again) shows the processor's tempo.
    RootViewV2 again (bar.processor, bar.processor.getProjectStateService(), bar.processor.getUserSettings());
    EXPECT_EQ (again.tempoEntry.getValue(), 300.0);
    EXPECT_TRUE (again.tempoEntry.isVisible()) << "the project keeps sync off";

    bar.setSync (true);
    EXPECT_FALSE (entry.isVisible());
}

// The gestures a musician tries on the tempo: a wheel notch is one BPM (not a jump across the
// range), Shift makes wheel and drag fine, and a double click types a value instead of resetting.
TEST (TopBarTempo, WheelAndDragStepByOneOrByATenthWithShift)
{
    TopBar bar;
    bar.setSync (false);
    auto& entry = bar.root->tempoEntry;
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const auto notch = [] (float amount, bool smooth = false) {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = amount;
        wheel.isSmooth = smooth;
        return wheel;
    };
    const auto wheelOver = [&] (juce::ModifierKeys mods, const juce::MouseWheelDetails& wheel) {
        entry.mouseWheelMove (mouseEventWith (entry, { 15.0f, 20.0f }, mods, { 15.0f, 20.0f }), wheel);
    };
    constexpr float up = 50.0f / 256.0f; // one notch of a mouse wheel here

    struct Case
    {
        const char* gesture;
        std::function<void()> act;
        double expected;
    };
    const Case cases[] = {
        { "a notch up", [&] { wheelOver ({}, notch (up)); }, 121.0 },
        { "a notch down", [&] { wheelOver ({}, notch (-up)); }, 119.0 },
        { "a fast spin still moves a notch at a time", [&] { wheelOver ({}, notch (4.0f * up)); }, 121.0 },
        { "Shift and a notch up", [&] { wheelOver (shift, notch (up)); }, 120.1 },
        { "Shift and a notch down", [&] { wheelOver (shift, notch (-up)); }, 119.9 },
        { "a sideways Shift-wheel", [&] { juce::MouseWheelDetails w {}; w.deltaX = -up; wheelOver (shift, w); }, 120.1 },
        { "a touch pad's half notch does nothing yet", [&] { wheelOver ({}, notch (0.5f * up, true)); }, 120.0 },
        { "two half notches make one", [&] { wheelOver ({}, notch (0.5f * up, true)); wheelOver ({}, notch (0.5f * up, true)); }, 121.0 },
        { "Shift-drag up by 7 pixels",
          [&] {
              entry.mouseDown (mouseEventWith (entry, { 15.0f, 20.0f }, shift.withFlags (juce::ModifierKeys::leftButtonModifier), { 15.0f, 20.0f }));
              entry.mouseDrag (mouseEventWith (entry, { 15.0f, 13.0f }, shift.withFlags (juce::ModifierKeys::leftButtonModifier), { 15.0f, 20.0f }, true));
              entry.mouseUp (mouseEventWith (entry, { 15.0f, 13.0f }, shift, { 15.0f, 20.0f }, true));
          },
          120.7 },
        { "a drag that lets go of Shift halfway",
          [&] {
              const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
              entry.mouseDown (mouseEventWith (entry, { 15.0f, 20.0f }, shift.withFlags (left.getRawFlags()), { 15.0f, 20.0f }));
              entry.mouseDrag (mouseEventWith (entry, { 15.0f, 15.0f }, shift.withFlags (left.getRawFlags()), { 15.0f, 20.0f }, true));
              entry.mouseDrag (mouseEventWith (entry, { 15.0f, 13.0f }, left, { 15.0f, 20.0f }, true));
              entry.mouseUp (mouseEventWith (entry, { 15.0f, 13.0f }, {}, { 15.0f, 20.0f }, true));
          },
          122.5 },
    };
    for (const auto& c : cases)
    {
        entry.setValue (120.0, juce::sendNotificationSync);
        c.act();
        EXPECT_NEAR (bar.processor.tempoBpm.load(), c.expected, 1e-9) << c.gesture;
        EXPECT_NEAR (entry.getValue(), c.expected, 1e-9) << c.gesture;
    }

    // The wheel stops at the ends of the range.
    entry.setValue (300.0, juce::sendNotificationSync);
    wheelOver ({}, notch (up));
    EXPECT_EQ (bar.processor.tempoBpm.load(), 300.0);
    entry.setValue (40.0, juce::sendNotificationSync);
    wheelOver (shift, notch (-up));
    EXPECT_EQ (bar.processor.tempoBpm.load(), 40.0);
}

TEST (TopBarTempo, ADoubleClickOpensAFieldThatTakesATypedTempo)
{
    TopBar bar;
    bar.setSync (false);
    auto& entry = bar.root->tempoEntry;

    struct Case
    {
        const char* typed;
        bool commitWithReturn;
        double expected;
    };
    const Case cases[] = {
        { "97.5", true, 97.5 },  { "97,5", true, 97.5 },    { " 140 ", true, 140.0 }, { "1000", true, 300.0 },
        { "12", true, 40.0 },    { "87.46", true, 87.5 },   { "fast", true, 123.0 },  { "", true, 123.0 },
        { "1.2.3", true, 123.0 }, { "150", false, 123.0 }, // Escape leaves the tempo as it was
    };
    for (const auto& c : cases)
    {
        entry.setValue (123.0, juce::sendNotificationSync);
        entry.mouseDoubleClick (mouseEventAt (entry, { 15.0f, 15.0f }, 2));
        ASSERT_TRUE (entry.isTyping()) << c.typed;
        EXPECT_EQ (entry.getValue(), 123.0) << "a double click no longer resets the tempo";
        auto* field = entry.getTypingField();
        EXPECT_EQ (field->getText(), "123");
        EXPECT_EQ (field->getHighlightedText(), "123") << "the old value is selected, so typing replaces it";
        field->setText (c.typed, false);
        const auto key = c.commitWithReturn ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress (juce::KeyPress::escapeKey);
        field->keyPressed (key);
        drainMessages();
        EXPECT_FALSE (entry.isTyping()) << c.typed;
        EXPECT_NEAR (bar.processor.tempoBpm.load(), c.expected, 1e-9) << "typed \"" << c.typed << "\"";
    }

    // A fractional tempo reads with its tenth; a whole one without.
    EXPECT_EQ (TempoEntry::displayText (97.5), "97.5");
    EXPECT_EQ (TempoEntry::displayText (120.0), "120");
    EXPECT_EQ (TempoEntry::displayText (119.96), "120");
}

TEST (TopBarTempo, SnapshotsInBothThemes)
{
    ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        TopBar bar;
        bar.look->applyPalette();
        bar.setSync (false);
        auto& entry = bar.root->tempoEntry;
        const auto box = entry.getBounds();
        // A whole tempo, the widest fractional one, and the typing field open on it.
        for (const char* state : { "96", "297.5", "typing" })
        {
            if (juce::String (state) == "typing")
                entry.beginTyping();
            else
                entry.setValue (juce::String (state).getDoubleValue(), juce::dontSendNotification);
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto name = juce::String ("top-bar-tempo-") + (juce::String (state) == "96" ? "" : juce::String (state) + "-")
                                  + (mode == 1 ? "light" : "dark");
                const auto shot = renderSnapshot (bar.editor, scale, name);
                SCOPED_TRACE (name.toStdString() + " @" + juce::String (scale).toStdString());
                // Its own panel, the window in the gaps on either side, the number and the caption.
                const auto inside = shot.at ((float) box.getX() + 2.5f, (float) box.getBottom() - 5.0f);
                EXPECT_TRUE (closeTo (inside, entry.isTyping() ? colours::hoverFill : colours::panelBackground, 6)) << describe (inside);
                EXPECT_TRUE (closeTo (shot.at ((float) box.getX() - 1.5f, 34.0f), colours::windowBackground, 6));
                EXPECT_TRUE (closeTo (shot.at ((float) box.getRight() + 1.5f, 34.0f), colours::windowBackground, 6));
                EXPECT_GT (shot.countNear ({ box.getX(), box.getY() + 4, box.getWidth(), 22 }, colours::text, 60), (int) (12 * scale * scale))
                    << "the tempo reads";
                EXPECT_GT (shot.countNear ({ box.getX(), box.getBottom() - 15, box.getWidth(), 11 }, colours::controlText, 60),
                           (int) (4 * scale * scale))
                    << "the caption reads";
                // The digits stay inside the box's outline.
                for (const auto edge : { juce::Rectangle<int> (box.getX(), box.getY() + 4, 1, 22), juce::Rectangle<int> (box.getRight() - 1, box.getY() + 4, 1, 22) })
                    EXPECT_EQ (shot.countNear (edge, colours::text, 60), 0) << "text on the box's edge at x " << edge.getX();
            }
        }
    }
}

// WCAG's contrast ratio of two opaque colours.
double topBarContrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (float v) { return v <= 0.04045f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The strongest contrast any pixel of a button's box has with the window behind it: the core
// of the icon's stroke.
double strongestIconContrast (const Snapshot& shot, juce::Rectangle<int> box)
{
    double strongest = 1.0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            strongest = std::max (strongest, topBarContrastRatio (shot.at ((float) x + 0.25f, (float) y + 0.25f), colours::windowBackground));
    return strongest;
}

// An undo or redo with nothing to do must look it in both themes: the dark theme's disabled grey
// sat so close to the idle icon grey that both buttons always looked ready.
TEST (TopBarUndoRedo, ADisabledButtonReadsFadedAndAnEnabledOneClearInBothThemes)
{
    ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const juce::String suffix = mode == 1 ? "light" : "dark";
        TopBar bar;
        bar.look->applyPalette();
        auto& root = *bar.root;
        bar.processor.getProjectStateService().setStepActive (0, 4, true, true);
        ASSERT_TRUE (pumpUntil ([&] { return root.undoButton.isEnabled(); }, "undo enabled"));
        ASSERT_FALSE (root.redoButton.isEnabled());

        const auto check = [&] (const juce::String& name, juce::Button& enabled, juce::Button& disabled) {
            const auto shot = renderSnapshot (bar.editor, 2.0f, "top-bar-" + name + "-" + suffix);
            const double on = strongestIconContrast (shot, enabled.getBounds().reduced (8));
            const double off = strongestIconContrast (shot, disabled.getBounds().reduced (8));
            EXPECT_GE (on, 4.5) << suffix << " " << name << ": the enabled icon";
            EXPECT_LE (off, 2.2) << suffix << " " << name << ": the disabled icon";
        };
        check ("undo-enabled", root.undoButton, root.redoButton);
        click (root.undoButton);
        ASSERT_TRUE (pumpUntil ([&] { return root.redoButton.isEnabled() && ! root.undoButton.isEnabled(); }, "redo enabled"));
        check ("redo-enabled", root.redoButton, root.undoButton);
    }
}

// JUCE's save dialog opens inside the root view. Its background, its title and its "file:"
// label come from the palette, not from JUCE's own dark defaults (which left the light theme's
// dark text on a dark dialog). (A desktop with zenity or kdialog gets that program's dialog
// instead; the test runner hides both from JUCE, so the tests meet JUCE's dialog everywhere.)
TEST (SavePresetDialog, WearsTheThemeInBothThemesAndScales)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "JUCE found zenity or kdialog: the test runner's `which` (tests/hide-dialog-programs) "
           "is not first on PATH";
    ScopedDarkPaletteReset reset;
    for (const int mode : { 1, 0 })
    {
        theme::applyPalette (mode);
        TopBar bar;
        bar.look->applyPalette();
        bar.root->_savePresetAs();
        drainMessages();

        juce::FileChooserDialogBox* dialog = nullptr;
        for (auto* child : bar.root->getChildren())
            if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (child))
                dialog = d;
        ASSERT_NE (dialog, nullptr);
        const auto area = dialog->getBounds();
        juce::Label* fileLabel = nullptr;
        for (auto* content : dialog->getChildren())
            for (auto* inner : content->getChildren())
                for (auto* c : inner->getChildren())
                    if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == "file:")
                        fileLabel = l;
        ASSERT_NE (fileLabel, nullptr);
        const auto labelArea = bar.root->getLocalArea (fileLabel, fileLabel->getLocalBounds());

        const auto name = juce::String ("save-preset-dialog-") + (mode == 1 ? "light" : "dark");
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (bar.editor, scale, name);
            SCOPED_TRACE (name.toStdString() + " @" + juce::String (scale).toStdString());
            const auto background = shot.at ((float) area.getX() + 8.0f, (float) area.getY() + 3.0f);
            EXPECT_TRUE (closeTo (background, colours::widgetBackground, 4)) << describe (background);
            const juce::Rectangle<int> title (area.getX(), area.getY() + 4, area.getWidth(), 22);
            EXPECT_GT (shot.countNear (title, colours::text, 50), (int) (30 * scale * scale)) << "the title reads";
            EXPECT_GT (shot.countNear (labelArea, colours::text, 60), (int) (8 * scale * scale)) << "the file: label reads";
        }
        bar.root->savePresetChooser.reset();
        drainMessages();
    }
}
} // namespace

// A host that only hides the plug-in window when it is closed (the editor lives on) never brings
// the release of a drag held at that moment to the editor: the release goes to whatever is under
// the pointer. So the editor's going out of sight ends the drag: every gesture the drag began
// ends at once, exactly once, as a host hears it, and the rest of the drag writes nothing and
// ends nothing again. The control drags as before once the editor is shown again. The editor is
// hidden in each way a host or the window system hides it, in a real window on the virtual
// display.

#include "MessageLoop.h"
#include "WindowManagerStandIn.h"
#include "WindowedSupport.h"
#include "ui/GestureCounter.h"
#include "ui/HeldGrip.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/GVMachineAudioProcessorEditor.h"
#include "ui/theme/ShownOnScreen.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace grovik;
using namespace brindlex::test;
using HiddenEditor = GVMachineAudioProcessorEditor;

struct WindowedHiddenEditor : ::testing::Test
{
    GrovikAudioProcessor processor;
    GestureCounter gestures { processor };
    // The host's own window, for an editor embedded in it as a plug-in's is.
    juce::Component hostWindow;
    std::unique_ptr<HiddenEditor> editor;

    ~WindowedHiddenEditor() override { close(); }

    void open (bool embedded)
    {
        editor.reset (dynamic_cast<HiddenEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        if (embedded)
        {
            hostWindow.setBounds (20, 20, editor->getWidth() + 40, editor->getHeight() + 40);
            hostWindow.addToDesktop (0);
            hostWindow.setVisible (true);
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0, hostWindow.getWindowHandle());
        }
        else
        {
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
        }
        pumpUntil ([this] { return isShownOnScreen (*editor); }, "the editor shown");
        drainMessages ("the opened window's messages");
    }

    // Each case drags from the parameters' defaults.
    void resetParameters()
    {
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
            if (parameter->getValue() != parameter->getDefaultValue())
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    void close()
    {
        if (editor != nullptr)
        {
            drainMessages ("the window's messages");
            editor.reset();
        }
        hostWindow.removeFromDesktop();
    }

    RootViewV2& root() { return *editor->getRootView(); }
};

struct HidingWay
{
    const char* name;
    bool embedded;
    // Whether JUCE tells the components at once (else the editor finds out a moment later).
    bool toldAtOnce;
    std::function<void (WindowedHiddenEditor&)> hide, show;
};

struct HeldControl
{
    const char* name;
    std::function<HeldGrip (WindowedHiddenEditor&)> grip;
    int gesturesPerPress;
};

TEST_F (WindowedHiddenEditor, EveryHeldGestureEndsOnceWhenTheEditorIsHiddenAndTheControlDragsAgainWhenShown)
{
    ASSERT_TRUE (installHostXErrorHandler());
    const HidingWay ways[] = {
        { "the editor made invisible", false, true, [] (WindowedHiddenEditor& t) { t.editor->setVisible (false); },
          [] (WindowedHiddenEditor& t) { t.editor->setVisible (true); } },
        { "the editor's window minimised", false, false,
          [] (WindowedHiddenEditor& t) { minimiseAsAWindowManagerDoes (*t.editor->getPeer()); },
          [] (WindowedHiddenEditor& t) { restoreAsAWindowManagerDoes (*t.editor->getPeer()); } },
        { "the editor taken off the desktop", false, false,
          [] (WindowedHiddenEditor& t) { t.editor->removeFromDesktop(); },
          [] (WindowedHiddenEditor& t) { t.editor->addToDesktop (0); } },
        { "the host's window that holds the editor hidden", true, false,
          [] (WindowedHiddenEditor& t) { t.hostWindow.setVisible (false); },
          [] (WindowedHiddenEditor& t) { t.hostWindow.setVisible (true); } },
    };
    const HeldControl controls[] = {
        { "MASTER LOW", [] (WindowedHiddenEditor& t) { return knobGrip (t.root().padBank.masterStrip.lowKnob.slider); }, 1 },
        { "an EQ handle",
          [] (WindowedHiddenEditor& t) {
              t.root()._openEqEditor (2);
              auto& curve = t.root().eqEditor->curve;
              return HeldGrip { &curve, curve.handlePosition (1) };
          },
          3 },
    };

    for (const auto& way : ways)
        for (const auto& control : controls)
        {
            SCOPED_TRACE (juce::String (control.name) + ", " + way.name);
            resetParameters();
            open (way.embedded);
            const auto grip = control.grip (*this);
            int begun = gestures.begins, written = gestures.writes;
            pressAndMoveHeld (grip);
            ASSERT_EQ (gestures.begins, begun + control.gesturesPerPress) << gestures.describe();
            ASSERT_GT (gestures.writes, written) << "the drag wrote";

            way.hide (*this);
            if (way.toldAtOnce)
            {
                EXPECT_TRUE (gestures.stillOpen().empty()) << "ended at once: " << gestures.describe();
            }
            pumpUntil ([this] { return gestures.stillOpen().empty(); }, "the held gestures ended");
            EXPECT_TRUE (gestures.balanced()) << gestures.describe();

            // The hand goes on moving and lets go: nothing more is written or ended.
            begun = gestures.begins;
            written = gestures.writes;
            moveHeldFurther (grip);
            releaseHeld (grip);
            EXPECT_EQ (gestures.writes, written) << "written after the editor was hidden";
            EXPECT_EQ (gestures.begins, begun);
            EXPECT_TRUE (gestures.balanced()) << "released: " << gestures.describe();

            way.show (*this);
            pumpUntil ([this] { return isShownOnScreen (*editor); }, "the editor shown again");
            pressAndMoveHeld (grip);
            releaseHeld (grip);
            EXPECT_EQ (gestures.begins, begun + control.gesturesPerPress) << "dragged again: " << gestures.describe();
            EXPECT_GT (gestures.writes, written) << "dragged again";
            EXPECT_TRUE (gestures.balanced()) << "dragged again: " << gestures.describe();

            close();
        }
}
} // namespace

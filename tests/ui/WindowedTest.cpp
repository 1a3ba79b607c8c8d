// Tests that need real windows (menus, mouse input through a peer). The test command runs them
// under a virtual X display; the ordinary discovery leaves them out.

#include "SnapshotHelper.h"
#include "WindowedSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/ParameterWidgets.h"
#include "ui/theme/SharedTheme.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// Appends the descendants of c depth first, a parent before its own children; c itself is left
// out.
void collect (juce::Component& c, std::vector<juce::Component*>& all)
{
    for (auto* child : c.getChildren())
    {
        all.push_back (child);
        collect (*child, all);
    }
}

TEST (WindowedPopupMenu, ItemSeparatorAndHeaderSizesInAShownMenu)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    auto look = theme::getSharedAppLookAndFeel();
    juce::Component anchor;
    anchor.setBounds (100, 100, 200, 40);
    anchor.addToDesktop (0);
    anchor.setVisible (true);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Selection actions");
    menu.addItem (1, "Copy");
    menu.addSeparator();
    menu.addItem (2, "Paste locks");
    // A dismissed menu answers 0, so -1 can stand for no answer yet.
    int chosen = -1;
    theme::showMenuAsync (menu, juce::PopupMenu::Options().withTargetComponent (&anchor), [&] (int r) { chosen = r; });
    // The window and its items are laid out as the menu opens. (Without a window manager the
    // process never counts as focused, so the menu closes itself on its next timer tick.)
    std::vector<juce::Component*> all;
    // The open menu is a desktop window of its own, so it is found among the desktop's components
    // and not under the anchor.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &anchor)
            collect (*c, all);

    std::vector<int> heights;
    int headerWidth = -1;
    // Keeps direct children of a desktop window that have a size and are at least 50 px wide.
    // Deeper components drop out because their parent is not itself on the desktop.
    for (auto* c : all)
        if (c->getParentComponent() != nullptr && c->getParentComponent()->isOnDesktop() && c->getHeight() > 0 && c->getWidth() > 0
            && c->getWidth() >= 50)
        {
            heights.push_back (c->getHeight());
            if (heights.size() == 1)
                headerWidth = c->getWidth();
        }
    juce::PopupMenu::dismissAllActiveMenus();
    // The callback holds a reference to chosen, so the answer must arrive before the test returns.
    brindlex::test::pumpUntil ([&chosen] { return chosen != -1; }, "the dismissed menu's answer");
    anchor.removeFromDesktop();

    // The heights come in the order the entries were added: header, item, separator, item.
    EXPECT_EQ (heights, (std::vector<int> { 24, 26, 9, 26 }));
    EXPECT_GT (headerWidth, 0);
    EXPECT_EQ (chosen, 0);
}

TEST (WindowedParameterSlider, DoubleClickOnTheCaptionOrTheKnobResets)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    GrovikAudioProcessor processor;
    juce::RangedAudioParameter& volume = *processor.getParameters().masterVolume;
    ParameterSliderView view (processor, volume, "VOLUME");
    view.setBounds (50, 50, 120, 90);
    view.addToDesktop (0);
    view.setVisible (true);
    brindlex::test::drainMessages ("the window's first messages");
    // The peer exists only once the view is on the desktop.
    auto* peer = view.getPeer();
    ASSERT_NE (peer, nullptr);

    auto doubleClickAt = [&] (juce::Point<float> p) {
        const auto now = juce::Time::getMillisecondCounter();
        const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        for (int i = 0; i < 2; ++i)
        {
            // Explicit event times make the double click independent of how fast the test runs:
            // presses at 0 and 60 ms, releases at 20 and 80 ms after now.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, down, 1.0f, 0.0f, (juce::int64) now + i * 60);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, (juce::int64) now + i * 60 + 20);
        }
        brindlex::test::drainMessages ("the double click's messages");
    };

    for (const auto where : { juce::Point<float> (60.0f, 6.0f), juce::Point<float> (60.0f, 40.0f), juce::Point<float> (60.0f, 80.0f) })
    {
        // Moved off the default before each double click; otherwise the second and third places
        // would pass on the reset made by the first.
        volume.setValueNotifyingHost (0.1f);
        doubleClickAt (where);
        EXPECT_FLOAT_EQ (volume.getValue(), volume.getDefaultValue()) << "at " << where.toString();
    }
    view.removeFromDesktop();
}
} // namespace

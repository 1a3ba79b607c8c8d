// The step editor's menus open over their tabs, in both themes: the menu is shown on a stage that
// holds the editor (as the stage's child, above the editor, so an offscreen snapshot holds both)
// at the point a right click would open it.
// Placing a menu needs the displays, so these run under the virtual display.

#include "../SnapshotHelper.h"
#include "../StepEditorRig.h"

#include "model/ProjectTree.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/Palette.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/SharedTheme.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

struct WindowedMenuSnapshots : ::testing::Test, StepEditorRig
{
    ScopedDarkPaletteReset paletteReset;

    // Held as the editor window holds it: menus are drawn with it while they are open.
    std::shared_ptr<theme::AppLookAndFeel> look = theme::getSharedAppLookAndFeel();

    juce::Component stage;

    void SetUp() override
    {
        installHostXErrorHandler();
        editor->setLookAndFeel (look.get());
        stage.setBounds (editor->getBounds());
        stage.addAndMakeVisible (*editor);
    }

    ~WindowedMenuSnapshots() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([this] { return menuOnStage() == nullptr; }, "the menu gone");
        stage.removeChildComponent (editor.get());
        editor->setLookAndFeel (nullptr);
    }

    // The menu's window: the stage's child above the editor, or null.
    juce::Component* menuOnStage()
    {
        return stage.getNumChildComponents() > 1 ? stage.getChildComponent (stage.getNumChildComponents() - 1)
                                                 : nullptr;
    }

    // The menu open at `at` (editor coordinates) inside the editor, in both themes and at 1x and 2x.
    // Returns the menu's area in the last snapshot.
    juce::Rectangle<int> snapshotMenu (MenuModel model, juce::Point<int> at, const juce::String& name)
    {
        juce::Rectangle<int> area;
        for (int mode : { 0, 1 })
        {
            theme::applyPalette (mode);
            editor->sendLookAndFeelChange();
            theme::showMenuAsync (model.menu,
                                  juce::PopupMenu::Options().withParentComponent (&stage).withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                  [] (int) {});
            pumpUntil ([this] { return menuOnStage() != nullptr && menuOnStage()->isVisible(); }, "the menu shown");
            drainMessages ("the menu's layout");
            auto* window = menuOnStage();
            EXPECT_TRUE (window != nullptr && window->isVisible());
            area = window != nullptr ? window->getBounds() : juce::Rectangle<int>();
            for (float scale : { 1.0f, 2.0f })
            {
                const auto shot = renderSnapshot (stage, scale, name + (mode == 1 ? "-light" : "-dark"));
                // The menu stands over the tab: its background shows where the rows were.
                const auto inside = area.reduced (6).withHeight (8);
                EXPECT_GT (shot.countNear (inside, colours::widgetBackground, 24) + shot.countNear (inside, colours::panelBackground, 24), 0)
                    << shot.file.getFullPathName();
            }
            juce::PopupMenu::dismissAllActiveMenus();
            pumpUntil ([this] { return menuOnStage() == nullptr; }, "the menu gone");
        }
        return area;
    }
};

TEST_F (WindowedMenuSnapshots, SelectionMenuOverTheStepTab)
{
    for (int s : { 0, 3, 4, 8, 12, 18, 22 })
        service.setStepActive (0, s, true, true);
    for (int s : { 4, 12, 20 })
        service.setStepActive (2, s, true, true);
    service.setTrackSelected (0, true);
    service.setTrackSelected (2, true);
    service.setHeld (keys::heldTracks, 2, 12, true);
    editor->overview.setSelectedStepRange (0, 16);
    service.copySteps ({ 0 }, 0, 16);
    service.setTrackSelected (0, true);
    service.setTrackSelected (2, true);
    editor->overview.setSelectedStepRange (0, 16);

    const auto area = snapshotMenu (editor->_buildSelectionMenu(), stepCentre (1, 6), "menu-selection");
    EXPECT_GT (area.getHeight(), 150);
}

// The tab menus open where a right-click in their lanes opens them: over the lanes.
TEST_F (WindowedMenuSnapshots, LockMenuOverTheLockTab)
{
    for (int s : { 0, 4, 8, 12 })
        service.setStepActive (0, s, true, true);
    const auto lanes = service.getLockSlots()[0];
    std::vector<LockEdit> edits;
    for (int s : { 0, 4, 8, 12 })
        edits.push_back ({ 0, lanes[0], s, (std::uint8_t) (40 + 10 * s) });
    service.applyLockEdits (service.getSelectedBeatSlot(), edits, "Lock", true);
    editor->selectTab (2);
    editor->timerCallback();
    editor->setRegionMode (true);
    editor->lockLanes.selectedLanes = { lanes[0], lanes[1] };
    editor->overview.setSelectedStepRange (0, 16);
    service.copyLocks (0, { lanes[0] }, 0, 8);

    auto model = editor->_buildLocksMenu();
    ASSERT_TRUE (model.has_value());
    const auto at = editor->getLocalPoint (&editor->lockLanes, editor->lockLanes.cellBounds (lanes[0], 5).getCentre().toInt());
    const auto area = snapshotMenu (std::move (*model), at, "menu-lock");
    EXPECT_GT (area.getHeight(), 100);
}

TEST_F (WindowedMenuSnapshots, ParamMenuOverTheParamTab)
{
    for (int s : { 0, 3, 4, 8, 12 })
        service.setStepActive (2, s, true, true);
    processor->setSelectedInstrumentTrack (2);
    editor->selectTab (1);
    editor->timerCallback();
    editor->setRegionMode (true);
    editor->paramLanes.laneSelected = { true, false, false };
    editor->overview.setSelectedStepRange (4, 5); // one step with a note: "Set all" too

    auto model = editor->_buildParamSelectionMenu();
    ASSERT_TRUE (model.has_value());
    const auto at = editor->getLocalPoint (&editor->paramLanes, editor->paramLanes.cellBounds (0, 4).getCentre().toInt());
    const auto area = snapshotMenu (std::move (*model), at, "menu-param");
    EXPECT_GT (area.getHeight(), 150);
}

TEST_F (WindowedMenuSnapshots, FxMenuOverTheFxTab)
{
    std::vector<FxStepEdit> paint;
    for (int s : { 0, 1, 2, 3, 8 })
        paint.push_back ({ s, 2 });
    service.setFxLaneSteps (service.getSelectedBeatSlot(), 1, paint, "Paint FX");
    editor->selectTab (3);
    editor->timerCallback();
    editor->setRegionMode (true);
    editor->fxLane.rowSelected = { false, true, true, false };
    service.setHeld ("HeldFXRows", 2, 4, true);
    editor->overview.setSelectedStepRange (0, 16);
    service.copyFxRows ({ 1, 2 }, 0, 16);

    auto model = editor->_buildFxRowsMenu();
    ASSERT_TRUE (model.has_value());
    const auto at = editor->getLocalPoint (&editor->fxLane, editor->fxLane.cellBounds (1, 6).getCentre().toInt());
    snapshotMenu (std::move (*model), at, "menu-fx");
}
} // namespace

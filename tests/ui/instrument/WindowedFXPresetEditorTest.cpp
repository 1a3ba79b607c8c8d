// Through a real window: a knob drag, delivered by the window's own event dispatch, is one undo
// step stored at the release, also when a pad note is learned while the button is held; and the
// effect-name menu is a real pop-up that takes the keyboard while it shows.

#include "InstrumentTestSupport.h"
#include "ui/WindowedSupport.h"

#include "ui/instrument/FXPresetEditorView.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/SharedTheme.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

TEST (WindowedFXPresetEditor, AKnobDragIsOneUndoStep)
{
    ASSERT_TRUE (installHostXErrorHandler());
    auto processor = std::make_unique<GrovikAudioProcessor>();
    auto& service = processor->getProjectStateService();
    auto editor = std::make_unique<FXPresetEditorView> (service);
    editor->setBounds (100, 100, 496, 300);
    editor->addToDesktop (0);
    editor->setVisible (true);
    drainMessages ("the window's first messages");
    editor->selectedRow = 1; // Pitch
    editor->refresh();
    ASSERT_EQ (editor->fxType, fxPitch);
    service.setFxPresetParam (fxPitch, 0, 2, 0.3f, true);
    service.getUndoManager().clearUndoHistory();
    const float before = service.getFxRack().presets[fxPitch][0][2];

    auto& mix = editor->knobs[2];
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto centre = editor->getLocalPoint (&mix.slider, mix.slider.getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods) {
        time += 30;
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
        drainMessages ("the mouse event's messages");
    };
    send (centre, {});
    send (centre, left);
    for (int step = 1; step <= 6; ++step)
    {
        send (centre + juce::Point<float> (0.0f, -8.0f * (float) step), left);
        if (step == 3)
            service.setPadNote (0, 60); // learned from MIDI input halfway
    }
    send (centre + juce::Point<float> (0.0f, -48.0f), {});
    juce::ModifierKeys::currentModifiers = {};

    const float after = service.getFxRack().presets[fxPitch][0][2];
    EXPECT_GT (after, before + 0.1f) << "the drag moved Mix up";
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions(), juce::StringArray ({ "Edit FX preset", "" }))
        << "one step for the whole drag, on top of the pad note's";
    service.getUndoManager().undo();
    EXPECT_FLOAT_EQ (service.getFxRack().presets[fxPitch][0][2], before);
    EXPECT_EQ (service.getPadNote (0), 60) << "the pad note keeps its own step";
    editor->removeFromDesktop();
}

// The effect-name menu opened by a press on the name in a window, driven with the keys a musician
// would use: Down walks the enabled effects (those other rows carry are passed over), Return picks.
struct WindowedFxEffectMenu : ::testing::Test
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    // Held as the editor window holds it: the menu is drawn with it while it is open.
    std::shared_ptr<theme::AppLookAndFeel> look = theme::getSharedAppLookAndFeel();
    juce::Component host;
    std::unique_ptr<FXPresetEditorView> editor = std::make_unique<FXPresetEditorView> (service);

    void SetUp() override
    {
        ASSERT_TRUE (installHostXErrorHandler());
        host.setBounds (100, 100, 496, 300);
        editor->setBounds (host.getLocalBounds());
        host.addAndMakeVisible (*editor);
        host.addToDesktop (0);
        host.setVisible (true);
        drainMessages ("the window's first messages");
        // Without a window manager nobody gives the window the input focus, and a menu of a
        // process that is not in front closes itself at once.
        host.getPeer()->grabFocus();
        pumpUntil ([] { return juce::Process::isForegroundProcess(); }, "the window's input focus");
        ASSERT_TRUE (juce::Process::isForegroundProcess());
        editor->selectedRow = 1; // Pitch; rows 1 and 4 carry Repeat and Tape stop
        editor->refresh();
        ASSERT_EQ (editor->fxType, fxPitch);
        service.getUndoManager().clearUndoHistory();
    }

    ~WindowedFxEffectMenu() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return ! menuIsOpen(); }, "the menu closed");
        drainMessages ("the closed menu's answer");
        host.removeFromDesktop();
    }

    // A shown pop-up menu is the modal component in front.
    static bool menuIsOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

    void pressOnTheName()
    {
        auto* peer = host.getPeer();
        const auto at = host.getLocalPoint (editor.get(), editor->getEffectNameBounds().getCentre()).toFloat();
        const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, down, 1.0f, 0.0f, time + 20);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 80);
        juce::ModifierKeys::currentModifiers = {};
        drainMessages ("the press's messages");
    }

    void keys (std::initializer_list<int> codes)
    {
        for (const int code : codes)
        {
            host.getPeer()->handleKeyPress (juce::KeyPress (code));
            drainMessages ("the key's messages");
        }
        // A pick posts the menu's answer through the modal manager.
        drainMessages ("the menu's answer");
    }
};

TEST_F (WindowedFxEffectMenu, PickingAnotherEffectChangesTheRowAsOneUndoStep)
{
    pressOnTheName();
    ASSERT_TRUE (menuIsOpen()) << "the press opens the menu";
    keys ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    EXPECT_FALSE (menuIsOpen());

    EXPECT_EQ (service.getFxRack().rowFx[1], fxVolume) << "Pitch, then Volume";
    EXPECT_EQ (editor->fxType, fxVolume) << "the editor shows the new effect";
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions(), juce::StringArray ("Change FX row effect"));
    service.getUndoManager().undo();
    EXPECT_EQ (service.getFxRack().rowFx[1], fxPitch);
    EXPECT_EQ (editor->fxType, fxPitch);
}

TEST_F (WindowedFxEffectMenu, EscapeOrAPickAfterTheEditorIsGoneChangesNothing)
{
    const auto before = service.getFxRack().rowFx;
    pressOnTheName();
    ASSERT_TRUE (menuIsOpen());
    keys ({ juce::KeyPress::escapeKey });
    EXPECT_FALSE (menuIsOpen());

    pressOnTheName();
    ASSERT_TRUE (menuIsOpen());
    editor.reset();
    keys ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    EXPECT_EQ (service.getFxRack().rowFx, before);
    EXPECT_FALSE (service.getUndoManager().canUndo());
}
} // namespace

// A knob drag through a real window: the editor tells a drag from single changes by the mouse
// button the window's pointer holds, so only the window's own event dispatch shows that a whole
// drag is one undo step.

#include "InstrumentTestSupport.h"
#include "ui/WindowedSupport.h"

#include "ui/instrument/FXPresetEditorView.h"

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
    pump (50);
    editor->selectedRow = 1; // Pitch
    editor->refresh();
    ASSERT_EQ (editor->fxType, fxPitch);
    service.setFxPresetParam (fxPitch, 0, 2, 0.3f, true);
    service.undoManager->clearUndoHistory();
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
        pump (5);
    };
    send (centre, {});
    send (centre, left);
    for (int step = 1; step <= 6; ++step)
        send (centre + juce::Point<float> (0.0f, -8.0f * (float) step), left);
    send (centre + juce::Point<float> (0.0f, -48.0f), {});
    juce::ModifierKeys::currentModifiers = {};

    const float after = service.getFxRack().presets[fxPitch][0][2];
    EXPECT_GT (after, before + 0.1f) << "the drag moved Mix up";
    EXPECT_EQ (service.undoManager->getUndoDescriptions(), juce::StringArray ("Edit FX preset")) << "one step for the whole drag";
    service.undoManager->undo();
    EXPECT_FLOAT_EQ (service.getFxRack().presets[fxPitch][0][2], before);
    editor->removeFromDesktop();
}
} // namespace

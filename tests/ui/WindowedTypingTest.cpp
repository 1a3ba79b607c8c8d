// Typing a name in a real window: what is typed into a pad's name field or the save-preset
// dialog goes there, never to the editor's shortcuts (G runs Generate, Space starts playback),
// also when the window hands the keyboard back to the root view as a popup menu closes. Runs
// under the virtual display with the other windowed tests.

#include "WindowedSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "model/ProjectStateService.h"
#include "ui/common/TextFieldFocus.h"
#include "ui/shell/RootViewV2.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::drainMessages;
using brindlex::test::pumpUntil;

// The root view inside a window's content component, as the editor window holds it, with SYNC
// off so that Space would start the own transport.
struct TypingWindow
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    juce::Component window;
    std::unique_ptr<RootViewV2> root;

    TypingWindow()
    {
        service.setSyncEnabled (false);
        root = std::make_unique<RootViewV2> (*processor, service, processor->getUserSettings());
        window.setBounds (0, 0, 1074, 563);
        root->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*root);
        window.addToDesktop (0);
        window.setVisible (true);
        root->grabKeyboardFocus();
        pumpUntil ([this] { return root->hasKeyboardFocus (false); }, "the root view to have the keyboard");
    }

    ~TypingWindow()
    {
        window.removeFromDesktop();
        root.reset();
    }

    // Key presses as the window receives them from the display.
    void type (const juce::String& text)
    {
        for (const auto c : text)
        {
            window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
            drainMessages ("what the key posted");
        }
    }
    void pressReturn()
    {
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        drainMessages ("what Return posted");
    }

    // Neither Generate nor playback started.
    void expectNoShortcutRan()
    {
        drainMessages ("a click a shortcut posted");
        EXPECT_FALSE (processor->isGenerationRunning());
        EXPECT_FALSE (service.isEventGenerationRunning());
        EXPECT_FALSE (processor->transportPlaying.load());
        const auto* beat = service.getBeatSlot (service.getSelectedBeatSlot());
        ASSERT_NE (beat, nullptr);
        EXPECT_FALSE (beat->hasAnyNote()) << "Generate filled the selected pad";
    }
};

TEST (WindowedTyping, APadNameTypedRightAfterTheMenuGoesIntoItsField)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    TypingWindow w;
    auto& peer = *w.window.getPeer();

    // The pad menu opens: the window's keyboard goes to the menu, and the root view is what the
    // window gives it back to.
    peer.handleFocusLoss();
    // "Name..." opens the pad's name field, which takes the focus...
    juce::String named;
    auto& pad = w.root->padBank.getPad (3);
    pad.beginRename ([&named] (const juce::String& text) { named = text; });
    auto* field = textfield::findTextField (pad);
    ASSERT_NE (field, nullptr);
    // ...and the menu closes: the window gets the keyboard back and hands it to the root view,
    // while the field goes on showing its caret.
    peer.handleFocusGain();
    ASSERT_TRUE (w.root->hasKeyboardFocus (false));

    w.type ("gig 1");
    EXPECT_EQ (field->getText(), "gig 1");
    w.pressReturn();
    pumpUntil ([&] { return named.isNotEmpty(); }, "the typed name to be stored");
    EXPECT_EQ (named, "gig 1");
    w.expectNoShortcutRan();
}

TEST (WindowedTyping, APresetNameTypedIntoTheSaveDialogGoesIntoIt)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    TypingWindow w;
    auto& presets = w.service.getPresetService();
    const auto saved = presets.getUserPresetFile ("big beat");
    saved.deleteFile();

    w.root->presetAddButton.triggerClick();
    juce::FileChooserDialogBox* dialog = nullptr;
    pumpUntil ([&] {
        for (auto* child : w.root->getChildren())
            if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (child))
                dialog = d;
        return dialog != nullptr;
    }, "the save dialog");
    ASSERT_NE (dialog, nullptr);

    w.type ("big beat");
    w.expectNoShortcutRan();
    w.pressReturn();
    pumpUntil ([&] { return saved.existsAsFile(); }, "the preset named in the dialog to be saved");
    EXPECT_EQ (presets.presetNameValue.toString(), "big beat");
    w.expectNoShortcutRan();
    saved.deleteFile();
}
} // namespace

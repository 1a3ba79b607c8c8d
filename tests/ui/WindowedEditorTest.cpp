// The built bundle's editor in real windows, as a host opens it: again and again while the audio
// thread plays, at several window sizes. Runs under the virtual X display with the other
// Windowed tests.

#include "WindowedSupport.h"
#include "engine/Vst3HostSupport.h"

#include "model/UserSettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace brindlex::test;

// JUCE's host window answers each resize of the plug-in's own X window with a message that
// refers to its embedding component; a host that deletes the window while such a message waits
// crashes in that message (the host's code, not the plug-in's). The plug-in resizes its window
// when the host does, so the messages are let through before the window goes.
void closeHostWindow (std::unique_ptr<juce::AudioProcessorEditor>& window)
{
    window->setVisible (false);
    pump (50);
    window->removeFromDesktop();
    pump (50);
    window.reset();
}

TEST (WindowedVst3Editor, OpensAndClosesRepeatedlyWhilePlayingAtSeveralSizes)
{
    ASSERT_TRUE (installHostXErrorHandler());
    ASSERT_TRUE (installFactorySamples());
    auto hosted = loadPlugin (48000.0, 256);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    ASSERT_TRUE (plugin.hasEditor());
    plugin.prepareToPlay (48000.0, 256);

    // The host's audio thread plays all along.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        while (! stop.load())
        {
            juce::MidiBuffer midi;
            plugin.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const std::pair<int, int> sizes[] = { { 1074, 563 }, { 1611, 845 }, { 2148, 1126 }, { 1074, 563 }, { 1200, 629 } };
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const int blocksBefore = blocks.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        drainMessages ("the opened window's messages");
        editor->setSize (w, h);
        pump (100); // the display server's answers to the resize, which closeHostWindow lets through
        // Blocks played while this editor is open, however small a share of the machine the
        // audio thread gets.
        pumpUntil ([&] { return blocks.load() > blocksBefore + 10; }, "the host's audio thread playing with the editor open");
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        closeHostWindow (editor);
        drainMessages ("the closed window's messages");
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_TRUE (finite.load());
    plugin.releaseResources();
}

// A host drags its own window frame: the plug-in says it can be resized and holds the window
// within the corner's limits (design size to three times it, fixed aspect ratio).
TEST (WindowedVst3Editor, TheHostResizesTheWindowWithinTheEditorsLimits)
{
    ASSERT_TRUE (installHostXErrorHandler());
    auto hosted = loadPlugin (44100.0, 256);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    std::unique_ptr<juce::AudioProcessorEditor> window (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window->setVisible (true);
    drainMessages ("the opened window's messages");

    const struct
    {
        int askedW, askedH, gotW, gotH;
    } cases[] = {
        { 2148, 1126, 2148, 1126 }, // twice the design size
        { 1611, 845, 1611, 845 },
        { 600, 315, 1074, 563 },    // dragged below the design size
        { 4000, 2097, 3222, 1689 }, // beyond three times
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedW) + " x " + juce::String (c.askedH));
        window->setSize (c.askedW, c.askedH);
        pumpUntil (
            [&] { return std::abs (window->getWidth() - c.gotW) <= 1 && std::abs (window->getHeight() - c.gotH) <= 1; },
            "the window held within the limits");
        EXPECT_NEAR (window->getWidth(), c.gotW, 1);
        EXPECT_NEAR (window->getHeight(), c.gotH, 1);
    }
    closeHostWindow (window);
    drainMessages ("the closed window's messages");
}

// A size remembered on a bigger screen than this one (the largest) opens fitted to the display,
// and the host then rounds it by a few pixels to suit its own window: JUCE's hosting asks the
// plug-in's size constraint and passes the size on, as when a host's frame resizes it. Closed,
// the stored size stays; resized by tens of pixels, the new size is stored. The host takes its
// window away before it closes the plug-in's view, which now and then collapses the plug-in's
// window first (1 x 1, 0 x 0; EditorWindow.AHostsRoundingOfTheFittedSizeKeepsTheStoredSize
// collapses it every time).
TEST (WindowedVst3Editor, AHostsRoundingOfAFittedSizeKeepsTheStoredSize)
{
    ASSERT_TRUE (installHostXErrorHandler());
    // The plug-in has a store of its own and writes the file when its editor closes.
    const auto stored = [] {
        grovik::UserSettingsStore store;
        return grovik::storedEditorSize (store).toString().toStdString();
    };
    {
        grovik::UserSettingsStore store;
        const juce::ScopedLock sl (store.lock);
        auto& file = store.getUserSettings();
        file.setValue (grovik::UserSettingsStore::editorWidthKey, 3222);
        file.setValue (grovik::UserSettingsStore::editorHeightKey, 1689);
        ASSERT_TRUE (file.saveIfNeeded());
    }
    auto hosted = loadPlugin (44100.0, 256);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    const auto open = [&] {
        std::unique_ptr<juce::AudioProcessorEditor> window (hosted.instance->createEditorIfNeeded());
        if (window != nullptr)
        {
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->setVisible (true);
            drainMessages ("the opened window's messages");
        }
        return window;
    };

    auto window = open();
    ASSERT_NE (window, nullptr);
    const auto fitted = window->getLocalBounds();
    ASSERT_LT (fitted.getHeight(), 1689) << "the virtual display is smaller than the largest size";
    window->setSize (fitted.getWidth() + 6, fitted.getHeight() + 3);
    const auto rounded = window->getLocalBounds();
    EXPECT_NE (rounded.toString(), fitted.toString());
    EXPECT_NEAR (rounded.getWidth(), fitted.getWidth(), 8);
    EXPECT_NEAR (rounded.getHeight(), fitted.getHeight(), 8);
    closeHostWindow (window);
    drainMessages ("the closed window's messages");
    EXPECT_EQ (stored(), "0 0 3222 1689") << "closed at " << rounded.toString();

    window = open();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getLocalBounds().toString(), fitted.toString()) << "fitted again";
    window->setSize (fitted.getWidth() - 100, fitted.getHeight() - 52);
    const auto resized = window->getLocalBounds();
    EXPECT_NEAR (resized.getWidth(), fitted.getWidth() - 100, 2);
    closeHostWindow (window);
    drainMessages ("the closed window's messages");
    EXPECT_EQ (stored(), resized.toString().toStdString());
}
} // namespace

// The Standalone app: JUCE's standalone window around the plug-in, as JUCE's own app makes it,
// except for the window's settings file (the audio device, the window's place and the plug-in's
// saved state). JUCE's app reads that file with its own XML parser, which spins for ever on a
// 31-byte file and overflows its stack on a deeply nested one; here it is read by the program's
// checked reader and written by its checked write, like every other file the program keeps. A
// file that does not read is moved aside and the app starts from its defaults.
//
// Built into the Standalone target only (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).

#include "model/RegularFiles.h"
#include "model/UserSettingsFile.h"
#include "ui/shell/GVMachineAudioProcessorEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// JUCE's standalone window, after the modules it is written against.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace grovik
{
namespace
{
// Where JUCE's own Standalone app keeps the file: ~/.config/Brindlex.settings.
juce::File standaloneSettingsFile (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    const auto file = options.getDefaultFile();
    return file.getFullPathName().startsWithChar ('/') ? file : juce::File();
}

// Puts the window, frame and all, inside the display it opens on. JUCE's window sizes itself to
// the editor and centres itself (or goes back where it was), even when a size remembered on a
// bigger screen makes it larger than this one: the editor then opens at the largest size that
// fits beside the window's frame, and the window keeps its centre, moved inside the display.
void placeOnItsDisplay (juce::StandaloneFilterWindow& window)
{
    auto* processor = window.getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<GVMachineAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds());
    if (editor == nullptr || display == nullptr)
        return;
    auto area = display->userArea;
    if (auto* peer = window.getPeer())
        if (const auto nativeFrame = peer->getFrameSizeIfPresent())
            area = nativeFrame->subtractedFrom (area);
    const auto centre = window.getBounds().getCentre();
    const int frameWidth = window.getWidth() - editor->getWidth(), frameHeight = window.getHeight() - editor->getHeight();
    editor->fitWithin (area.withSizeKeepingCentre (area.getWidth() - frameWidth, area.getHeight() - frameHeight));
    // The window has followed its editor's size.
    window.setTopLeftPosition (window.getBounds().withCentre (centre).constrainedWithin (area).getPosition());
}

// JUCE's standalone window, hidden the moment it is closed. Its close button saves the plug-in's
// state and asks the app to quit, and the app quits once its loop has run every message posted
// to it. On a machine that gives the message thread less than a playing editor's repaints take,
// the timers always post another first, and the app went on painting and playing for a minute
// after its close button. Hidden, the editor paints nothing and the loop soon gets there.
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        setVisible (false);
        juce::StandaloneFilterWindow::closeButtonPressed();
    }
};
} // namespace

class StandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The wrapper parses the audio setup it stored as XML of its own: that value is checked too.
        settings = std::make_unique<UserSettingsFile> (standaloneSettingsFile (getApplicationName()),
                                                       UserSettingsFile::Options { filecaps::standaloneSettings, { "audioSetup" } });
        window = std::make_unique<StandaloneWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
        placeOnItsDisplay (*window);
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window stores the plug-in's state and the audio device as it goes.
        window = nullptr;
        if (settings != nullptr && ! settings->saveIfNeeded())
            juce::Logger::writeToLog ("The Standalone's settings were not saved: " + settings->getFile().getFullPathName());
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Modal windows close asynchronously: ask again once they are gone.
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<UserSettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace grovik

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new grovik::StandaloneApp(); }

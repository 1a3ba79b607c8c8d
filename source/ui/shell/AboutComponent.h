#pragma once

#include "ui/common/GrovikComponent.h"
#include "ui/theme/FixedColourLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// The settings and about card: product name and version, the tooltip and theme switches, the
// manual, support and about pages, the exports folder, a restart of the sound engine and the
// build stamp.
class AboutComponent : public GrovikComponent, public juce::Component
{
public:
    static constexpr int cardWidth = 468;
    static constexpr int cardHeight = 322;

    static constexpr const char* manualAddress = "https://www.vemor.com/brindlex/manual";
    static constexpr const char* supportAddress = "https://www.vemor.com/contact";
    static constexpr const char* aboutAddress = "https://www.vemor.com/brindlex";

    AboutComponent (ProjectStateService&, GrovikAudioProcessor&, UserSettingsStore&);
    ~AboutComponent() override;

    // "YYYYMMDD.HHMM" from a compiler date ("Mmm dd yyyy", the day padded with a blank) and
    // time ("hh:mm:ss"). An unknown month counts as January.
    static juce::String formatBuildStamp (const juce::String& date, const juce::String& time);
    // The stamp of this build.
    static juce::String buildStamp();

    // Flips the project's tooltip flag (no undo step) and shows the new state on the row.
    void toggleTooltips();
    void openExportsFolder();

    void paint (juce::Graphics&) override;
    void resized() override;
    void layoutPanel();

    juce::Label title, buildLine;
    juce::TextButton tooltipsButton, themeButton, manualButton, supportButton, aboutButton, exportsButton;
    // Starts the sound engine afresh (stuck or silent playback); the project stays as it is.
    juce::TextButton restartButton;

    // How a web page and a folder are opened: the default browser and the system's file browser.
    // Replaceable, so a test opens nothing.
    std::function<void (const juce::URL&)> openWebPage;
    std::function<void (const juce::File&)> openFolder;

private:
    void showTooltipState();
    void showThemeState();

    CustomLookAndFeel3 feel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
} // namespace grovik

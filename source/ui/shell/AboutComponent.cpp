/*
 * Builds a card of buttons that act on the processor, the project service and the settings store,
 * between a title and a build line. The constructor wires every button from one table, then writes
 * the captions, two of which also show the state of their switch. Web pages and the exports folder
 * are opened through replaceable functions, which the actions look up at the moment of the click.
 * Setting the size comes last and leads through resized to the layout.
 */
#include "ui/shell/AboutComponent.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/ProgramFolders.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "model/UserSettingsStore.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
// Rows repeat every 14 + 7 = 21 pixels, so the seventh spans y 226 to 240 and stays clear of the
// build line, which starts at 322 - 32 = 290 on a full-size card.
constexpr int firstRowY = 100;
constexpr int rowHeight = 14;
constexpr int rowGap = 7;
} // namespace

AboutComponent::AboutComponent (ProjectStateService& s, GrovikAudioProcessor& p, UserSettingsStore& u)
    : GrovikComponent (p, s, u)
{
    title.setText (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString, juce::dontSendNotification);
    title.setFont (makeRegularFont (21.0f));
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, theme::colours::text);
    addAndMakeVisible (title);

    buildLine.setText ("   Build: " + buildStamp(), juce::dontSendNotification);
    buildLine.setFont (makeRegularFont (13.5f));
    buildLine.setJustificationType (juce::Justification::centred);
    buildLine.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    addAndMakeVisible (buildLine);

    openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    openFolder = [] (const juce::File& folder) { folder.startAsProcess(); };

    // The table lives only during the constructor. Its button references point to members and each
    // action is copied into onClick, so nothing refers to it afterwards.
    const struct { juce::TextButton& button; const char* tooltipId; std::function<void()> action; } rows[] = {
        { tooltipsButton, "settings.tooltips", [this] { toggleTooltips(); } },
        { themeButton, "settings.theme", [this] { processor.setUiTheme (! isLightTheme (settingsStore)); } },
        { manualButton, "settings.manual", [this] { openWebPage (juce::URL (manualAddress)); } },
        { supportButton, "settings.support", [this] { openWebPage (juce::URL (supportAddress)); } },
        { aboutButton, "settings.about", [this] { openWebPage (juce::URL (aboutAddress)); } },
        { exportsButton, "settings.exports", [this] { openExportsFolder(); } },
        { restartButton, "settings.restart", [this] { processor.restartEngine(); } },
    };
    for (const auto& row : rows)
    {
        row.button.setTooltip (tooltipText (row.tooltipId));
        row.button.setLookAndFeel (&feel);
        row.button.onClick = row.action;
        addAndMakeVisible (row.button);
    }

    showTooltipState();
    // The theme caption is written only here, at construction; the tooltip caption is also
    // refreshed by toggleTooltips.
    showThemeState();
    manualButton.setButtonText ("Manual");
    supportButton.setButtonText ("Support");
    aboutButton.setButtonText ("About");
    exportsButton.setButtonText ("Open export folder");
    restartButton.setButtonText ("Restart sound engine");

    setSize (cardWidth, cardHeight);
}

AboutComponent::~AboutComponent()
{
    // feel is declared after the buttons and is destroyed before them, so each button must drop
    // its pointer to it first.
    for (auto* button : { &tooltipsButton, &themeButton, &manualButton, &supportButton, &aboutButton, &exportsButton, &restartButton })
        button->setLookAndFeel (nullptr);
}

juce::String AboutComponent::formatBuildStamp (const juce::String& date, const juce::String& time)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    int month = 1;
    for (int i = 0; i < 12; ++i)
        if (date.substring (0, 3) == months[i])
        {
            month = i + 1;
            break;
        }
    // The end index is exclusive, so this takes characters 4 and 5. A date starting "Feb  3"
    // yields " 3", trimmed to 3 and padded below to "03", which makes "0203" with the month; a
    // time of "14:05:09" adds "1405".
    const int day = date.substring (4, 6).trim().getIntValue();

    return date.substring (7, 11) + juce::String (month).paddedLeft ('0', 2) + juce::String (day).paddedLeft ('0', 2)
         + "." + time.substring (0, 2) + time.substring (3, 5);
}

juce::String AboutComponent::buildStamp()
{
    // Both macros are expanded when this source file is compiled, so a build that does not
    // recompile it keeps the earlier stamp.
    return formatBuildStamp (__DATE__, __TIME__);
}

void AboutComponent::showTooltipState()
{
    tooltipsButton.setButtonText (juce::String ("ToolTip: ") + (projectService.isTooltipEnabled() ? "On" : "Off"));
}

void AboutComponent::showThemeState()
{
    themeButton.setButtonText (juce::String ("Theme: ") + (isLightTheme (settingsStore) ? "Light" : "Dark"));
}

void AboutComponent::toggleTooltips()
{
    projectService.setTooltipEnabled (! projectService.isTooltipEnabled());
    showTooltipState();
}

void AboutComponent::openExportsFolder()
{
    const auto folder = getExportsFolder();
    // An empty File means that there is no exports folder to show.
    if (folder == juce::File())
        return;
    // Creates the folder so that it can be opened before anything was exported. The result is not
    // looked at, because the isDirectory test below also covers a failed creation.
    folder.createDirectory();
    if (folder.isDirectory() && openFolder)
        openFolder (folder);
}

void AboutComponent::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the one pixel outline on whole pixels: at width 468 its centre
    // runs from 0.5 to 467.5. The clamp keeps the size from going negative on an empty component.
    const juce::Rectangle<float> card (0.5f, 0.5f, std::max (0.0f, (float) getWidth() - 1.0f),
                                       std::max (0.0f, (float) getHeight() - 1.0f));
    g.setColour (theme::colours::panelBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (card, 10.0f, 1.0f);
}

void AboutComponent::resized()
{
    layoutPanel();
}

void AboutComponent::layoutPanel()
{
    const int W = getWidth(), H = getHeight();
    title.setBounds (0, 27, W, 22);
    int y = firstRowY;
    for (auto* button : { &tooltipsButton, &themeButton, &manualButton, &supportButton, &aboutButton, &exportsButton, &restartButton })
    {
        button->setBounds (0, y, W, rowHeight);
        y += rowHeight + rowGap;
    }
    buildLine.setBounds (0, H - 32, W, 16);
}
} // namespace grovik

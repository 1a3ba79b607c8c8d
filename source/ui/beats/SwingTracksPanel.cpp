/*
 * Shows the tracks as buttons, six to a row, below a header with the swing amount and three small
 * buttons. Clicks go straight to the project service and leave the buttons' on state alone;
 * refresh() reads that state back, so it has to run after a project change for the panel to show
 * it. Done and a plain Escape both end in onDone, which may be unset.
 */
#include "ui/beats/SwingTracksPanel.h"

#include "model/ProjectStateService.h"
#include "model/TrackVocabulary.h"
#include "ui/beats/PanelHeader.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/TooltipCatalogue.h"

#include <numeric>
#include <vector>

namespace grovik
{
namespace
{
std::vector<int> allTracks()
{
    std::vector<int> tracks (numTracks);
    std::iota (tracks.begin(), tracks.end(), 0);
    return tracks;
}
} // namespace

SwingTracksPanel::SwingTracksPanel (ProjectStateService& s) : projectService (s)
{
    setWantsKeyboardFocus (true);
    const auto names = makeTrackDisplayNames();
    for (int t = 0; t < numTracks; ++t)
    {
        auto& button = trackButtons[(size_t) t];
        button.setButtonText (names[(size_t) t]);
        // A click must not flip the button itself, or it could differ from the project's value
        // until the next refresh().
        button.setClickingTogglesState (false);
        button.setWantsKeyboardFocus (false);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setTooltip (tooltipText ("swing.track"));
        button.onClick = [this, t] { projectService.setTrackSwing ({ t }, ! projectService.isTrackSwingOn (t)); };
        addAndMakeVisible (button);
    }
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &allButton, "swing.all" }, { &noneButton, "swing.none" }, { &doneButton, "swing.done" }
    };
    for (const auto& [button, tip] : buttons)
    {
        button->setLookAndFeel (&buttonLook);
        theme::setGhostStyle (*button);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (false);
        button->setTooltip (tooltipText (tip));
        addAndMakeVisible (*button);
    }
    allButton.onClick = [this] { projectService.setTrackSwing (allTracks(), true); };
    noneButton.onClick = [this] { projectService.setTrackSwing (allTracks(), false); };
    doneButton.onClick = [this] {
        if (onDone)
            onDone();
    };
}

SwingTracksPanel::~SwingTracksPanel()
{
    // Detaches buttonLook first, so no button refers to it while the members are destroyed.
    for (auto* button : { &allButton, &noneButton, &doneButton })
        button->setLookAndFeel (nullptr);
}

void SwingTracksPanel::refresh()
{
    for (int t = 0; t < numTracks; ++t)
        trackButtons[(size_t) t].setToggleState (projectService.isTrackSwingOn (t), juce::dontSendNotification);
    // The amount is painted text rather than a component, so its header strip needs its own
    // repaint.
    repaint (12, 7, std::max (0, getWidth() - 24), 18);
}

juce::String SwingTracksPanel::amountText (double amount)
{
    // Maps 0..1 to 50..75%: an amount of 0.4 gives 60%.
    return juce::String (juce::roundToInt (amount * 25.0 + 50.0)) + "%";
}

void SwingTracksPanel::paint (juce::Graphics& g)
{
    theme::drawCard (g, getLocalBounds());
    PanelHeader::draw (g, "SWING", amountText (projectService.getSwingSettings().amount), 40, getWidth());
}

void SwingTracksPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    doneButton.setBounds (W - 52, 8, 40, 16);
    noneButton.setBounds (W - 98, 8, 40, 16);
    allButton.setBounds (W - 136, 8, 32, 16);
    // Takes out the margins and 4 px gaps before dividing. At 324 by 103, cells are 46 by 30 and
    // track 7 lands at x 62, y 65. A tiny panel makes these negative, hence the clamp in
    // setBounds.
    const int cw = (std::max (0, W - 24) - 20) / 6, ch = (std::max (0, H - 39) - 4) / 2;
    for (int t = 0; t < numTracks; ++t)
        trackButtons[(size_t) t].setBounds (12 + (cw + 4) * (t % 6), 31 + (ch + 4) * (t / 6), std::max (0, cw), std::max (0, ch));
}

bool SwingTracksPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown()
        || mods.isAltDown())
        return false;
    // Escape counts as handled even with no onDone set.
    if (onDone)
        onDone();
    return true;
}
} // namespace grovik

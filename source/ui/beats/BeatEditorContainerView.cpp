/*
 * Lays out and runs the beat editor panel: a grid area that four tabs share, a bar overview below
 * it and the buttons around them. Edits go to the project service, whose listener calls come back
 * here to reload rows and buttons, while a 33 ms timer reads the scheduler's position to mark the
 * playing step, follow the playing bar and keep the visible lanes up to date. Region mode ties the
 * parts together: setRegionMode spreads it to the overview, the rows, the lanes and the project's
 * track selection, and the selection menus work on what it has selected. The constructor and
 * destructor mirror each other, since listeners and the timer hold pointers to this object.
 */
#include "ui/beats/BeatEditorContainerView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"
#include "model/TrackVocabulary.h"
#include "ui/beats/FxTabMenu.h"
#include "ui/beats/LockTabMenu.h"
#include "ui/beats/ParamTabMenu.h"
#include "ui/beats/SelectionMenu.h"
#include "ui/common/AsyncPropertyChange.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
// The leading space parts these attributes from the quote that ends the path data before them.
// Adjacent literals join at compile time, so each icon stays one constant string, and the macro
// leaves the element open for the "/>" that follows.
#define STROKED R"( fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round" stroke-linejoin="round")"
// A vertical bar with an arrow pointing right.
constexpr const char* followIcon = R"(<path d="M5 5v14M9 12h10M15 8l4 4-4 4")" STROKED "/>";
// Two diagonal strokes.
constexpr const char* crossIcon = R"(<path d="M6 6l12 12M18 6L6 18")" STROKED "/>";
// A die showing five.
constexpr const char* dieIcon = R"(<rect x="4" y="4" width="16" height="16" rx="3")" STROKED
    R"(/><g fill="currentColor"><circle cx="8.5" cy="8.5" r="1.4"/><circle cx="15.5" cy="8.5" r="1.4"/>)"
    R"(<circle cx="12" cy="12" r="1.4"/><circle cx="8.5" cy="15.5" r="1.4"/><circle cx="15.5" cy="15.5" r="1.4"/></g>)";
// The dashed corners of a square.
constexpr const char* regionIcon = R"(<path d="M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4M11 4h2M11 20h2M4 11v2M20 11v2")" STROKED "/>";
// An arrow up out of a tray.
constexpr const char* exportIcon = R"(<path d="M12 15V4M7.5 8.5L12 4l4.5 4.5M5 14v4a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-4")" STROKED "/>";
#undef STROKED

// Vertical layout in pixels: the grid area ends at 44 + 226 = 270, which leaves 6 pixels before
// the overview starts at 276. The rows and the three lane views share this area, so a change here
// moves all of them.
constexpr int gridY = 44;
constexpr int gridHeight = 226;
constexpr int overviewY = 276;
} // namespace

// Builds every child once and shows those of the STEP tab; the other tabs' children are added
// hidden and selectTab swaps them. The order matters: rows must exist before setRegionMode runs,
// because it writes to each of them, and the timer starts last because its callback touches nearly
// everything made here.
BeatEditorContainerView::BeatEditorContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                  BeatEditorContainerViewDelegate* d)
    : GrovikComponent (p, s, u),
      followButton ("followPlayhead", followIcon),
      unmuteAllButton ("unmuteAll", crossIcon),
      randomiserButton ("randomiser", dieIcon),
      regionModeButton ("regionMode", regionIcon),
      exportButton ("export", exportIcon),
      overview (p, s, u, this),
      fxLane (s),
      lockLanes (p, s),
      paramLanes (p, s),
      previousTrackButton ("lockTrackPrevious", theme::icons::chevronLeft),
      nextTrackButton ("lockTrackNext", theme::icons::chevronRight),
      delegate (d)
{
    // Icon sizes and styles; following as the processor keeps it.
    unmuteAllButton.iconSize = 10.0f;
    previousTrackButton.iconSize = 14.0f;
    nextTrackButton.iconSize = 14.0f;
    followButton.setClickingTogglesState (true);
    followButton.setSoftOnStyle();
    followButton.setToggleState (processor.isFollowingPlayhead(), juce::dontSendNotification);
    // The button flips its own state before onClick runs, so the state read here is already the
    // new one.
    followButton.onClick = [this] { processor.setFollowPlayhead (followButton.getToggleState()); };
    followButton.setTooltip (tooltipText ("editor.follow"));
    addAndMakeVisible (followButton);

    // Tabs.
    const char* tabTexts[] = { "STEP", "PARAM", "LOCK", "FX" };
    const char* tabTips[] = { "editor.tab.step", "editor.tab.param", "editor.tab.lock", "editor.tab.fx" };
    for (int i = 0; i < 4; ++i)
    {
        auto& tab = tabButtons[(size_t) i];
        tab.setButtonText (tabTexts[i]);
        tab.setTooltip (tooltipText (tabTips[i]));
        // The index is captured by value: by the time a tab is clicked the loop variable is gone.
        tab.onClick = [this, i] { selectTab (i); };
        addAndMakeVisible (tab);
    }
    tabButtons[0].setToggleState (true, juce::dontSendNotification);

    randomiserButton.setShowsToggleState();
    randomiserButton.setSoftOnStyle();
    _refreshRandomiserButton();
    randomiserButton.onClick = [this] {
        if (delegate != nullptr)
            delegate->onDidTapRandomiser();
    };
    addAndMakeVisible (randomiserButton);
    unmuteAllButton.setTooltip (tooltipText ("editor.unmuteAll"));
    // Solo mode leaves the mutes alone. Otherwise every track is unmuted and the button hides
    // itself, as it has nothing left to do.
    unmuteAllButton.onClick = [this] {
        if (projectService.isInSoloMode())
            return;
        for (int t = 0; t < numTracks; ++t)
            projectService.setTrackMuted (t, false);
        unmuteAllButton.setVisible (false);
    };
    addAndMakeVisible (unmuteAllButton);

    // The rows, top (CABASA) to bottom (KICK), with the selected bar's notes.
    const int bar = projectService.getSelectedBar();
    // The second index of segments is the row, not the track: entry 0 belongs to the top row,
    // which shows track numTracks - 1. _reloadRows and _reloadRow rely on the same order.
    const auto segments = projectService.getBeatEventsBySegment (projectService.getSelectedBeatSlot(), segmentCount, false);
    for (int j = 0; j < numRows; ++j)
    {
        const std::vector<BeatEventV3> none;
        // A bar that is invalid or past the end of the segments gives an empty row instead of an
        // out-of-range read.
        const auto& notes = isValidBar (bar) && (size_t) bar < segments.size() ? segments[(size_t) bar][(size_t) j] : none;
        rows[(size_t) j] = std::make_unique<SingleTrackView> (numTracks - 1 - j, notes, processor, projectService, settingsStore, this);
        addAndMakeVisible (*rows[(size_t) j]);
        // The marquee handler listens to each step button itself, so a drag that starts on any
        // step reaches it. The destructor takes it off the same 16 buttons per row.
        for (int i = 0; i < 16; ++i)
            rows[(size_t) j]->getStepButton (i).addMouseListener (&marqueeHandler, false);
    }

    addAndMakeVisible (overview);
    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);
    projectService.addListener (this);
    // Starting from the selected bar means that the timer sees no bar change to follow until the
    // play head is in another bar.
    followedBar = projectService.getSelectedBar();

    regionModeButton.setClickingTogglesState (true);
    regionModeButton.setSoftOnStyle();
    regionModeButton.setTooltip (tooltipText ("editor.select"));
    regionModeButton.onClick = [this] { setRegionMode (regionModeButton.getToggleState()); };
    addAndMakeVisible (regionModeButton);
    exportButton.setTooltip (tooltipText ("editor.export"));
    exportButton.onClick = [this] {
        if (delegate != nullptr)
            delegate->onDidTapExport();
    };
    addAndMakeVisible (exportButton);
    // The marquee drawn over the rows and the selections in the lanes all depend on the overview's
    // step range, so a new range repaints them together.
    overview.onDidChangeStepRange = [this] {
        repaint();
        for (juce::Component* lane : std::initializer_list<juce::Component*> { &lockLanes, &paramLanes, &fxLane })
            lane->repaint();
    };
    // The overview knows nothing of tabs, so the menu for its range is chosen here, when it is
    // asked for.
    overview.onDidRequestStepRangeMenu = [this] {
        switch (getTab())
        {
            case 3: showFxRowsMenu(); break;
            case 2: showLocksMenu(); break;
            case 1: _showParamSelectionMenu(); break;
            default: _showSelectionMenu(); break;
        }
    };

    // A project may already have tracks selected when the editor opens; region mode then starts
    // switched on.
    setRegionMode (projectService.countSelectedTracks() > 0);
    _updateUnmuteAllButton();

    fxMuteButton.fillColour = theme::colours::danger;
    fxMuteButton.hasFillColour = true;
    fxMuteButton.setTooltip (tooltipText ("editor.fxMute"));
    // The click changes only the project. The button's lit state is set from the project again in
    // onDidChangeFx.
    fxMuteButton.onClick = [this] { projectService.setFxMuted (! projectService.isFxMuted()); };
    fxMuteButton.setToggleState (projectService.isFxMuted(), juce::dontSendNotification);
    addChildComponent (fxMuteButton);
    motionsButton.showsChevron = true;
    motionsButton.setTooltip (tooltipText ("editor.motions"));
    motionsButton.onClick = [this] {
        if (! isRegionMode() && ! lockLanes.rendered)
            lockLanes.showMotionsMenu();
    };
    addChildComponent (motionsButton);
    addChildComponent (fxLane);
    // The button keeps a bare pointer to selectorLook, which the destructor clears before the
    // members go.
    trackSelector.setLookAndFeel (&selectorLook);
    trackSelector.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    trackSelector.setTooltip (tooltipText ("editor.track"));
    trackSelector.setButtonText (makeTrackDisplayNames()[(size_t) _editedTrack()]);
    trackSelector.onClick = [this] { _showTrackMenu(); };
    addChildComponent (trackSelector);
    previousTrackButton.setTooltip (tooltipText ("editor.trackPrev"));
    previousTrackButton.onClick = [this] { _stepEditedTrack (-1); };
    nextTrackButton.setTooltip (tooltipText ("editor.trackNext"));
    nextTrackButton.onClick = [this] { _stepEditedTrack (1); };
    addChildComponent (previousTrackButton);
    addChildComponent (nextTrackButton);
    addChildComponent (lockLanes);
    addChildComponent (paramLanes);
    _wireLanes();

    // With true, events from nested children arrive as well, so the watch learns of a press
    // anywhere in the editor. The timer uses it to hold back bar changes during a press.
    addMouseListener (&pointerWatch, true);
    // About 30 ticks a second.
    startTimer (33);
}

// Undoes the constructor's registrations. The timer goes first so that no tick runs during the
// rest, and the project is taken out of track selection mode, which would otherwise outlast the
// editor that switched it on.
BeatEditorContainerView::~BeatEditorContainerView()
{
    stopTimer();
    removeMouseListener (&pointerWatch);
    projectService.setTrackSelectionMode (false);
    projectService.removeListener (this);
    projectService.removeTemporaryStateListener (this);
    projectService.removeSuperTemporaryStateListener (this);
    for (auto& row : rows)
        for (int i = 0; i < 16; ++i)
            row->getStepButton (i).removeMouseListener (&marqueeHandler);
    trackSelector.setLookAndFeel (nullptr);
}

//==============================================================================
int BeatEditorContainerView::getSelectedFxPreset (int row) const
{
    // An unknown row answers 0, the same as a row whose preset is 0, so callers can't tell the two
    // apart.
    return row >= 0 && row < 4 ? fxLane.rowPreset[(size_t) row] : 0;
}

void BeatEditorContainerView::setSelectedFxPreset (int row, int preset)
{
    if (row >= 0 && row < 4)
        fxLane.rowPreset[(size_t) row] = preset;
}

void BeatEditorContainerView::setSelectedFxRow (int row)
{
    if (row >= 0 && row < 4)
        fxLane.focusRow = row;
}

// Gives the three lane views the same callbacks, so that selecting rows, clearing them and
// dragging over steps act alike on the PARAM, LOCK and FX tabs. The views hold no step range of
// their own here: they write it to the overview and read it back from there.
void BeatEditorContainerView::_wireLanes()
{
    // Picking rows enters region mode if needed and drops any step range, so a range dragged
    // earlier doesn't carry over to the newly picked rows.
    const auto selectRows = [this] {
        if (! isRegionMode())
            setRegionMode (true);
        overview.clearSelectedStepRange();
    };
    const auto clearRows = [this] { setRegionMode (false); };
    // Turns two columns of the shown bar, in either order, into a half-open range of steps in the
    // whole beat. With 16 steps to a bar, a drag from column 5 back to 3 in bar 1 gives 16 + 3 =
    // 19 to 16 + 5 + 1 = 22.
    const auto dragRange = [this] (int a, int b) {
        const int bar = projectService.getSelectedBar() * stepsPerBar;
        overview.setSelectedStepRange (bar + std::min (a, b), bar + std::max (a, b) + 1);
    };
    const auto stepRange = [this] { return overview.getSelectedStepRange(); };

    fxLane.onDidSelectRows = selectRows;
    fxLane.onDidClearRowSelection = clearRows;
    fxLane.onDidDragStepRange = dragRange;
    fxLane.getStepRange = stepRange;
    fxLane.onDidRequestRowsMenu = [this] { showFxRowsMenu(); };
    fxLane.onDidFocusRowPreset = [this] (int row, int preset) {
        if (onDidSelectPreset)
            onDidSelectPreset (row, preset);
    };

    lockLanes.onDidSelectLanes = selectRows;
    lockLanes.onDidClearLaneSelection = clearRows;
    lockLanes.onDidDragStepRange = dragRange;
    lockLanes.getSelectedStepRange = stepRange;
    lockLanes.onDidRequestLockMenu = [this] { showLocksMenu(); };
    // A one-pixel target in screen coordinates, 4 pixels right of the editor and level with the
    // bottom of the MOTIONS button, so the menu opens beside the lanes and not over them.
    lockLanes.getMotionsMenuTarget = [this] {
        const auto screen = getScreenBounds();
        return juce::Rectangle<int> (screen.getRight() + 4, motionsButton.getScreenBounds().getBottom(), 1, 1);
    };

    paramLanes.onDidSelectRows = selectRows;
    paramLanes.onDidClearRowSelection = clearRows;
    paramLanes.onDidDragStepRange = dragRange;
    paramLanes.getStepRange = stepRange;
    paramLanes.onDidRequestRowsMenu = [this] { _showParamSelectionMenu(); };
}

// The processor owns this choice and the editor keeps no copy. A change is asked for through
// onDidSelectTrack and noticed by the next _pollLanes.
int BeatEditorContainerView::_editedTrack() const { return processor.getSelectedInstrumentTrack(); }

//==============================================================================
void BeatEditorContainerView::_reloadRows (int bar)
{
    // Fetched once for all rows, since the call returns every bar of the slot.
    const auto segments = projectService.getBeatEventsBySegment (projectService.getSelectedBeatSlot(), segmentCount, false);
    const std::vector<BeatEventV3> none;
    for (int j = 0; j < numRows; ++j)
    {
        // An unknown bar is still passed on to the rows, with no notes.
        const bool known = isValidBar (bar) && (size_t) bar < segments.size();
        rows[(size_t) j]->loadBar (bar, known ? segments[(size_t) bar][(size_t) j] : none);
    }
}

// Reloads one row after an edit to a single track and leaves the other rows as they are. A track
// out of range is ignored, as it would index outside rows.
void BeatEditorContainerView::_reloadRow (int track)
{
    if (! isValidTrack (track))
        return;
    const int bar = projectService.getSelectedBar();
    const auto segments = projectService.getBeatEventsBySegment (projectService.getSelectedBeatSlot(), segmentCount, false);
    // The reverse of the constructor's mapping: track 0 is the bottom row, numTracks - 1 the top
    // one.
    const int j = numTracks - 1 - track;
    const std::vector<BeatEventV3> none;
    const bool known = isValidBar (bar) && (size_t) bar < segments.size();
    rows[(size_t) j]->loadBar (bar, known ? segments[(size_t) bar][(size_t) j] : none);
}

// followedBar is left as it is on purpose of the timer's comparison: if bar 2 is playing and was
// followed, picking bar 0 stays in view until the play head enters another bar, and following
// takes over again there.
void BeatEditorContainerView::onDidSelectBar (int bar)
{
    _reloadRows (bar);
    repaint();
}

// Called from paint as well, so the state is set only when it differs; painting then doesn't ask
// for another repaint.
void BeatEditorContainerView::_refreshRandomiserButton()
{
    const bool on = projectService.getRandomiserCycle() > 0;
    if (randomiserButton.getToggleState() != on)
        randomiserButton.setToggleState (on, juce::dontSendNotification);
}

// The button belongs to the STEP tab. On the other tabs this returns early, and selectTab has
// already hidden it.
void BeatEditorContainerView::_updateUnmuteAllButton()
{
    if (isFxTab || isLockTab || isParamTab)
        return;
    unmuteAllButton.setVisible (! projectService.isInSoloMode() && ! projectService.getMutedTracks().empty());
}

//==============================================================================
void BeatEditorContainerView::selectTab (int tab)
{
    // Set before the early return, so the lit tab is also right when the tab in use is clicked
    // again.
    for (int i = 0; i < 4; ++i)
        tabButtons[(size_t) i].setToggleState (i == tab, juce::dontSendNotification);
    if (tab == getTab() || tab < 0 || tab > 3)
        return;
    // Must come before the tab flags change, because setRegionMode asks which tab is showing. It
    // also clears the step range and the row selections, so they don't reach the next tab.
    if (isRegionMode())
        setRegionMode (false);

    // Kept for the callback at the end, which reports only a move into or out of FX; PARAM to LOCK
    // stays silent.
    const bool wasFx = isFxTab;
    // At most one of the three flags is set, and none of them means STEP.
    isParamTab = tab == 1;
    isLockTab = tab == 2;
    isFxTab = tab == 3;

    const bool step = tab == 0;
    for (auto& row : rows)
        row->setVisible (step);
    fxLane.setVisible (isFxTab);
    fxMuteButton.setVisible (isFxTab);
    lockLanes.setVisible (isLockTab);
    motionsButton.setVisible (isLockTab);
    paramLanes.setVisible (isParamTab);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &trackSelector, &previousTrackButton, &nextTrackButton })
        c->setVisible (isParamTab || isLockTab);

    // Back on STEP, region mode follows the tracks still selected, and setRegionMode brings the
    // unmute button up to date on its way out.
    if (step)
        setRegionMode (projectService.countSelectedTracks() > 0);
    else
        unmuteAllButton.setVisible (false);

    repaint();
    if (wasFx != isFxTab && onDidChangeFxTab)
        onDidChangeFxTab (isFxTab);
}

void BeatEditorContainerView::_stepEditedTrack (int delta)
{
    // Wraps at both ends. Adding numTracks keeps the left side of % from going negative: from
    // track 0, a step of -1 gives numTracks - 1.
    if (onDidSelectTrack)
        onDidSelectTrack ((_editedTrack() + delta + numTracks) % numTracks);
}

// Lists the tracks with a tick on the edited one and the word "locks" beside those that hold at
// least one step lock in the selected slot.
MenuModel BeatEditorContainerView::_buildTrackMenu()
{
    MenuModel model;
    const int current = _editedTrack();
    const auto names = makeTrackDisplayNames();
    const auto locks = projectService.getStepLocks (projectService.getSelectedBeatSlot());
    for (int t = 0; t < numTracks; ++t)
    {
        // A stored lock of 0 means no lock. Both loops stop at the first one found.
        bool hasLocks = false;
        for (int param = 0; param < numLockParams && ! hasLocks; ++param)
            for (int step = 0; step < numSteps && ! hasLocks; ++step)
                hasLocks = getStepLock (locks, t, param, step) != 0;

        juce::PopupMenu::Item item (names[(size_t) t]);
        // Shifted by one because a popup menu reports 0 when it is dismissed; onResult takes the
        // one off again.
        item.itemID = t + 1;
        item.isTicked = t == current;
        if (hasLocks)
            item.shortcutKeyDescription = "locks";
        model.menu.addItem (std::move (item));
    }
    // The menu answers later, when the editor may be gone, hence the safe pointer. The selector is
    // switched off before the result is looked at, so a dismissed menu resets it too.
    model.onResult = [safe = juce::Component::SafePointer<BeatEditorContainerView> (this)] (int result) {
        if (safe == nullptr)
            return;
        safe->trackSelector.setToggleState (false, juce::dontSendNotification);
        if (result > 0 && safe->onDidSelectTrack)
            safe->onDidSelectTrack (result - 1);
    };
    return model;
}

void BeatEditorContainerView::_showTrackMenu()
{
    // Lit while the menu is open; the menu's onResult switches it off.
    trackSelector.setToggleState (true, juce::dontSendNotification);
    showMenuModel (_buildTrackMenu(),
                   juce::PopupMenu::Options().withTargetComponent (&trackSelector).withMinimumWidth (trackSelector.getWidth()));
}

//==============================================================================
void BeatEditorContainerView::resized()
{
    // Tops are worked out in double and cut to whole pixels one by one, so the rounding doesn't
    // add up down the grid. If there were ten rows, the tops would be 44, 66 and 89 with a height
    // of 22, leaving a gap of 0 or 1 pixel between rows.
    for (int i = 0; i < numRows; ++i)
        rows[(size_t) i]->setBounds (28, (int) (gridY + i * (double) gridHeight / numRows), 456, (int) (gridHeight / numRows));
    for (juce::Component* lane : std::initializer_list<juce::Component*> { &fxLane, &lockLanes, &paramLanes })
        lane->setBounds (28, gridY, 456, gridHeight);
    // Tabs are 42 wide at a pitch of 45, so the last one ends at 216 + 135 + 42 = 393, clear of
    // the MOTIONS button at 408.
    for (int i = 0; i < 4; ++i)
        tabButtons[(size_t) i].setBounds (216 + 45 * i, 12, 42, 20);
    regionModeButton.setBounds (48, 9, 26, 26);
    fxMuteButton.setBounds (regionModeButton.getRight() + 8, 12, 32, 20);
    motionsButton.setBounds (408, 12, 76, 20);
    unmuteAllButton.setBounds (117, 24, 16, 16);
    previousTrackButton.setBounds (28, 48, 20, 20);
    trackSelector.setBounds (48, 48, 82, 20);
    nextTrackButton.setBounds (trackSelector.getRight() + 2, 48, 20, 20);
    exportButton.setBounds (495, 7, 32, 32);
    randomiserButton.setBounds (495, 48, 32, 32);
    // Takes the rest of the height, less one pixel for the panel's outline.
    overview.setBounds (22, overviewY, 470, (int) (getHeight() - 1 - overviewY));
    followButton.setBounds (495, overviewY + 22, 32, 32);
    randomiserButton.setTooltip (tooltipText ("editor.mutate"));
}

void BeatEditorContainerView::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const float W = (float) getWidth(), H = (float) getHeight();
    // Inset by half a pixel so that the one-pixel outline falls on whole pixels and stays sharp.
    const auto panel = juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f);
    g.setColour (colours::panelBackground);
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (panel, 10.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> (1.0f, (float) overviewY + 6.0f, W - 2.0f, 1.0f));
    _refreshRandomiserButton();
}

// Draws the region marquee on the STEP tab. It runs after the children have painted, so the frame
// lies on top of the step buttons.
void BeatEditorContainerView::paintOverChildren (juce::Graphics& g)
{
    if (getTab() != 0 || ! isRegionMode())
        return;
    const auto [s, e] = overview.getSelectedStepRange();
    // Cuts the range to the shown bar and makes both ends columns, the last one inclusive. A range
    // of 10 to 20 gives columns 10 to 15 in bar 0 and 0 to 3 in bar 1; in bar 2 the last column
    // comes before the first and nothing is drawn.
    const int b = projectService.getSelectedBar() * 16;
    const int first = std::max (s, b) - b;
    const int last = std::min (b + 16, e) - b - 1;
    if (last < first)
        return;

    std::vector<juce::Rectangle<float>> boxes;
    const auto selected = projectService.getSelectedTracks();
    for (auto& row : rows)
    {
        if (std::find (selected.begin(), selected.end(), row->getTrack()) == selected.end())
            continue;
        // Button bounds are relative to their row, so they are converted to this component's
        // coordinates before they are joined.
        const auto a = getLocalArea (row.get(), row->getStepButton (first).getBounds());
        const auto z = getLocalArea (row.get(), row->getStepButton (last).getBounds());
        const auto u = a.getUnion (z).toFloat();
        boxes.push_back ({ u.getX() - 2.0f, u.getY() - 1.0f, u.getWidth() + 4.0f, u.getHeight() + 2.0f });
    }
    theme::drawSelectionMarquee (g, std::move (boxes), 4.0f);
}

//==============================================================================
bool BeatEditorContainerView::_isPointerDown() const
{
    // A release that never reached the editor (its window lost the mouse) does not keep
    // following paused.
    return pointerWatch.down && juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

// Carries out a bar change held back during the press at once, without waiting for the next tick.
// The flag has to be cleared first, or the callback would still see a pressed pointer and put it
// off again.
void BeatEditorContainerView::PointerWatch::mouseUp (const juce::MouseEvent&)
{
    down = false;
    if (owner.followPending)
        owner.timerCallback();
}

void BeatEditorContainerView::timerCallback()
{
    auto& scheduler = processor.getScheduler();
    // Pad and loop step come packed in one atomic word, so both belong to the same store. The low
    // byte is the pad plus one and the next byte the step plus one, which leaves 0 for "none":
    // 0x0503 is pad 2, loop step 4, and 0 gives -1 for both.
    const int word = (int) scheduler.positionWord.load (std::memory_order_relaxed);
    const int pad = (word & 0xff) - 1;
    const int loopStep = ((word >> 8) & 0xff) - 1;
    int step = loopStep;
    // Moves the step from the pad's loop to the whole beat. Loop step 4 of a pad that starts at
    // bar 2 becomes 4 + 32 = 36 with 16 steps to a bar.
    if (pad != -1 && loopStep != -1)
        step += projectService.getBeatStartBar (pad) * stepsPerBar;

    const bool playing = processor.transportPlaying.load (std::memory_order_relaxed);
    // Without a usable step the bar counts as unchanged, so nothing is followed.
    const int playBar = step >= 0 && step < numSteps ? step / stepsPerBar : followedBar;
    // The play head runs only over the pad that sounds: while a newly picked pad waits for the
    // bar to start, the editor shows it without a play head and the old pad's mark in the pad
    // bank tells what is heard.
    const bool shownPadPlays = pad == projectService.getSelectedBeatSlot();
    const int markedStep = shownPadPlays ? step : -1;
    overview.updatePlayhead (playing && shownPadPlays ? playBar : -1, scheduler.loopFraction.load (std::memory_order_relaxed));

    // Most ticks find the same step and skip the work. A pending follow forces another attempt
    // even when the step has not moved.
    if (step != lastPlayStep || markedStep != lastMarkedStep || followPending)
    {
        followPending = false;
        // followedBar moves on only when a bar is really followed. While following is off it goes
        // stale, so switching it on jumps to the playing bar at the next step.
        if (playBar != followedBar && processor.isFollowingPlayhead())
        {
            // Changing bars under a pressed pointer would make a drag end in a different bar from
            // the one it began in, so the change waits.
            if (_isPointerDown())
            {
                followPending = true;
            }
            else
            {
                // The rows are reloaded before the loop below compares step numbers, so the mark
                // is set on the buttons of the bar now shown.
                projectService.setSelectedBar (playBar);
                overview.repaint();
                followedBar = playBar;
                _reloadRows (playBar);
                overview.updateSelectedBar();
            }
        }
        for (auto& row : rows)
        {
            for (int i = 0; i < 16; ++i)
            {
                auto& button = row->getStepButton (i);
                const bool mark = button.step == markedStep;
                if (button.isPlayhead != mark)
                {
                    button.isPlayhead = mark;
                    button.repaint();
                }
            }
        }
    }
    // The block above sets marks without asking whether the transport runs, so this has to come
    // after it to clear them when stopped.
    if (! playing)
    {
        for (auto& row : rows)
        {
            for (int i = 0; i < 16; ++i)
            {
                auto& button = row->getStepButton (i);
                if (button.isPlayhead)
                {
                    button.isPlayhead = false;
                    button.repaint();
                }
            }
        }
    }
    lastPlayStep = step;
    lastMarkedStep = markedStep;

    if (getTab() != 0)
        _pollLanes (step, pad, playing);
}

// Keeps the visible lane view in step with the bar, slot, track and play head. The lanes are
// compared on each tick instead of being told of changes, and each part repaints only when
// something differs.
void BeatEditorContainerView::_pollLanes (int step, int pad, bool playing)
{
    const int bar = projectService.getSelectedBar();
    const int slot = projectService.getSelectedBeatSlot();
    const bool inView = playing && step >= 0 && step / stepsPerBar == bar && pad == slot;
    if (bar != laneBar)
    {
        laneBar = bar;
        repaint();
    }
    // Column within the bar, or -1 when the play head is elsewhere: step 36 shows as column 4
    // while bar 2 is in view.
    const int column = inView ? step % stepsPerBar : -1;

    if (isFxTab)
    {
        if (fxLane.shownSlot != slot || fxLane.shownBar != bar)
            fxLane.reload();
        if (fxLane.playingColumn != column)
        {
            fxLane.playingColumn = column;
            fxLane.repaint();
        }
        // The FX lane has no edited track, so the track selector's text below doesn't concern it.
        return;
    }
    if (isLockTab)
    {
        if (lockLanes.slot != slot || lockLanes.bar != bar || lockLanes.track != _editedTrack())
            lockLanes.refresh();
        // Read on every tick, so a parameter that moves while the lanes are open shows without any
        // notification.
        const auto values = processor.getParameters().trackLockValues (lockLanes.track);
        if (lockLanes.playheadStep != column || lockLanes.trackValues.values != values.values)
        {
            lockLanes.playheadStep = column;
            lockLanes.trackValues = values;
            lockLanes.repaint();
        }
    }
    if (isParamTab)
    {
        if (paramLanes.shownSlot != slot || paramLanes.shownBar != bar || paramLanes.track != _editedTrack())
            paramLanes.reload();
        if (paramLanes.playingColumn != column)
        {
            paramLanes.playingColumn = column;
            paramLanes.repaint();
        }
    }
    // Taken from the lane view after its refresh, so the name matches the lanes on screen, also
    // when the track was changed outside this editor.
    const juce::String name (makeTrackDisplayNames()[(size_t) (isParamTab ? paramLanes.track : lockLanes.track)]);
    if (trackSelector.getButtonText() != name)
        trackSelector.setButtonText (name);
}

//==============================================================================
void BeatEditorContainerView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    AsyncPropertyChange<BeatEditorContainerView>::dispatch (*this, tree, property);
}

void BeatEditorContainerView::_handlePropertyChange (const juce::Identifier&, const juce::Identifier& property)
{
    // Only a newly generated beat or another pad changes which notes the rows show. The randomiser
    // button is cheap to check, so it is refreshed for every property.
    if (property == juce::Identifier (keys::isBeatGenerated) || property == juce::Identifier (keys::selectedPad))
        _reloadRows (projectService.getSelectedBar());
    _refreshRandomiserButton();
}

// A restore can replace everything at once, so what is otherwise updated by single notifications
// is read again here: region mode, notes, randomiser, overview and FX mute.
void BeatEditorContainerView::onDidRestoreProjectState()
{
    setRegionMode (projectService.countSelectedTracks() > 0);
    _reloadRows (projectService.getSelectedBar());
    _refreshRandomiserButton();
    overview.refresh();
    fxMuteButton.setToggleState (projectService.isFxMuted(), juce::dontSendNotification);
}

void BeatEditorContainerView::onDidChangeBeat (int slot)
{
    // Other slots aren't on screen; their notes are read when they are selected.
    if (slot != projectService.getSelectedBeatSlot())
        return;
    _reloadRows (projectService.getSelectedBar());
    overview.refresh();
}

void BeatEditorContainerView::onDidChangeTrackEvents (int slot, int track)
{
    if (slot != projectService.getSelectedBeatSlot())
        return;
    _reloadRow (track);
    overview.refresh();
}

// The slot is ignored because the mute is read for the project as a whole.
void BeatEditorContainerView::onDidChangeFx (int)
{
    fxMuteButton.setToggleState (projectService.isFxMuted(), juce::dontSendNotification);
}

void BeatEditorContainerView::onDidChangeHeldLanes()
{
    for (auto& row : rows)
        row->refreshHold();
}

void BeatEditorContainerView::onDidChangeTrackStates()
{
    // Region mode follows the track selection on the STEP tab.
    const bool anySelected = projectService.countSelectedTracks() > 0;
    // busy is set while setRegionMode changes the track selection, so a notification sent from
    // inside it cannot start a second switch.
    if (getTab() == 0 && ! marqueeHandler.busy && anySelected != isRegionMode())
        setRegionMode (anySelected);
    _updateUnmuteAllButton();
    repaint();
}

//==============================================================================
void BeatEditorContainerView::setRegionMode (bool on)
{
    // Held until the parts below agree, so that onDidChangeTrackStates, called in between, doesn't
    // act on a half-made switch. An early return added here would have to clear it.
    marqueeHandler.busy = true;
    regionModeButton.setToggleState (on, juce::dontSendNotification);
    if (overview.regionMode != (on ? 1 : 0))
    {
        overview.regionMode = on ? 1 : 0;
        if (! on)
            overview.clearSelectedStepRange();
        overview.repaint();
    }
    // Track selection mode goes with the STEP tab. On the other tabs region mode selects lanes, so
    // it is switched off there, but the project's selection is left only when region mode itself
    // ends.
    if (getTab() == 0 && on)
    {
        projectService.setTrackSelectionMode (true);
    }
    else
    {
        projectService.setTrackSelectionMode (false);
        if (! on)
            projectService.exitTrackSelectionMode();
    }
    for (auto& row : rows)
        row->regionMode = on;
    fxLane.setRegionMode (on);
    lockLanes.setRegionMode (on);
    paramLanes.setRegionMode (on);
    // Entering region mode with nothing picked selects a default, so that there is something to
    // act on: all four FX rows, or the first PARAM lane.
    if (on && isFxTab && fxLane.getSelectedRows().empty())
        fxLane.rowSelected = { true, true, true, true };
    if (on && isParamTab && paramLanes.getSelectedRows().empty())
        paramLanes.laneSelected[0] = true;
    if (! on)
    {
        fxLane.rowSelected = {};
        paramLanes.laneSelected = {};
    }
    motionsButton.setEnabled (! on && ! lockLanes.rendered);
    marqueeHandler.busy = false;
    repaint();
    // Comes after busy is cleared.
    _updateUnmuteAllButton();
}

// Works out the new selection in row order, so that a shift range covers the rows as they appear.
// Outside region mode every flag starts false, so the first click begins a new selection.
void BeatEditorContainerView::onDidClickTrackName (int track, int modifierFlags)
{
    std::vector<bool> selected;
    int index = -1;
    for (int j = 0; j < numRows; ++j)
    {
        const int t = rows[(size_t) j]->getTrack();
        selected.push_back (isRegionMode() && projectService.isTrackSelected (t));
        if (t == track)
            index = j;
    }
    const juce::ModifierKeys mods (modifierFlags);
    // Shift wins when both keys are held.
    const int mode = mods.isShiftDown() ? 2 : mods.isCtrlDown() ? 1 : 0;
    const auto result = applyClickSelection ({ selected, nameClickAnchor }, index, mode);
    nameClickAnchor = result.anchor;

    // Taking the last name out of the selection ends region mode.
    if (std::none_of (result.flags.begin(), result.flags.end(), [] (bool f) { return f; }))
    {
        setRegionMode (false);
        return;
    }
    // Additions come before removals. Moving from one track to another then counts 1, 2, 1; the
    // other way round it would pass through 0, and onDidChangeTrackStates would end region mode
    // halfway.
    for (int j = 0; j < numRows; ++j)
        if (result.flags[(size_t) j] && ! projectService.isTrackSelected (rows[(size_t) j]->getTrack()))
            projectService.setTrackSelected (rows[(size_t) j]->getTrack(), true);
    for (int j = 0; j < numRows; ++j)
        if (! result.flags[(size_t) j] && projectService.isTrackSelected (rows[(size_t) j]->getTrack()))
            projectService.setTrackSelected (rows[(size_t) j]->getTrack(), false);
}

// A track outside the selection replaces it, while one inside keeps it, so the menu can act on
// several tracks.
void BeatEditorContainerView::onDidRequestTrackMenu (int track)
{
    if (! projectService.isTrackSelected (track))
        projectService.selectOnlyTrack (track);
    _presentMenu (_buildTrackNameMenu (track));
}

void BeatEditorContainerView::onDidRightClickStep (int track, int step)
{
    if (! isRegionMode() || ! projectService.isTrackSelected (track))
        return;
    // The end is exclusive: with a range of 19 to 22, step 21 opens the menu and step 22 doesn't.
    const auto [start, end] = overview.getSelectedStepRange();
    if (start <= step && step < end)
        _showSelectionMenu();
}

namespace
{
// Every opening randomises afresh; one opening repeats itself for each track.
std::uint32_t drawMenuSeed() { return (std::uint32_t) juce::Random::getSystemRandom().nextInt(); }
} // namespace

MenuModel BeatEditorContainerView::_buildSelectionMenu()
{
    // The context is shared so that the menu's items can keep it after this call returns. The step
    // range and seed are those of the moment of opening.
    auto context = std::make_shared<SelectionMenu> (processor, projectService, overview.hasSelectedStepRange(),
                                                    overview.getSelectedStepRange(), drawMenuSeed());
    return SelectionMenu::build (std::move (context), *this);
}

// Without a selected lane there is nothing to act on, so there is no model and showLocksMenu shows
// nothing. The PARAM and FX builders follow the same rule.
std::optional<MenuModel> BeatEditorContainerView::_buildLocksMenu()
{
    auto params = lockLanes.selectedShownLanes();
    if (params.empty())
        return std::nullopt;
    auto context = std::make_shared<LockTabMenu> (processor, projectService, lockLanes.track, std::move (params),
                                                  overview.hasSelectedStepRange(), overview.getSelectedStepRange(), drawMenuSeed());
    return LockTabMenu::build (std::move (context), *this);
}

std::optional<MenuModel> BeatEditorContainerView::_buildParamSelectionMenu()
{
    auto lanes = paramLanes.getSelectedRows();
    if (lanes.empty())
        return std::nullopt;
    auto context = std::make_shared<ParamTabMenu> (projectService, paramLanes.track, std::move (lanes), overview.hasSelectedStepRange(),
                                                   overview.getSelectedStepRange(), drawMenuSeed());
    return ParamTabMenu::build (std::move (context), *this);
}

std::optional<MenuModel> BeatEditorContainerView::_buildFxRowsMenu()
{
    auto rowsToUse = fxLane.getSelectedRows();
    if (rowsToUse.empty())
        return std::nullopt;
    auto context = std::make_shared<FxTabMenu> (projectService, std::move (rowsToUse), overview.hasSelectedStepRange(),
                                                overview.getSelectedStepRange());
    return FxTabMenu::build (std::move (context), *this);
}

// A presentMenu callback, when set, takes the place of the normal popup.
void BeatEditorContainerView::_presentMenu (MenuModel model)
{
    if (presentMenu)
        presentMenu (model);
    else
        showMenuModel (std::move (model), juce::PopupMenu::Options());
}

void BeatEditorContainerView::_showSelectionMenu() { _presentMenu (_buildSelectionMenu()); }

void BeatEditorContainerView::showLocksMenu()
{
    if (auto model = _buildLocksMenu())
        _presentMenu (std::move (*model));
}

void BeatEditorContainerView::showFxRowsMenu()
{
    if (auto model = _buildFxRowsMenu())
        _presentMenu (std::move (*model));
}

void BeatEditorContainerView::_showParamSelectionMenu()
{
    if (auto model = _buildParamSelectionMenu())
        _presentMenu (std::move (*model));
}

// The first row whose bottom lies below y. A point above the grid gives row 0 and one below it the
// last row, so a drag that leaves the grid still has a valid row.
int BeatEditorContainerView::rowAt (int y) const
{
    for (int j = 0; j < numRows; ++j)
        if (rows[(size_t) j]->getBottom() > y)
            return j;
    return numRows - 1;
}

int BeatEditorContainerView::columnAt (int x) const
{
    // The top row stands for all rows, as they share the same left edge and width. Points outside
    // are held to column 0 or 15, as in rowAt.
    auto& first = *rows[0];
    for (int i = 0; i < 16; ++i)
    {
        auto& button = first.getStepButton (i);
        if (getLocalArea (&first, button.getBounds()).getRight() > x)
            return i;
    }
    return 15;
}

// Selects a rectangle given by two opposite corners in any order, and drops the rows outside it.
void BeatEditorContainerView::selectRowsAndSteps (int rowA, int columnA, int rowB, int columnB)
{
    const int top = std::min (rowA, rowB), bottom = std::max (rowA, rowB);
    // Added before the others are removed, for the same reason as in onDidClickTrackName: the
    // count must not touch 0 on the way.
    for (int j = top; j <= bottom; ++j)
        if (! projectService.isTrackSelected (rows[(size_t) j]->getTrack()))
            projectService.setTrackSelected (rows[(size_t) j]->getTrack(), true);
    for (int j = 0; j < numRows; ++j)
        if ((j < top || j > bottom) && projectService.isTrackSelected (rows[(size_t) j]->getTrack()))
            projectService.setTrackSelected (rows[(size_t) j]->getTrack(), false);
    const int b = projectService.getSelectedBar() * stepsPerBar;
    // Columns 7 and 3 in bar 1 give the range 19 to 24, end exclusive, with 16 steps to a bar.
    overview.setSelectedStepRange (b + std::min (columnA, columnB), b + std::max (columnA, columnB) + 1);
    repaint();
}

//==============================================================================
void BeatEditorContainerView::StepMarqueeHandler::mouseDown (const juce::MouseEvent& e)
{
    // A row of -1 means that no marquee is being dragged. It is set first, so a right click or a
    // press outside region mode leaves the following drag events without effect.
    startRow = -1;
    if (e.mods.isRightButtonDown() || ! owner.isRegionMode())
        return;
    // The event is relative to the step button that was pressed, whereas rowAt and columnAt expect
    // the editor's coordinates.
    const auto p = e.getEventRelativeTo (&owner).getPosition();
    startRow = owner.rowAt (p.y);
    startColumn = owner.columnAt (p.x);
    owner.selectRowsAndSteps (startRow, startColumn, startRow, startColumn);
}

void BeatEditorContainerView::StepMarqueeHandler::mouseDrag (const juce::MouseEvent& e)
{
    if (startRow < 0)
        return;
    const auto p = e.getEventRelativeTo (&owner).getPosition();
    // The starting corner stays fixed and the rectangle is selected anew on each move, so dragging
    // back shrinks it.
    owner.selectRowsAndSteps (startRow, startColumn, owner.rowAt (p.y), owner.columnAt (p.x));
}

void BeatEditorContainerView::StepMarqueeHandler::mouseUp (const juce::MouseEvent&) { startRow = -1; }
} // namespace grovik

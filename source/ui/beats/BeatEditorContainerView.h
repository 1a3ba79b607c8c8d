#pragma once

#include "model/ProjectStateService.h"
#include "ui/common/MenuModel.h"
#include "ui/beats/BottomPanelView.h"
#include "ui/beats/ClickSelection.h"
#include "ui/beats/FXSequencerView.h"
#include "ui/beats/SingleTrackView.h"
#include "ui/beats/StepLocksView.h"
#include "ui/beats/StepParamsView.h"
#include "ui/common/GrovikComponent.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace grovik
{
// A control that opened the pitch card and wants to hear when it closes.
class PitchSelectorComponent
{
public:
    virtual ~PitchSelectorComponent() = default;
    virtual void onDidDismissPitchSelector() = 0;
};

class BeatEditorContainerViewDelegate
{
public:
    virtual ~BeatEditorContainerViewDelegate() = default;
    // anchor and requester are the control that asks, never null.
    virtual void onDidSelectTrackPitch (int track, juce::Component* anchor, PitchSelectorComponent* requester) = 0;
    virtual void onDidTapRandomiser() = 0;
    virtual void onDidTapExport() = 0;
};

// The step editor of the selected pad: one bar of its twelve tracks at a time on the STEP tab,
// and the PARAM, LOCK and FX tabs. Every 33 ms it polls the play position: it marks the playing
// step, and while following is on it shows the bar that plays. Following waits while a mouse
// button is held down inside the editor (a drag edits the bar it started in) and catches up on
// the release. In region mode clicks and drags select tracks and a step range instead of editing.
class BeatEditorContainerView : public GrovikComponent,
                                public juce::Component,
                                public juce::ValueTree::Listener,
                                public BottomPanelDelegate,
                                public SingleTrackViewDelegate,
                                public juce::Timer,
                                public ProjectStateService::Listener
{
public:
    static constexpr int numRows = 12;

    BeatEditorContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, BeatEditorContainerViewDelegate*);
    ~BeatEditorContainerView() override;

    // ---- Tabs, region mode, bars -----------------------------------------------------------
    void selectTab (int tab);
    int getTab() const noexcept { return isFxTab ? 3 : isLockTab ? 2 : isParamTab ? 1 : 0; }
    void setRegionMode (bool on);
    bool isRegionMode() const noexcept { return regionModeButton.getToggleState(); }
    // The bar overview picked a bar: the rows show it at once (following is not changed).
    void onDidSelectBar (int bar) override;

    // ---- Selection (region mode) -----------------------------------------------------------
    void selectRowsAndSteps (int rowA, int columnA, int rowB, int columnB);
    int rowAt (int y) const;
    int columnAt (int x) const;

    // ---- What the root view reads and writes -----------------------------------------------
    bool isFxPresetEditing() const noexcept { return isFxTab; }
    // The FX lane's focused row and each row's painting preset: the FX preset editor shows them.
    int getSelectedFxRow() const noexcept { return fxLane.focusRow; }
    void setSelectedFxRow (int row);
    // The preset chosen for an FX row; 0 for a row outside 0..3.
    int getSelectedFxPreset (int row) const;
    void setSelectedFxPreset (int row, int preset);
    juce::Component& getFxView() noexcept { return fxLane; }

    std::function<void (bool)> onDidChangeFxTab;
    std::function<void (int row, int preset)> onDidSelectPreset;
    std::function<void (int track)> onDidSelectTrack;

    // ---- Menus -------------------------------------------------------------------------------
    MenuModel _buildTrackMenu();
    void _showTrackMenu();
    // The STEP tab's selection menu over the selected tracks and step range, with a fresh seed.
    MenuModel _buildSelectionMenu();
    // The menus of the lanes' selections (region mode), opened by a right-click in the lanes or
    // on the overview's step range: over the track the lanes show, the selected lock lanes,
    // parameter lanes or FX rows and the overview's range, with a fresh seed. None without a
    // selected lane or row.
    std::optional<MenuModel> _buildLocksMenu();
    std::optional<MenuModel> _buildParamSelectionMenu();
    std::optional<MenuModel> _buildFxRowsMenu();
    void showLocksMenu();
    void showFxRowsMenu();
    void _showParamSelectionMenu();
    // Shows a menu the editor built at the pointer. Tests replace it to read what a gesture opens.
    std::function<void (MenuModel&)> presentMenu;

    // ---- Component, timer, listeners ---------------------------------------------------------
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void _handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier& property);

    void onDidRestoreProjectState() override;
    void onDidChangeBeat (int slot) override;
    void onDidChangeTrackEvents (int slot, int track) override;
    void onDidChangeFx (int slot) override;
    void onDidChangeHeldLanes() override;
    void onDidChangeTrackStates() override;

    void onDidRequestTrackMenu (int track) override;
    // A track name's menu: "Pitch..." (the track's pitch card), then the selection menu.
    static constexpr int pitchItemId = 2900;
    MenuModel _buildTrackNameMenu (int track);
    // Asks the delegate for the track's pitch card beside the track's name, which stays outlined
    // until the card closes.
    void openTrackPitch (int track);
    void onDidClickTrackName (int track, int modifierFlags) override;
    void onDidRightClickStep (int track, int step) override;

    // ---- Children ----------------------------------------------------------------------------
    SingleTrackView& getRow (int row) { return *rows[(size_t) row]; }

    // Mouse listener on every step button: the marquee of region mode.
    class StepMarqueeHandler : public juce::MouseListener
    {
    public:
        explicit StepMarqueeHandler (BeatEditorContainerView& ownerToUse) : owner (ownerToUse) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        BeatEditorContainerView& owner;
        int startRow = -1;
        int startColumn = 0;
        bool busy = false;
    };

    // Knows whether a mouse button is down anywhere inside the editor; following waits meanwhile.
    class PointerWatch : public juce::MouseListener
    {
    public:
        explicit PointerWatch (BeatEditorContainerView& ownerToUse) : owner (ownerToUse) {}
        void mouseDown (const juce::MouseEvent&) override { down = true; }
        void mouseUp (const juce::MouseEvent&) override;

        BeatEditorContainerView& owner;
        bool down = false;
    };

    const int segmentCount = 8;
    int lastPlayStep = -1;
    // The step the rows last marked: the playing step while the shown pad plays, else none.
    int lastMarkedStep = -1;
    int followedBar = 0;
    // The playing bar moved on while a button was held: follow it on the release.
    bool followPending = false;
    int nameClickAnchor = -1;
    int laneBar = -1;

    theme::IconButton followButton, unmuteAllButton, randomiserButton, regionModeButton, exportButton;
    std::array<KnobStyleButton, 4> tabButtons;
    KnobStyleButton fxMuteButton { "M" };
    KnobStyleButton motionsButton { "MOTIONS" };
    // The bar overview: picks the shown bar, holds the loop range and the selected step range.
    BottomPanelView overview;
    FXSequencerView fxLane;
    StepLocksView lockLanes;
    StepParamsView paramLanes;
    bool isFxTab = false, isLockTab = false, isParamTab = false;
    theme::SelectLookAndFeel selectorLook { 12.5f };
    juce::TextButton trackSelector;
    theme::IconButton previousTrackButton, nextTrackButton;
    std::array<std::unique_ptr<SingleTrackView>, numRows> rows;
    StepMarqueeHandler marqueeHandler { *this };
    PointerWatch pointerWatch { *this };

private:
    void _reloadRows (int bar);
    void _reloadRow (int track);
    void _updateUnmuteAllButton();
    void _refreshRandomiserButton();
    void _stepEditedTrack (int delta);
    int _editedTrack() const;
    bool _isPointerDown() const;
    // Shows the selection menu at the pointer.
    void _showSelectionMenu();
    void _presentMenu (MenuModel);
    void _wireLanes();
    void _pollLanes (int step, int pad, bool playing);

    BeatEditorContainerViewDelegate* delegate;

    // What the pitch card tells when it closes: the name of the track it was opened for loses its
    // outline.
    struct TrackPitchRequester final : PitchSelectorComponent
    {
        explicit TrackPitchRequester (BeatEditorContainerView& ownerToUse) : owner (ownerToUse) {}
        void onDidDismissPitchSelector() override;
        BeatEditorContainerView& owner;
        int track = -1;
    };
    TrackPitchRequester pitchRequester { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatEditorContainerView)
};
} // namespace grovik

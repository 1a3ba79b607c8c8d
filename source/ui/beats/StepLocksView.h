#pragma once

#include "model/ProjectStateService.h"
#include "model/TrackLockValues.h"
#include "ui/common/MenuModel.h"
#include "ui/beats/LaneColumns.h"
#include "ui/beats/MotionMenus.h"
#include "ui/beats/StepStripDrag.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The LOCK tab: the edited track's step locks of the shown bar on its four lock lanes, under a
// strip of its notes. Drawing in a lane writes values (the top is the parameter's maximum), the
// right button or Alt erases; a stroke edits a local copy and becomes one undo step at the
// release. Refreshes asked for while a stroke runs (a bar change under following, a project
// change, a visibility change) wait until the stroke is committed, so a stroke is never lost.
// Each lane's header picks its parameter, holds it against generation and zooms it. The motions
// menu applies, previews, saves and deletes motions on the track's lanes.
class StepLocksView : public juce::Component,
                      public juce::SettableTooltipClient,
                      public ProjectStateService::Listener
{
public:
    StepLocksView (GrovikAudioProcessor&, ProjectStateService&);
    ~StepLocksView() override;

    void refresh();
    bool isRefreshPending() const noexcept { return refreshPending; }
    std::vector<int> shownLanes() const;
    std::vector<int> selectedShownLanes() const;
    void setRegionMode (bool on);

    // ---- Geometry, in the view's own pixels ---------------------------------------------------
    juce::Rectangle<float> laneBounds (int param) const; // empty when the parameter is not shown
    int laneAt (float y) const;                          // the lane's parameter, -1 when none
    int stepAt (float x) const noexcept { return lanecolumns::columnAt (x, getWidth()); }
    juce::Rectangle<float> cellBounds (int param, int step) const;
    float valueToY (int param, float value) const;
    // Header element under a point: 0 none, 1 zoom, 2 hold, 3 picker; lane gets its parameter.
    int headerHitAt (juce::Point<float> p, int& lane) const;
    juce::Rectangle<float> chevronBounds (int param) const;
    juce::Rectangle<float> holdBounds (int param) const;
    juce::Rectangle<float> zoomBounds (int param) const;
    std::array<float, 3> scaleValues (int param) const;
    bool isFilterOff (int step) const;
    juce::String readoutText (int param, int step) const;

    // ---- Menus --------------------------------------------------------------------------------
    MenuModel buildLaneParameterMenu (int param);
    MenuModel buildMotionsMenu();
    void showMotionsMenu();
    std::pair<int, int> motionRange() const;
    std::pair<int, int> saveRange() const;
    bool hasLocksInSaveRange() const;
    // Save and delete, after the menu: the dialogs are shown asynchronously.
    void saveLocksAsMotion();
    void saveMotionToFile (const juce::File& chosen);
    void deleteMotion (const std::shared_ptr<const MotionList>& list, int index);
    void applyMotion (const std::shared_ptr<const MotionList>& list, int index);
    void onPreviewHighlight (int index, bool highlighted);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

    void onDidRestoreProjectState() override;
    void onDidChangeLockSlots() override;
    void onDidChangeTrackEvents (int slot, int track) override;
    void onDidChangeStepLocks (int slot) override;
    void onDidChangeHeldLanes() override;

    std::function<void()> onDidSelectLanes;
    std::function<void()> onDidClearLaneSelection;
    std::function<void (int anchorStep, int currentStep)> onDidDragStepRange;
    // The right-click hook of the lock menu: the selected lanes and the step range are set.
    std::function<void()> onDidRequestLockMenu;
    std::function<std::pair<int, int>()> getSelectedStepRange;
    std::function<juce::Rectangle<int>()> getMotionsMenuTarget;
    // Where user motions live; the empty File when the user data folder is unknown (saving and
    // listing user motions are then off). Tests point it elsewhere.
    std::function<juce::File()> motionsFolder;
    // Asks the user (title, message, confirm button) and reports the answer; a message box by
    // default. warn shows a message with one OK button.
    std::function<void (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)>)> confirm;
    std::function<void (const juce::String&, const juce::String&)> warn;

    int slot = -1, bar = 0, track = 0;
    locks::Lane locks {}, locksBefore {};
    BarNotes barNotes {};
    TrackLockValues trackValues;
    std::array<int, 4> lanes { 0, 2, 5, 1 };
    int zoomedLane = -1;
    std::array<bool, 15> held {};
    int hoverKind = 0, hoverKindLane = -1;
    int hoverLane = -1, hoverStep = -1;
    int playheadStep = -1;
    bool rendered = false;
    bool drawing = false;
    int drawLane = 0;
    bool drawErase = false, drawEveryBar = false;
    std::shared_ptr<const MotionList> motions;
    std::unique_ptr<juce::FileChooser> saveChooser;
    motion::Template pendingMotion; // built when the save dialog opens
    int previewMotion = -1;
    bool previewWholePattern = false;
    bool regionMode = false;
    std::vector<int> selectedLanes;
    int anchorLane = -1;
    int rangeAnchorLane = -1, rangeAnchorStep = -1;

private:
    void _drawAt (juce::Point<float> p);
    void _commitStroke();
    void _clickLaneName (int param, const juce::ModifierKeys&);
    void _showLaneParameterMenu (int param);
    void _paintLane (juce::Graphics&, int param);
    void _paintHeader (juce::Graphics&, int param, juce::Rectangle<float> lane);
    void _paintSelection (juce::Graphics&);
    void _unzoom();
    juce::Font _nameFont (int param) const;
    juce::File _motionsFolder() const;

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    StepStripDrag stripDrag;
    theme::SvgIcon holdIcon, zoomInIcon, zoomOutIcon;
    bool refreshPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepLocksView)
};
} // namespace grovik

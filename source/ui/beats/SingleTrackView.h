#pragma once

#include "model/BeatRecords.h"
#include "ui/beats/StepStripDrag.h"
#include "ui/beats/TrackRowButtons.h"
#include "ui/common/GrovikComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace grovik
{
// What a track row asks of the step editor that owns it.
class SingleTrackViewDelegate
{
public:
    virtual ~SingleTrackViewDelegate() = default;
    // A right-button press on the track's name.
    virtual void onDidRequestTrackMenu (int track) = 0;
    // Any other press on the track's name, with the press's raw modifier flags.
    virtual void onDidClickTrackName (int track, int modifierFlags) = 0;
    // A right-button press on a step (absolute step 0..127).
    virtual void onDidRightClickStep (int track, int step) = 0;
};

// One row of the step editor's STEP tab: for one track of the selected pad, its preview circle,
// name, hold, mute and solo buttons and the sixteen steps of the shown bar. A click toggles a
// step ("Set step active"); a drag fills steps moving right and clears them moving left
// ("Drag toggle steps"), one undo step per gesture, stored at the release; with Ctrl held at the
// press the same steps change in every bar of the pad's loop. While a drag runs the row shows its
// steps and keeps them over any reload, which it takes up at the release. In region mode the
// steps stop editing.
class SingleTrackView : public GrovikComponent, public juce::Component, public juce::ValueTree::Listener
{
public:
    SingleTrackView (int track, const std::vector<BeatEventV3>& barNotes, GrovikAudioProcessor&, ProjectStateService&,
                     UserSettingsStore&, SingleTrackViewDelegate*);
    ~SingleTrackView() override;

    // Shows a bar: the notes are the row's track's notes whose steps lie in that bar. During a
    // drag the row keeps showing the drag and shows the last bar given once it is stored.
    void loadBar (int bar, const std::vector<BeatEventV3>& barNotes);
    void refreshHold();

    int getTrack() const noexcept { return track; }
    // While the track's pitch card is open (opened from its name's menu) the name is outlined in
    // the accent colour.
    void setPitchCardOpen (bool open);
    bool isPitchCardOpen() const noexcept { return pitchCardOpen; }
    StepButton& getStepButton (int index) { return *stepButtons[(size_t) index]; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The step buttons' mouse events (the row listens to each of them).
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void _handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier& property);

    BeatEditorRawButtonComponentLookAndFeel nameLook, muteLook, soloLook;
    ModifierClickTextButton soloButton { "S" };
    juce::TextButton muteButton { "M" };
    TrackNameButton nameButton;
    TrackPreviewButton previewButton;
    TrackHoldButton holdButton;
    std::array<std::unique_ptr<StepButton>, 16> stepButtons;

    bool regionMode = false;
    bool dragged = false;
    bool everyBar = false;
    int dragStart = -1;
    int dragLast = -1;

private:
    void _stepClicked (StepButton& button);
    void _soloClicked (bool ctrlHeld);
    void _muteClicked();
    void _holdClicked();
    void _refreshTrackStates();
    int _stepButtonIndexAt (float x) const;
    void _showBar (int bar, const std::vector<BeatEventV3>& barNotes);

    const int track;
    int shownBar = 0;
    bool pitchCardOpen = false;
    SingleTrackViewDelegate* delegate;
    StepToggleStroke stroke;
    // A reload that arrived during a drag: the bar and its notes.
    std::optional<std::pair<int, std::vector<BeatEventV3>>> pendingLoad;

    JUCE_DECLARE_NON_COPYABLE (SingleTrackView)
};
} // namespace grovik

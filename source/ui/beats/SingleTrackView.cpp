#include "ui/beats/SingleTrackView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "model/TrackVocabulary.h"
#include "ui/common/AsyncPropertyChange.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
SingleTrackView::SingleTrackView (int trackToShow, const std::vector<BeatEventV3>& barNotes, GrovikAudioProcessor& p,
                                  ProjectStateService& s, UserSettingsStore& u, SingleTrackViewDelegate* d)
    : GrovikComponent (p, s, u),
      nameLook (theme::colours::danger, false),
      muteLook (theme::colours::danger, true),
      soloLook (theme::colours::danger, true),
      track (trackToShow),
      delegate (d)
{
    previewButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    previewButton.setTooltip (tooltipText ("row.preview"));
    holdButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    holdButton.setTooltip (tooltipText ("row.hold"));

    for (juce::Component* c : std::initializer_list<juce::Component*> { &previewButton, &soloButton, &muteButton, &nameButton, &holdButton })
        addAndMakeVisible (c);
    holdButton.setHeld (projectService.isTrackHeld (track));

    holdButton.onClick = [this] { _holdClicked(); };
    previewButton.onPress = [this] { processor.auditionPad (track); };
    soloButton.onModifierClick = [this] (juce::ModifierKeys mods) { _soloClicked (mods.isCtrlDown()); };
    muteButton.onClick = [this] { _muteClicked(); };
    nameButton.onRightClick = [this] (const juce::MouseEvent&) {
        if (delegate != nullptr)
            delegate->onDidRequestTrackMenu (track);
    };
    nameButton.onModifierClick = [this] (int modifierFlags) {
        if (delegate != nullptr)
            delegate->onDidClickTrackName (track, modifierFlags);
    };
    soloButton.setLookAndFeel (&soloLook);
    muteButton.setLookAndFeel (&muteLook);
    nameButton.setLookAndFeel (&nameLook);

    soloButton.setTooltip (tooltipText ("row.solo"));
    muteButton.setTooltip (tooltipText ("row.mute"));
    nameButton.setTooltip (tooltipText ("row.name"));
    nameButton.setButtonText (makeTrackDisplayNames()[(size_t) track]);
    _refreshTrackStates();

    for (int i = 0; i < 16; ++i)
    {
        auto button = std::make_unique<StepButton> (i);
        button->setLookAndFeel (&nameLook);
        addAndMakeVisible (*button);
        button->addMouseListener (this, false);
        button->onRightClick = [this, b = button.get()] (const juce::MouseEvent&) {
            if (delegate != nullptr)
                delegate->onDidRightClickStep (track, b->step);
        };
        button->onClick = [this, b = button.get()] { _stepClicked (*b); };
        stepButtons[(size_t) i] = std::move (button);
    }

    loadBar (projectService.getSelectedBar(), barNotes);

    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);
}

SingleTrackView::~SingleTrackView()
{
    projectService.removeTemporaryStateListener (this);
    projectService.removeSuperTemporaryStateListener (this);
    for (auto& b : stepButtons)
        b->setLookAndFeel (nullptr);
    soloButton.setLookAndFeel (nullptr);
    muteButton.setLookAndFeel (nullptr);
    nameButton.setLookAndFeel (nullptr);
}

namespace
{
std::vector<BeatEventV3> trackRowNotesInBar (const std::vector<BeatEventV3>& notes, int bar)
{
    std::vector<BeatEventV3> inBar;
    for (const auto& n : notes)
        if (n.step >= bar * stepsPerBar && n.step < (bar + 1) * stepsPerBar)
            inBar.push_back (n);
    return inBar;
}
} // namespace

void SingleTrackView::loadBar (int bar, const std::vector<BeatEventV3>& barNotes)
{
    if (stroke.isActive())
    {
        pendingLoad = std::make_pair (bar, barNotes);
        return;
    }
    pendingLoad.reset();
    _showBar (bar, barNotes);
}

void SingleTrackView::_showBar (int bar, const std::vector<BeatEventV3>& barNotes)
{
    shownBar = bar;
    for (auto& b : stepButtons)
    {
        b->setToggleState (false, juce::dontSendNotification);
        b->resetNote();
        b->repaint();
    }
    for (const auto& note : barNotes)
    {
        auto& b = *stepButtons[(size_t) (((note.step % 16) + 16) % 16)];
        b.step = note.step;
        b.setToggleState (true, juce::dontSendNotification);
        b.velocity = juce::jlimit (0.0f, 1.0f, (float) note.velocity / 127.0f);
        b.hasRatchet = note.hasRatchet;
        b.nudge = (float) note.nudge / (float) nudgeUnitsPerStep;
        b.repaint();
    }
    for (int i = 0; i < 16; ++i)
        stepButtons[(size_t) i]->step = bar * 16 + i;

    const juce::String name (makeTrackDisplayNames()[(size_t) track]);
    if (nameButton.getButtonText() != name)
        nameButton.setButtonText (name);
    _refreshTrackStates();
    refreshHold();
}

void SingleTrackView::refreshHold() { holdButton.setHeld (projectService.isTrackHeld (track)); }

void SingleTrackView::_refreshTrackStates()
{
    soloButton.setToggleState (projectService.isTrackSoloed (track), juce::dontSendNotification);
    muteButton.setToggleState (projectService.isTrackMuted (track), juce::dontSendNotification);
    muteButton.setEnabled (! projectService.isInSoloMode());
    nameButton.setToggleState (projectService.isTrackSelected (track), juce::dontSendNotification);
}

//==============================================================================
void SingleTrackView::paint (juce::Graphics& g) { g.fillAll (theme::colours::panelBackground); }

void SingleTrackView::paintOverChildren (juce::Graphics& g)
{
    if (! pitchCardOpen)
        return;
    g.setColour (theme::colours::accent);
    g.drawRoundedRectangle (nameButton.getBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
}

void SingleTrackView::setPitchCardOpen (bool open)
{
    if (pitchCardOpen == open)
        return;
    pitchCardOpen = open;
    repaint();
}

void SingleTrackView::resized()
{
    previewButton.setBounds (0, 0, 18, 17);
    nameButton.setBounds (20, 0, 50, 17);
    holdButton.setBounds (71, 0, 17, 17);
    muteButton.setBounds (88, 0, 17, 17);
    soloButton.setBounds (110, 0, 17, 17);

    const double x0 = soloButton.getRight() + 4;
    const double gw = ((double) getWidth() - x0 - 18.0) / 4.0;
    const double sw = (gw - 6.0) / 4.0;
    for (int g = 0; g < 4; ++g)
        for (int n = 0; n < 4; ++n)
            stepButtons[(size_t) (4 * g + n)]->setBounds ((int) (x0 + g * (gw + 6.0) + n * (sw + 2.0)), 0, (int) sw, 17);
}

//==============================================================================
void SingleTrackView::_stepClicked (StepButton& button)
{
    if (regionMode || dragged)
        return;
    const bool on = ! button.getToggleState();
    const int step = button.step;
    button.setToggleState (on, juce::dontSendNotification);
    projectService.setStepActive (track, step, on, true);
    if (everyBar)
        projectService.setStepActiveInEveryBar (track, step, on);
    if (! on)
        button.resetNote();
    button.repaint();
}

int SingleTrackView::_stepButtonIndexAt (float x) const
{
    for (int i = 0; i < 16; ++i)
    {
        const auto& b = *stepButtons[(size_t) i];
        if (x >= (float) b.getX() && x < (float) b.getRight())
            return i;
    }
    return -1;
}

void SingleTrackView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || regionMode)
        return;
    everyBar = e.mods.isCtrlDown();
    for (int i = 0; i < 16; ++i)
    {
        if (e.eventComponent == stepButtons[(size_t) i].get())
        {
            dragStart = dragLast = i;
            dragged = false;
        }
    }
}

void SingleTrackView::mouseDrag (const juce::MouseEvent& e)
{
    if (regionMode || dragStart < 0 || ! e.mouseWasDraggedSinceMouseDown())
        return;
    const int i = _stepButtonIndexAt (e.getEventRelativeTo (this).position.x);
    if (i < 0 || i == dragLast)
        return;

    if (! dragged)
    {
        stroke.start (projectService, projectService.getSelectedBeatSlot(), track, everyBar);
        dragged = true;
    }
    // Moving right fills, moving left clears; the walk includes the step the drag left.
    stroke.set (projectService, stepButtons[(size_t) dragLast]->step, stepButtons[(size_t) i]->step, i > dragLast);
    dragLast = i;
    if (stroke.isActive())
        _showBar (shownBar, trackRowNotesInBar (stroke.workingNotes(), shownBar));
}

void SingleTrackView::mouseUp (const juce::MouseEvent&)
{
    // `dragged` stays set until the next press, so the click that ends a drag does not toggle.
    dragStart = dragLast = -1;
    stroke.commit (projectService, "Drag toggle steps");
    if (pendingLoad.has_value())
    {
        const auto [bar, notes] = std::move (*pendingLoad);
        loadBar (bar, notes);
    }
}

//==============================================================================
void SingleTrackView::_soloClicked (bool ctrlHeld)
{
    projectService.setTrackSoloed (track, ! soloButton.getToggleState(), ctrlHeld);
    soloButton.setToggleState (projectService.isTrackSoloed (track), juce::dontSendNotification);
}

void SingleTrackView::_muteClicked()
{
    if (projectService.isInSoloMode())
        return;
    projectService.setTrackMuted (track, ! muteButton.getToggleState());
    muteButton.setToggleState (projectService.isTrackMuted (track), juce::dontSendNotification);
}

void SingleTrackView::_holdClicked()
{
    projectService.setHeld (keys::heldTracks, track, numTracks, ! projectService.isTrackHeld (track));
    refreshHold();
}

//==============================================================================
void SingleTrackView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    AsyncPropertyChange<SingleTrackView>::dispatch (*this, tree, property);
}

void SingleTrackView::_handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier&)
{
    muteButton.setEnabled (! projectService.isInSoloMode());
    if (treeType == juce::Identifier (trackKey (track)))
        _refreshTrackStates();
}
} // namespace grovik

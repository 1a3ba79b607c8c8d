/*
 * Edits the sound of one track: knobs on two pages, a waveform with a start and end region, and
 * reverse and loop buttons, or the MIDI settings when the track is routed to MIDI. setTrack
 * rebinds the knobs to the chosen track's parameters, and later gestures go by the stored track
 * index. Region edits are written to the project service and shown again through refreshRegion.
 * startLfoAssign arms a mode in which a click on a targetable knob writes an LFO's track and
 * target; assignIndex holds the LFO, and -1 means no assignment is armed. A timer watches the LFO
 * assignments and repaints their marks.
 */
#include "ui/instrument/InstrumentEditView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
// Static, so the chosen page is shared by all instances and outlives each of them; a newly built
// view opens on the page used last.
int InstrumentEditView::currentPage = 0;

// In creation order; layoutIndex is the knob's cell on its page.
const std::array<InstrumentEditView::KnobDef, InstrumentEditView::numKnobs> InstrumentEditView::knobDefs { {
    { "Volume", "Volume", "InstrumentEditView/Volume", 0, 0, "sound.volume", -1 },
    { "Send 3", "Filter", "InstrumentEditView/Delay", 1, 3, "sound.send3", 9 },
    { "Pan", "Pan", "InstrumentEditView/Pan", 0, 1, "sound.pan", 4 },
    { "Pitch", "Pitch", "InstrumentEditView/Pitch", 0, 2, "sound.pitch", 0 },
    { "Decay", "Decay", "InstrumentEditView/Decay", 0, 4, "sound.decay", 3 },
    { "Drive", "MacroA", "InstrumentEditView/MacroA", 0, 7, "sound.drive", 5 },
    { "Send 1", "MacroB", "InstrumentEditView/MacroB", 1, 1, "sound.send1", 7 },
    { "Send 2", "MacroC", "InstrumentEditView/MacroC", 1, 2, "sound.send2", 8 },
    { "Filter", "DJFilter", "InstrumentEditView/Filter", 0, 5, "sound.filter", 1 },
    { "Reso", "Resonance", "InstrumentEditView/Resonance", 0, 6, "sound.reso", 2 },
    { "Crush", "Crush", "InstrumentEditView/Crush", 1, 0, "sound.crush", 6 },
    { "Choke", "Choke", "InstrumentEditView/Choke", 1, 4, "sound.choke", -1 },
    { "Attack", "Attack", "InstrumentEditView/Attack", 0, 3, "sound.attack", 10 },
} };

namespace
{
// getValue is normalised to 0..1; this returns the value in the parameter's own range, which the
// guards and the LFO code calculate with.
float plainValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}
} // namespace

InstrumentEditView::InstrumentEditView (GrovikAudioProcessor& p, ProjectStateService& s)
    : midiSettings (p, s), processor (p), projectService (s)
{
    // 1-2. Name, waveform and the knobs of track 0.
    nameLabel.setText ("KICK", juce::dontSendNotification);
    nameLabel.setFont (makeSemiBoldFont (18.0f).withExtraKerningFactor (0.04f));
    nameLabel.setColour (juce::Label::textColourId, theme::colours::text);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (waveform);
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& knobDef = knobDefs[(size_t) i];
        // The knobs are created on track 0 only to have a valid parameter; setTrack exchanges it
        // and adds the attachments.
        knobs[(size_t) i] = std::make_unique<ParameterSliderView> (processor, *trackParameter (knobDef.parameterWord, 0), knobDef.caption);
        addAndMakeVisible (*knobs[(size_t) i]);
    }

    // 3. Attack and Decay keep Decay above Attack.
    knobs[attackKnob]->slider.onValueChange = [this] { applyAttackGuard(); };
    knobs[decayKnob]->slider.onValueChange = [this] { applyDecayGuard(); };

    // 4. Tooltips; the MIDI settings wait hidden.
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto tip = tooltipText (knobDefs[(size_t) i].tooltipKey);
        knobs[(size_t) i]->slider.setTooltip (tip);
        knobs[(size_t) i]->captionLabel.setTooltip (tip);
    }
    waveform.setTooltip (tooltipText ("sound.wave"));
    banner.setTooltip (tooltipText ("sound.lfoBanner"));
    addChildComponent (midiSettings);

    // 5. The Drive caption picks the drive character.
    auto& driveCaptionLabel = knobs[driveKnob]->captionLabel;
    // The label has to receive clicks itself, or the listener added below would hear nothing.
    driveCaptionLabel.setInterceptsMouseClicks (true, false);
    driveCaptionLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    driveCaptionLabel.setTooltip (tooltipText ("sound.driveMode"));
    driveCaptionListener.onClick = [this] { cycleDriveMode(); };
    driveCaptionLabel.addMouseListener (&driveCaptionListener, false);

    // 6-7. Page buttons and EQ.
    pageAButton.onClick = [this] { showKnobPage (0); };
    pageBButton.onClick = [this] { showKnobPage (1); };
    pageAButton.setTooltip (tooltipText ("sound.pageA"));
    pageBButton.setTooltip (tooltipText ("sound.pageB"));
    eqButton.setTooltip (tooltipText ("sound.eqOpen"));
    eqButton.onClick = [this] {
        if (onDidRequestEq)
            onDidRequestEq (track);
    };
    for (auto* b : { &pageAButton, &pageBButton, &eqButton })
        addAndMakeVisible (*b);

    // 8. Track 0.
    setTrack (0);

    // 9. The waveform's gestures.
    waveform.onDidDropFile = [this] (const juce::File& file) {
        if (onDidDropSample)
            onDidDropSample (file);
    };
    waveform.onDidRejectFile = [this] {
        if (onDidRejectSample)
            onDidRejectSample();
    };
    // The track is noted when the drag starts, so a stroke is stored on the track it began on even
    // if another one is selected before the release.
    waveform.onDidChangeRegion = [this] (const sample::Region& region, bool gestureStart, bool final) {
        if (gestureStart)
            regionStrokeTrack = track;
        // The waveform keeps showing a drag's region until its release, which stores it.
        if (final)
            storeRegionStroke (region);
    };

    // 10. Reverse and loop.
    reverseButton.setTooltip (tooltipText ("sound.rev"));
    loopButton.setTooltip (tooltipText ("sound.loop"));
    reverseButton.onClick = [this] { flipRegionFlag (true); };
    loopButton.onClick = [this] { flipRegionFlag (false); };
    addAndMakeVisible (reverseButton);
    addAndMakeVisible (loopButton);

    // 11. The project's regions.
    projectService.addListener (this);
    refreshRegion();

    // 12. LFO assignment targets.
    for (int i = 0; i < numKnobs; ++i)
    {
        // Volume and Choke carry -1 and cannot be modulated, so they get no listener.
        const int target = knobDefs[(size_t) i].lfoTarget;
        if (target < 0)
            continue;
        assignListeners[(size_t) i].onClick = [this, target] { assignLfoTo (target); };
        // With true the listener also hears clicks on the knob's children, such as its slider. It
        // fires on ordinary clicks as well; assignLfoTo ignores those while nothing is armed.
        knobs[(size_t) i]->addMouseListener (&assignListeners[(size_t) i], true);
    }

    // 13. The banner.
    banner.setButtonText ("Click to assign. Click here to clear.");
    banner.onClick = [this] { finishLfoAssign(); };
    banner.setToggleState (true, juce::dontSendNotification);
    addChildComponent (banner);

    for (auto* b : { &reverseButton, &loopButton, &pageAButton, &pageBButton, &eqButton, &banner })
        b->setWantsKeyboardFocus (false);

    // 14. LFO marks follow assignments made anywhere.
    lfoSignature = currentLfoSignature();
    // The signature is taken before the timer starts, so the first tick finds no false change. A
    // new assignment shows its mark after 200 ms or so.
    startTimer (200);
}

// The listeners and attachments refer to knobs, labels and this view, so they are detached while
// all of those still exist.
InstrumentEditView::~InstrumentEditView()
{
    stopTimer();
    knobs[driveKnob]->captionLabel.removeMouseListener (&driveCaptionListener);
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i]->removeMouseListener (&assignListeners[(size_t) i]);
    projectService.removeListener (this);
    driveModeAttachment.reset();
    for (auto& a : attachments)
        a.reset();
}

// The parameter ID is the word followed by the track index: "Pan" on track 3 gives "Pan3". The
// word need not match the caption, as the knob captioned "Send 3" uses "Filter". Most callers
// dereference the result, so each word in knobDefs must exist for tracks 0 to 11; the assertion
// reports a missing one in debug builds only.
juce::RangedAudioParameter* InstrumentEditView::trackParameter (const char* word, int forTrack) const
{
    auto* parameter = processor.getParameterState().getParameter (word + juce::String (juce::jlimit (0, 11, forTrack)));
    jassert (parameter != nullptr);
    return parameter;
}

// Takes a value in the parameter's own range and normalises it for the host. The begin and end
// calls let the host record the change as one complete edit.
void InstrumentEditView::setWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

//==============================================================================
void InstrumentEditView::setTrack (int t)
{
    t = juce::jlimit (0, 11, t);
    const bool wasBinding = bindingInProgress;
    // While this is set, the Attack and Decay guards do nothing. Rebinding can move the sliders
    // while track still holds the previous index, and a guard running then would write to the
    // previous track's Decay. The old value is restored at the end, so a nested call does not
    // clear the flag early.
    bindingInProgress = true;

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& knobDef = knobDefs[(size_t) i];
        // The old attachment must go before the new one is made. Assigning over it would build the
        // new one first, and the value it puts on the slider could reach the previous track's
        // parameter.
        attachments[(size_t) i].reset();
        auto& knob = *knobs[(size_t) i];
        knob.parameter = trackParameter (knobDef.parameterWord, t);
        knob.updateBipolarMark();
        attachments[(size_t) i] = std::make_unique<GVMSliderAttachment> (processor.getParameterState(), knob.parameter->getParameterID(),
                                                                          knob.slider, knobDef.attachmentName);
    }

    driveModeAttachment.reset();
    if (auto* driveMode = trackParameter ("DriveMode", t))
    {
        driveModeAttachment = std::make_unique<juce::ParameterAttachment> (
            *driveMode, [this] (float value) { knobs[driveKnob]->captionLabel.setText (driveCaption (value), juce::dontSendNotification); });
        // A ParameterAttachment does not call back on construction, so the caption would keep the
        // previous track's mode without this.
        driveModeAttachment->sendInitialUpdate();
    }

    // Set before setMidiMode and refreshRegion, which both read the member.
    track = t;
    setMidiMode (projectService.isTrackMidiRouted (t));
    refreshRegion();
    bindingInProgress = wasBinding;
}

// Rounds the value to an index and clamps it to the list, so a value beyond the last choice shows
// the last name.
juce::String InstrumentEditView::driveCaption (float choiceIndex)
{
    const auto names = makeDriveModeChoices();
    return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (choiceIndex))] + " Drive";
}

void InstrumentEditView::cycleDriveMode()
{
    auto* p = dynamic_cast<juce::AudioParameterChoice*> (trackParameter ("DriveMode", track));
    if (p == nullptr)
        return;
    const int count = p->choices.size();
    // Steps to the next mode and wraps around: with three choices, index 2 gives 3 % 3 = 0. The
    // max keeps an empty list from causing a division by zero.
    const int next = (juce::roundToInt (plainValue (*p)) + 1) % std::max (1, count);
    setWithGesture (*p, (float) next);
}

// MIDI mode hides the knobs, so an armed assignment would have nothing left to click and is
// cancelled. The closing resized call is needed because the two modes have different layouts and
// resized places only the controls of the current one.
void InstrumentEditView::setMidiMode (bool on)
{
    midiMode = on;
    if (on)
        cancelLfoAssign();
    updatePageVisibility();
    midiSettings.setVisible (on);
    if (on)
        midiSettings.setTrack (track);
    resized();
}

// No new layout is needed: resized places the knobs of both pages, and only their visibility
// changes.
void InstrumentEditView::showKnobPage (int page)
{
    currentPage = page;
    updatePageVisibility();
    repaint();
}

void InstrumentEditView::updatePageVisibility()
{
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i]->setVisible (! midiMode && knobDefs[(size_t) i].page == currentPage);
    for (juce::Component* c : { (juce::Component*) &waveform, (juce::Component*) &reverseButton, (juce::Component*) &loopButton,
                                (juce::Component*) &eqButton, (juce::Component*) &pageAButton, (juce::Component*) &pageBButton })
        c->setVisible (! midiMode);
    pageAButton.setToggleState (currentPage == 0, juce::dontSendNotification);
    pageBButton.setToggleState (currentPage == 1, juce::dontSendNotification);
}

//==============================================================================
void InstrumentEditView::refreshRegion()
{
    const auto region = projectService.getSampleRegion (track);
    // During a drag the waveform owns the region it shows; replacing it here would pull the handle
    // from under the mouse. The two buttons are still updated.
    if (waveform.dragMode == SampleWaveformView::DragMode::None)
    {
        waveform.region = region;
        waveform.repaint();
    }
    reverseButton.setToggleState (region.reverse, juce::dontSendNotification);
    loopButton.setToggleState (region.loop, juce::dontSendNotification);
}

void InstrumentEditView::storeRegionStroke (const sample::Region& drawn)
{
    // Only start and end come from the drag. The rest is read afresh from the project, so a
    // reverse or loop flag changed in the meantime is kept.
    auto region = projectService.getSampleRegion (regionStrokeTrack);
    region.start = drawn.start;
    region.end = drawn.end;
    projectService.setSampleRegion (regionStrokeTrack, region, true);
    // The waveform shows the project again, also where the store changed nothing.
    refreshRegion();
    processor.auditionPad (regionStrokeTrack);
}

// The button lights are not set here; they follow in refreshRegion when onDidChangeSampleRegion
// reports this track.
void InstrumentEditView::flipRegionFlag (bool reverse)
{
    auto region = projectService.getSampleRegion (track);
    if (reverse)
        region.reverse = ! region.reverse;
    else
        region.loop = ! region.loop;
    projectService.setSampleRegion (track, region, true);
    processor.auditionPad (track);
}

void InstrumentEditView::onDidRestoreProjectState()
{
    refreshRegion();
}

void InstrumentEditView::onDidChangeSampleRegion (int changedTrack)
{
    if (changedTrack == track)
        refreshRegion();
}

//==============================================================================
void InstrumentEditView::applyAttackGuard()
{
    // Raising Attack pushes Decay up to stay 0.05 above it. Attack 0.30 requires a Decay of at
    // least 0.35, so 0.20 is raised and 0.50 is left alone. Near the top the limit of 1.0 wins:
    // Attack 0.97 gives 1.0, and the gap shrinks to 0.03.
    if (bindingInProgress)
        return;
    auto* attack = trackParameter ("Attack", track);
    auto* decay = trackParameter ("Decay", track);
    const float d = std::min (1.0f, std::max (0.05f, plainValue (*attack) + 0.05f));
    if (plainValue (*decay) < d)
        decay->setValueNotifyingHost (decay->convertTo0to1 (d));
}

void InstrumentEditView::applyDecayGuard()
{
    // The counterpart for a Decay dragged too low: with Attack at 0.30, a slider at 0.10 is put
    // back to 0.35. Attack itself is not moved.
    if (bindingInProgress)
        return;
    auto* attack = trackParameter ("Attack", track);
    const float d = std::min (1.0f, std::max (0.05f, plainValue (*attack) + 0.05f));
    auto& decaySlider = knobs[decayKnob]->slider;
    // Sent asynchronously because this runs inside the slider's own value callback; a synchronous
    // change would re-enter it. The follow-up call finds the limit met and stops.
    if (d > decaySlider.getValue())
        decaySlider.setValue (d, juce::sendNotificationAsync);
}

//==============================================================================
void InstrumentEditView::startLfoAssign (int lfo)
{
    assignIndex = lfo;
    banner.setButtonText ("Click to assign. Click here to clear.");
    banner.setVisible (! midiMode);
    banner.toFront (false);
    repaint();
}

void InstrumentEditView::assignLfoTo (int lfoTarget)
{
    // Knob clicks arrive here at all times, so this is also the test for whether an assignment is
    // armed.
    if (assignIndex < 0 || assignIndex >= ProcessorParameters::numLfoSlots)
        return;
    auto& parameters = processor.getParameters();
    // The track parameter counts from 1, so track index 3 is stored as 4. A value of 0 matches no
    // track, as paintOverChildren shows.
    setWithGesture (*parameters.lfoTrack[(size_t) assignIndex], (float) (track + 1));
    setWithGesture (*parameters.lfoTarget[(size_t) assignIndex], (float) lfoTarget);
    finishLfoAssign();
}

void InstrumentEditView::finishLfoAssign()
{
    // Cleared before the callback, which may hide this view; visibilityChanged then calls
    // cancelLfoAssign, which finds nothing armed and returns.
    assignIndex = -1;
    banner.setVisible (false);
    repaint();
    if (onDidFinishLfoAssign)
        onDidFinishLfoAssign();
}

// Unlike finishLfoAssign this does not call onDidFinishLfoAssign. It runs when the view is being
// hidden, and the callback would switch the page in the middle of another page change.
void InstrumentEditView::cancelLfoAssign()
{
    if (assignIndex < 0)
        return;
    assignIndex = -1;
    banner.setVisible (false);
    repaint();
}

// Builds one "track:target " entry per LFO so that a single string comparison detects any change.
// A track value of 3 with target 4 gives "2:4 ", and a track value of 0 gives -1.
juce::String InstrumentEditView::currentLfoSignature() const
{
    auto& parameters = processor.getParameters();
    juce::String text;
    for (int k = 0; k < ProcessorParameters::numLfoSlots; ++k)
        text << (juce::roundToInt (plainValue (*parameters.lfoTrack[(size_t) k])) - 1) << ":"
             << juce::roundToInt (plainValue (*parameters.lfoTarget[(size_t) k])) << " ";
    return text;
}

void InstrumentEditView::timerCallback()
{
    const auto signature = currentLfoSignature();
    if (signature != lfoSignature)
    {
        lfoSignature = signature;
        repaint();
    }
}

// Returns null for a target that no knob carries. Negative targets are ruled out first, or -1
// would match Volume.
ParameterSliderView* InstrumentEditView::knobForLfoTarget (int target)
{
    for (int i = 0; i < numKnobs; ++i)
        if (knobDefs[(size_t) i].lfoTarget >= 0 && knobDefs[(size_t) i].lfoTarget == target)
            return knobs[(size_t) i].get();
    return nullptr;
}

// Marks run from right to left, four to a row, 11 pixels apart. For k = 5 the column is 1 and the
// row is 1, so a knob at (100, 200) that is 90 wide gets its mark at x = 100 + 90 - 15 - 11 = 164
// and y = 200 + 12 + 11 = 223.
juce::Rectangle<float> InstrumentEditView::lfoMarkBounds (juce::Rectangle<int> knob, int k)
{
    return { (float) (knob.getX() + knob.getWidth() - 15 - (k % 4) * 11), (float) (knob.getY() + 12 + (k / 4) * 11), 10.0f, 10.0f };
}

//==============================================================================
void InstrumentEditView::paint (juce::Graphics& g)
{
    // The half pixel inset puts the one pixel outline on pixel centres, so it is drawn sharp and
    // stays inside the bounds.
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) std::max (0, getWidth() - 1), (float) std::max (0, getHeight() - 1));
    g.setColour (theme::colours::panelBackground);
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (box, 10.0f, 1.0f);
}

// The marks and the assignment outlines lie on top of the knobs, which are child components, so
// drawing them in paint would leave them covered.
void InstrumentEditView::paintOverChildren (juce::Graphics& g)
{
    auto& parameters = processor.getParameters();
    for (int k = 0; k < ProcessorParameters::numLfoSlots; ++k)
    {
        const int lfoTrack = juce::roundToInt (plainValue (*parameters.lfoTrack[(size_t) k]));
        if (lfoTrack < 1 || lfoTrack > 12 || lfoTrack != track + 1)
            continue;
        auto* knob = knobForLfoTarget (juce::roundToInt (plainValue (*parameters.lfoTarget[(size_t) k])));
        // A target on the other knob page, or any target in MIDI mode, has no visible knob to
        // mark.
        if (knob == nullptr || ! knob->isVisible())
            continue;
        const auto mark = lfoMarkBounds (knob->getBounds(), k);
        g.setColour (theme::colours::accent);
        g.fillEllipse (mark);
        g.setColour (theme::colours::textOnAccent);
        g.setFont (makeRegularFont (9.0f));
        g.drawText (juce::String (k + 1), mark, juce::Justification::centred, false);
    }

    if (assignIndex >= 0)
    {
        g.setColour (theme::colours::accent.withAlpha ((juce::uint8) 153));
        for (int i = 0; i < numKnobs; ++i)
        {
            const auto& knob = *knobs[(size_t) i];
            if (knobDefs[(size_t) i].lfoTarget < 0 || ! knob.isVisible())
                continue;
            const auto b = knob.getBounds();
            g.drawRoundedRectangle ((float) b.getX() + 1.0f, (float) b.getY() + 1.0f, (float) std::max (0, b.getWidth() - 2),
                                    (float) std::max (0, b.getHeight() - 2), 6.0f, 1.5f);
        }
    }
}

void InstrumentEditView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int iw = std::max (0, w - 8);
    const int top = std::min (h, 24);
    nameLabel.setBounds (8, 0, std::max (0, std::min (iw, 120) - 4), top);

    // The knobs and the waveform keep their old bounds here; they are hidden, and setMidiMode lays
    // them out again when the mode ends.
    if (midiMode)
    {
        const int rest = h - top;
        midiSettings.setBounds (4, top, iw, std::max (0, rest - std::min (rest, 4)));
        return;
    }

    // The knobs sit at the bottom, and the waveform gets what is left between them and the button
    // row. With a size of 800 by 336, iw is 792, the knobs start at 276 in cells 99 wide, the
    // buttons take 24 to 44, and the waveform starts at 48 and is 224 high.
    const int kh = std::min (h - top, 60);
    const int ky = h - kh;
    const int cw = iw / 8;
    // Both pages use the same eight cells, so knobs with equal layoutIndex overlap;
    // updatePageVisibility shows one page of them at a time.
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i]->setBounds (4 + knobDefs[(size_t) i].layoutIndex * cw, ky, cw, kh);

    const int remaining = std::max (0, h - top - kh - 4);
    const int bh = std::min (remaining, 20);
    pageAButton.setBounds (4, top, 28, bh);
    pageBButton.setBounds (36, top, 28, bh);
    eqButton.setBounds (76, top, 34, bh);
    loopButton.setBounds (4 + iw - 48, top, 48, bh);
    reverseButton.setBounds (loopButton.getX() - 4 - 42, top, 42, bh);

    // The min and max keep a low view from pushing the waveform into the knobs: it shrinks to a
    // height of 0 instead.
    const int waveTop = std::min (top + bh + 4, ky);
    const int waveHeight = std::max (0, ky - 4 - waveTop);
    waveform.setBounds (4, waveTop, iw, waveHeight);

    if (waveHeight < 30)
    {
        banner.setBounds (20, waveTop, std::max (0, iw - 32), waveHeight);
    }
    else
    {
        // The banner height takes the parity of the waveform height, so the difference is even and
        // the banner is centred exactly: 224 - 28 = 196 and 225 - 29 = 196 both leave 98 above and
        // below.
        const int bannerHeight = waveHeight % 2 == 1 ? 29 : 28;
        banner.setBounds (20, waveTop + (waveHeight - bannerHeight) / 2, std::max (0, iw - 32), bannerHeight);
    }
}

void InstrumentEditView::visibilityChanged()
{
    if (! isVisible())
        cancelLfoAssign();
}
} // namespace grovik

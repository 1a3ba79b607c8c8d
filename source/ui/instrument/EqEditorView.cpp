/*
 * Every track change made here, by arrow, menu or constructor, runs through setTrack, which moves
 * the processor's analyser tap, lifts any bypass, ends a curve drag and rebinds the fifteen knobs
 * to the new track's parameters. Mute and solo belong to ProjectStateService, so the view does not
 * keep them: a timer and the click handlers read them back into the buttons. The knobs must exist
 * before setTrack first runs, because it dereferences them. The destructor hands the tap and the
 * bypass back to the processor.
 */
#include "ui/instrument/EqEditorView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/ProjectStateService.h"
#include "model/TrackVocabulary.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
// Both tables are indexed by the parameter kind (0 frequency, 1 gain, 2 Q), the same numbering
// getEqParameter takes as its second argument.
constexpr const char* kindCaptions[] = { "Freq", "Gain", "Q" };
constexpr const char* kindTooltips[] = { "eq.freq", "eq.gain", "eq.q" };

juce::String trackDisplayName (int track)
{
    // Built on the first call and kept until the program ends. The index is limited, so a track of
    // -1 gives the first name instead of reading outside the array.
    static const auto names = makeTrackDisplayNames();
    return names[(size_t) juce::jlimit (0, numTracks - 1, track)];
}
} // namespace

EqEditorView::EqEditorView (GrovikAudioProcessor& p, ProjectStateService& s, int initialTrack, std::function<void()> close,
                            std::function<void (int)> changeTrack)
    : processor (p), projectState (s), onDidClose (std::move (close)), onDidChangeTrack (std::move (changeTrack)), curve (p)
{
    // Opaque because paint fills the whole area first; JUCE then need not draw what lies behind.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    theme::styleCaptionLabel (title, "EQ");
    title.setJustificationType (juce::Justification::centredLeft);
    trackPrevious.setIcon (theme::icons::chevronLeft);
    trackNext.setIcon (theme::icons::chevronRight);
    muteButton.fillColour = theme::colours::danger;
    muteButton.hasFillColour = true;
    soloButton.fillColour = theme::colours::danger;
    soloButton.hasFillColour = true;
    bypassButton.softOnStyle = true;

    const std::pair<juce::Button*, const char*> tips[] = { { &trackPrevious, "eq.trackPrev" }, { &trackNext, "eq.trackNext" },
                                                           { &trackName, "eq.track" },         { &muteButton, "eq.mute" },
                                                           { &soloButton, "eq.solo" },         { &resetButton, "eq.reset" },
                                                           { &doneButton, "eq.done" },         { &bypassButton, "eq.bypass" } };
    // The buttons refuse keyboard focus, so a click on one does not take it from this view, where
    // keyPressed handles Escape and G.
    for (const auto& [button, id] : tips)
    {
        button->setTooltip (tooltipText (id));
        button->setWantsKeyboardFocus (false);
    }

    addAndMakeVisible (title);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &trackPrevious, &trackName, &trackNext, &muteButton,
                                                                         &soloButton, &bypassButton, &resetButton, &doneButton, &curve })
        addAndMakeVisible (c);

    // Adding 11 steps back by one without going below zero: track 0 goes to 11, track 5 to 16 % 12
    // = 4.
    trackPrevious.onClick = [this] { selectTrackAndReport ((track + 11) % 12); };
    trackNext.onClick = [this] { selectTrackAndReport ((track + 1) % 12); };
    // The menu is built anew at the click, so its tick sits on the track shown at that moment.
    trackName.onClick = [this] { showMenuModel (buildTrackMenu(), juce::PopupMenu::Options().withTargetComponent (&trackName)); };
    // The wanted state is the opposite of the one shown, and refreshTrackStates then shows what
    // the service holds. In solo mode nothing is written.
    muteButton.onClick = [this] {
        if (! projectState.isInSoloMode())
            projectState.setTrackMuted (track, ! muteButton.getToggleState());
        refreshTrackStates();
    };
    soloButton.onClick = [this] {
        // onClick carries no mouse event, so the Ctrl key is read from the current modifiers while
        // the click is handled.
        const bool additive = juce::ModifierKeys::getCurrentModifiers().isCtrlDown();
        projectState.setTrackSoloed (track, ! soloButton.getToggleState(), additive);
        refreshTrackStates();
    };
    bypassButton.onClick = [this] { setBypass (! bypassed); };
    resetButton.onClick = [this] { resetGains(); };
    doneButton.onClick = [this] { requestClose(); };

    // The analyser reads the live engine's FIFO, which the audio thread fills lock-free.
    curve.tapSource = [&p = processor] (float* buffer, int n) { return p.readEqAnalyser (buffer, n); };

    // Knobs lie band by band, three to a band, at b * 3 + k: the gain of band index 3 is slot 10.
    // setTrack uses the same index for the attachments.
    for (int b = 0; b < numBands; ++b)
        for (int k = 0; k < 3; ++k)
        {
            auto slider = std::make_unique<ParameterSliderView> (processor, processor.getEqParameter (b, k, initialTrack), kindCaptions[k]);
            slider->slider.setTooltip (tooltipText (kindTooltips[k]));
            addAndMakeVisible (*slider);
            sliders[(size_t) (b * 3 + k)] = std::move (slider);
        }

    // Runs last because it works on the finished knobs; it also creates the attachments, which are
    // still empty here.
    setTrack (initialTrack);
    // Ten times a second is enough for the buttons to follow mute and solo changes made elsewhere.
    startTimer (100);
}

EqEditorView::~EqEditorView()
{
    // Stopped first, so no tick reads the track states while the view is being taken down.
    stopTimer();
    // Closing the editor ends the analyser tap and any bypass.
    processor.setEqAnalyserTrack (-1);
    processor.setEqBypassTrack (-1);
    // The attachments are dropped while the sliders they are connected to still exist.
    for (auto& a : attachments)
        a.reset();
    theme::clearLookAndFeelRecursively (*this);
}

// The path for the user's own choices. setTrack alone does not call onDidChangeTrack, so an owner
// that sets the track from outside gets no call back.
void EqEditorView::selectTrackAndReport (int t)
{
    setTrack (t);
    if (onDidChangeTrack)
        onDidChangeTrack (t);
}

void EqEditorView::setTrack (int t)
{
    track = juce::jlimit (0, numTracks - 1, t);
    processor.setEqAnalyserTrack (track);
    // Bypass does not move along with the selection: this passes -1 to the processor, so the track
    // left behind is heard with its EQ again.
    setBypass (false);
    refreshTrackStates();
    trackName.setButtonText (trackDisplayName (track));
    // A handle held across the change belongs to the track it was grabbed on: its drag ends here.
    curve.endDrag();
    curve.track = track;
    curve.repaint();

    for (int b = 0; b < numBands; ++b)
        for (int k = 0; k < 3; ++k)
        {
            const auto i = (size_t) (b * 3 + k);
            // The old attachment must go before the new one is built. Assigning alone would
            // construct the new one first, leaving the slider connected to the parameters of two
            // tracks for that moment.
            attachments[i].reset();
            auto& parameter = processor.getEqParameter (b, k, track);
            sliders[i]->parameter = &parameter;
            sliders[i]->updateBipolarMark();
            attachments[i] = std::make_unique<GVMSliderAttachment> (processor.getParameterState(), parameter.getParameterID(),
                                                                    sliders[i]->slider, "EqEditorView");
        }
}

// The processor takes one track number, with -1 for no bypass, so at most one track is bypassed
// from here. The flag is also copied to the curve, which is repainted with it.
void EqEditorView::setBypass (bool on)
{
    bypassed = on;
    processor.setEqBypassTrack (on ? track : -1);
    bypassButton.setToggleState (on, juce::dontSendNotification);
    bypassButton.setTooltip (tooltipText (on ? "eq.bypass.on" : "eq.bypass"));
    curve.bypassed = on;
    curve.repaint();
}

void EqEditorView::refreshTrackStates()
{
    // Set without notification, because this shows a state and must not act like a click.
    muteButton.setToggleState (projectState.isTrackMuted (track), juce::dontSendNotification);
    soloButton.setToggleState (projectState.isTrackSoloed (track), juce::dontSendNotification);
    // Matches the mute handler, which writes nothing while solo mode is on.
    muteButton.setEnabled (! projectState.isInSoloMode());
}

void EqEditorView::requestClose()
{
    // The lambda holds its own copy of the callback and not `this`, so it stays valid even though
    // running it may delete this editor.
    if (onDidClose)
        juce::MessageManager::callAsync ([close = onDidClose] { close(); });
}

MenuModel EqEditorView::buildTrackMenu()
{
    juce::PopupMenu menu;
    // Item ids start at 1 because a JUCE popup menu returns 0 when it is dismissed without a
    // choice.
    for (int t = 0; t < numTracks; ++t)
        menu.addItem (t + 1, trackDisplayName (t), true, t == track);
    return makeMenuModel (std::move (menu), *this, [this] (int result) {
        if (result <= numTracks)
            selectTrackAndReport (result - 1);
    });
}

// Flattens the response by setting the five gains to 0 dB; frequency and Q keep their values. Each
// gain gets its own gesture, and the host is given the normalised 0..1 value, hence convertTo0to1.
void EqEditorView::resetGains()
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& gain = processor.getEqParameter (b, 1, track);
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (gain.convertTo0to1 (0.0f));
        gain.endChangeGesture();
    }
}

bool EqEditorView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only plain Escape closes. With Shift, Ctrl or Alt held the key goes on to the tests below.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        requestClose();
        return true;
    }
    // Both the typed character and the key code are compared, so G is caught in either case and
    // also when the character differs from the key. Ctrl+G is left to the parent components.
    const auto c = key.getTextCharacter();
    // G would start a Generate in the root view; here it does nothing.
    if ((c == 'g' || c == 'G' || key.getKeyCode() == 'G') && ! mods.isCtrlDown())
        return true;
    return false;
}

//==============================================================================
void EqEditorView::resized()
{
    // Sizes are cut down instead of overlapping when space runs out. At a width of 600 the left
    // group ends at x = 240 and DONE, RESET and BYPASS start at 532, 470 and 400.
    const int W = getWidth(), H = getHeight();
    const int iw = std::max (0, W - 24);
    const int ih = std::max (0, H - 20);
    const int h = std::min (ih, 22);

    int x = 12;
    const int right = 12 + iw;
    auto place = [&x, right, h] (juce::Component& c, int width) {
        const int w = std::max (0, std::min (width, right - x));
        c.setBounds (x, 10, w, h);
        x += w;
    };
    auto gap = [&x, right] (int width) { x += std::max (0, std::min (width, right - x)); };
    place (title, 34);
    place (trackPrevious, 22);
    gap (4);
    place (trackName, 84);
    gap (4);
    place (trackNext, 22);
    gap (10);
    place (muteButton, 22);
    gap (4);
    place (soloButton, 22);

    int r = right;
    // The right group may not pass the end of the left one. As the pieces are taken from the right
    // edge inwards, BYPASS is the first to shrink.
    const int leftLimit = x;
    auto placeRight = [&r, leftLimit, h] (juce::Component& c, int width) {
        const int w = std::max (0, std::min (width, r - leftLimit));
        r -= w;
        c.setBounds (r, 10, w, h);
    };
    auto gapRight = [&r, leftLimit] (int width) { r -= std::max (0, std::min (width, r - leftLimit)); };
    placeRight (doneButton, 56);
    gapRight (6);
    placeRight (resetButton, 56);
    gapRight (6);
    placeRight (bypassButton, 64);

    // The band strip gets its height first and the curve takes the rest. For a height of 400,
    // `below` is 358 and the strip 82, which leaves a = 276 and, after two gaps of 8, a curve 260
    // high.
    const int below = std::max (0, ih - h);
    const int s = std::min (82, below);
    const int a = below - s;
    const int topGap = std::min (a, 8);
    const int bottomGap = std::min (a - topGap, 8);
    curve.setBounds (12, 10 + h + topGap, iw, a - topGap - bottomGap);
    bandStripArea = { 12, 10 + h + a, iw, s };

    const int c = bandStripArea.getWidth() / numBands;
    // Six pixels stay free on either side of a column. A strip 576 wide gives columns of 115, d =
    // 103 and three knobs of 34.
    const int d = c >= 13 ? c - 12 : 0;
    for (int b = 0; b < numBands; ++b)
    {
        int left = d;
        int sx = bandStripArea.getX() + b * c + 6;
        for (int k = 0; k < 3; ++k)
        {
            const int w = std::min (d / 3, left);
            left -= w;
            // The top 22 pixels of the strip are left to the band number and name that paint
            // draws.
            sliders[(size_t) (b * 3 + k)]->setBounds (sx, bandStripArea.getY() + 22, w, std::max (0, bandStripArea.getHeight() - 22));
            sx += w;
        }
    }
}

void EqEditorView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground);
    theme::drawCard (g, getLocalBounds());

    // The same column width as in resized, so the captions stand above their knobs.
    const int c = bandStripArea.getWidth() / numBands;
    const int y = bandStripArea.getY();
    for (int b = 0; b < numBands; ++b)
    {
        const int cx = bandStripArea.getX() + c * b;
        const juce::Rectangle<float> dot ((float) cx + 8.0f, (float) y + 3.0f, 16.0f, 16.0f);
        g.setColour (theme::colours::accent);
        g.fillEllipse (dot);
        g.setColour (theme::colours::textOnAccent);
        g.setFont (makeSemiBoldFont (10.0f));
        g.drawText (juce::String (b + 1), dot, juce::Justification::centred, false);
        g.setColour (theme::colours::controlText);
        g.setFont (makeRegularFont (12.0f));
        g.drawText (EqCurveView::bandNames[b], juce::Rectangle<int> (cx + 30, y, std::max (0, c - 30), 22), juce::Justification::centredLeft, false);
        // The dividing line belongs to the column on its right, so the first band has none.
        if (b > 0)
        {
            g.setColour (theme::colours::outline);
            g.fillRect (cx, y + 6, 1, std::max (0, bandStripArea.getHeight() - 12));
        }
    }
}
} // namespace grovik

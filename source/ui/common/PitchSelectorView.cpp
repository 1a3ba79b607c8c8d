/*
 * Sets one track's pitch from a small card and closes that card on a click outside it. A key
 * press, the reset cross and a learned MIDI note all go through setNote, which stores the pitch in
 * the project, and then showNote, which brings the label and the keyboard into line. Learned notes
 * come by polling: the timer reads two atomics of the processor and takes the note only while the
 * learn target names this card's track. The layer around the card builds it, and when dismissed
 * leaves its parent, releases the learn target and then calls its owner.
 */
#include "ui/common/PitchSelectorView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/ProjectStateService.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr const char* cross = "<path d=\"M7 7l10 10M17 7L7 17\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
                              "stroke-linecap=\"round\"/>";
} // namespace

// The clamp keeps `track` a valid index into defaultTrackPitches. The learn word is the track with
// bit 0x100 set, so track 5 gives 0x105 and track 0 gives 0x100, which stays distinct from the 0
// that means no target.
PitchSelectorView::PitchSelectorView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u, int t, int n)
    : GrovikComponent (p, s, u),
      octaveDown ("octaveDown", theme::icons::chevronLeft),
      octaveUp ("octaveUp", theme::icons::chevronRight),
      reset ("reset", cross),
      track (juce::jlimit (0, 11, t)),
      learnWord (juce::jlimit (0, 11, t) | 0x100),
      note (n)
{
    addAndMakeVisible (reset);
    addAndMakeVisible (octaveDown);
    addAndMakeVisible (noteLabel);
    addAndMakeVisible (octaveUp);
    addAndMakeVisible (keyboard);

    noteLabel.setFont (makeRegularFont (24.0f));
    noteLabel.setColour (juce::Label::textColourId, theme::colours::accent);
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setText (noteName (note), juce::dontSendNotification);

    octaveDown.onClick = [this] { keyboard.shiftOctaves (-1); };
    octaveUp.onClick = [this] { keyboard.shiftOctaves (1); };
    // The cross resets the note; it is no close button (a click outside the card closes it).
    reset.setTooltip (tooltipText ("pitch.reset"));
    reset.onClick = [this] {
        setNote (defaultTrackPitches[(size_t) track]);
        showNote (note);
    };

    // The same octave numbering as noteName, so that key and label agree: note 60 is C3 and note
    // 36 is C1.
    keyboard.octaveForMiddleC = 3;
    keyboard.repaintKeys();
    keyboard.setSelectedNote (note);
    keyboard.onKeyDown = [this] (int pressed) {
        setNote (pressed);
        showNote (note);
    };

    startTimer (33);
}

PitchSelectorView::~PitchSelectorView()
{
    stopTimer();
}

juce::String PitchSelectorView::noteName (int n)
{
    return juce::MidiMessage::getMidiNoteName (n, true, true, 3);
}

void PitchSelectorView::setNote (int newNote)
{
    projectService.setTrackPitch (track, newNote);
    note = newNote;
}

void PitchSelectorView::showNote (int shown)
{
    noteLabel.setText (noteName (shown), juce::dontSendNotification);
    keyboard.setSelectedNote (shown);
}

void PitchSelectorView::timerCallback()
{
    // A target of 0 or another card's word leaves this card alone, and -1 stands for no note to
    // take.
    if (processor.midiLearnTarget.load() != learnWord)
        return;
    const int learned = processor.lastNoteOn.load();
    if (learned == -1)
        return;
    setNote (learned);
    showNote (note);
}

void PitchSelectorView::paint (juce::Graphics& g)
{
    theme::drawCard (g, getLocalBounds());
}

void PitchSelectorView::resized()
{
    // The card is a grid of 12 columns and 5 rows, the top two rows for the controls and the lower
    // three for the keys. At 151 by 110 a column is about 11.9 wide and a row 22 high, which puts
    // the keyboard at (8, 48), 135 by 58.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float c = (W - 8.0f) / 12.0f, r = H / 5.0f;

    const int resetW = (int) (2.0f * c * 0.66f), resetH = (int) (2.0f * r * 0.66f);
    reset.setBounds ((int) (4.0f + (2.0f * c - (float) resetW) / 2.0f + 6.0f), (int) ((2.0f * r - (float) resetH) / 2.0f), resetW, resetH);

    const int arrowW = (int) (2.0f * c * 0.75f), arrowH = (int) r;
    const int arrowY = (int) ((2.0f * r - (float) arrowH) / 2.0f);
    octaveDown.setBounds ((int) (3.0f * c + 4.0f + (2.0f * c - (float) arrowW) / 2.0f + 6.0f), arrowY, arrowW, arrowH);
    noteLabel.setBounds ((int) (5.0f * c + 4.0f), 0, (int) (4.0f * c), (int) (2.0f * r));
    octaveUp.setBounds ((int) (9.0f * c + 4.0f + (2.0f * c - (float) arrowW) / 2.0f - 6.0f), arrowY, arrowW, arrowH);
    keyboard.setBounds (8, juce::roundToInt (2.0f * r) + 4, std::max (0, juce::roundToInt (W) - 16),
                        std::max (0, juce::roundToInt (3.0f * r) - 8));
}

//==============================================================================
PitchSelectorContainerView::PitchSelectorContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                        int track, juce::Rectangle<int> cardBounds, int note,
                                                        std::function<void()> dismiss)
    : onDismiss (std::move (dismiss)),
      card (std::make_unique<PitchSelectorView> (p, s, u, track, note)),
      processor (p),
      learnWord (card->getLearnWord())
{
    // `learnWord` is read from the card in the initialisers, so the header must go on declaring
    // `card` before it.
    addAndMakeVisible (*card);
    card->setBounds (cardBounds);
}

void PitchSelectorContainerView::mouseDown (const juce::MouseEvent& event)
{
    if (card->getBounds().contains (event.getPosition()))
        return;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Only this card's own learn target is cleared: another picker may have taken it meanwhile.
    int expected = learnWord;
    // A failed exchange writes the value it found into its first argument, hence the local copy.
    // With 0x102 here and 0x105 in the processor, 0x105 stays.
    processor.midiLearnTarget.compare_exchange_strong (expected, 0);
    if (onDismiss)
        onDismiss();
}
} // namespace grovik

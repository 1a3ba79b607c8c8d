/*
 * Edits the trigger note of one pad, from clicks on a keyboard or from played notes. open() writes
 * the pad's learn word into the processor's midiLearnTarget, and a timer then polls lastNoteOn and
 * hands what it finds to assignNote() while that word is still in place. Other views can write the
 * same target, so the panel withdraws its word only by compare and exchange. currentPad is -1
 * while the panel is closed, and close() has to withdraw the word before it sets that.
 */
#include "ui/beats/PadNotePanel.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/ProjectStateService.h"
#include "ui/beats/PanelHeader.h"
#include "ui/common/PitchSelectorView.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>
#include <set>

namespace grovik
{
PadNotePanel::PadNotePanel (GrovikAudioProcessor& p, ProjectStateService& s) : processor (p), projectService (s)
{
    setWantsKeyboardFocus (true);
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &downButton, "padnote.down" }, { &upButton, "padnote.up" },       { &learnButton, "padnote.learn" },
        { &doneButton, "padnote.done" }, { &resetButton, "padnote.reset" },
    };
    for (const auto& [button, tip] : buttons)
    {
        button->setLookAndFeel (&buttonLook);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (false);
        button->setTooltip (tooltipText (tip));
        if (button != &learnButton)
            theme::setGhostStyle (*button);
        addAndMakeVisible (*button);
    }
    keyboard.setTooltip (tooltipText ("padnote.key"));
    addAndMakeVisible (keyboard);

    downButton.onClick = [this] { keyboard.shiftOctaves (-1); repaint(); };
    upButton.onClick = [this] { keyboard.shiftOctaves (1); repaint(); };
    learnButton.onClick = [this] { setLearning (! isLearning); };
    doneButton.onClick = [this] { close(); };
    resetButton.onClick = [this] { projectService.resetPadNotes(); refresh(); };
    // A click settles the note, so learning ends with it; otherwise the next timer tick could put
    // the last played note over the clicked one.
    keyboard.onKeyDown = [this] (int note) {
        assignNote (note);
        _disarm();
        isLearning = false;
        _showLearning();
    };
}

PadNotePanel::~PadNotePanel()
{
    stopTimer();
    _disarm();
    // Detaches the buttons from buttonLook, so that none refers to it while the members are
    // destroyed.
    for (auto* button : { &downButton, &upButton, &learnButton, &doneButton, &resetButton })
        button->setLookAndFeel (nullptr);
}

void PadNotePanel::_disarm()
{
    if (currentPad < 0)
        return;
    // For pad 4 the word is 0x204. A failed exchange writes the value it found into expected,
    // which is why a local copy is used; the target itself then stays as it was.
    int expected = learnWordOf (currentPad);
    processor.midiLearnTarget.compare_exchange_strong (expected, 0);
}

void PadNotePanel::_showLearning()
{
    learnButton.setToggleState (isLearning, juce::dontSendNotification);
    repaint();
}

void PadNotePanel::_refreshResetButton() { resetButton.setEnabled (! projectService.arePadNotesDefault()); }

void PadNotePanel::open (int pad)
{
    // _disarm() derives the word from currentPad, so the old pad's word has to be withdrawn before
    // currentPad changes.
    if (currentPad >= 0 && currentPad != pad)
        _disarm();
    currentPad = pad;
    refresh();
    // Cleared before arming, so that a note played before the panel opened isn't taken as the
    // answer.
    processor.lastNoteOn.store (-1);
    processor.midiLearnTarget.store (learnWordOf (pad));
    isLearning = true;
    _showLearning();
    // About 30 ticks a second, which both poll for a note and animate the prompt.
    startTimer (33);
    if (isShowing())
        grabKeyboardFocus();
}

void PadNotePanel::close()
{
    if (currentPad < 0)
        return;
    stopTimer();
    _disarm();
    isLearning = false;
    _showLearning();
    // Set before onClose runs: a handler that hides the panel comes back here through
    // visibilityChanged() and returns at the first test, so onClose isn't called twice.
    currentPad = -1;
    if (onClose)
        onClose();
}

void PadNotePanel::refresh()
{
    if (currentPad < 0)
        return;
    // A set, because pads may share a note; two pads on note 36 mark that key once.
    std::set<int> others;
    for (int pad = 0; pad < GrovikAudioProcessor::numPads; ++pad)
        if (pad != currentPad)
            others.insert (projectService.getPadNote (pad));
    keyboard.setHeldNotes (others);
    keyboard.setSelectedNote (projectService.getPadNote (currentPad));
    _refreshResetButton();
    repaint();
}

void PadNotePanel::assignNote (int note)
{
    // The test for an unchanged note matters during learning: lastNoteOn keeps its value between
    // ticks, and without the test each tick would write the same note to the project again.
    if (currentPad < 0 || note == projectService.getPadNote (currentPad))
        return;
    projectService.setPadNote (currentPad, note);
    keyboard.setSelectedNote (note);
    _refreshResetButton();
    repaint();
}

void PadNotePanel::setLearning (bool on)
{
    // Turning learning on without an open pad takes the other branch and leaves it off.
    if (on && currentPad >= 0)
    {
        processor.lastNoteOn.store (-1);
        processor.midiLearnTarget.store (learnWordOf (currentPad));
        isLearning = true;
    }
    else
    {
        _disarm();
        isLearning = false;
    }
    _showLearning();
}

void PadNotePanel::timerCallback()
{
    // Comes before the learning test, so the button also follows notes that were changed outside
    // this panel.
    _refreshResetButton();
    if (! isLearning || currentPad < 0)
        return;
    if (processor.midiLearnTarget.load() == learnWordOf (currentPad))
    {
        // The value isn't cleared after use and learning stays armed, so a further note replaces
        // the one before it.
        const int held = processor.lastNoteOn.load();
        if (held != -1)
            assignNote (held);
        // Repaints just the header strip with the note name and the pulsing prompt, not the
        // keyboard.
        repaint (12, 7, std::max (0, getWidth() - 24), 18);
        return;
    }
    // Another view armed its own learning: this panel stops without touching that word.
    isLearning = false;
    _showLearning();
}

bool PadNotePanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Escape is taken; with a modifier, or with no pad open, the key is left to the
    // parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown()
        || mods.isAltDown() || currentPad < 0)
        return false;
    close();
    return true;
}

void PadNotePanel::visibilityChanged()
{
    if (! isVisible())
        close();
}

void PadNotePanel::paint (juce::Graphics& g)
{
    using namespace theme;
    drawCard (g, getLocalBounds());
    if (currentPad < 0)
        return;

    const auto noteArea = PanelHeader::draw (g, "PAD " + juce::String (currentPad + 1),
                                             PitchSelectorView::noteName (projectService.getPadNote (currentPad)), 36, getWidth());
    // The prompt gets what is left between the note name and the octave button, less 8 pixels; a
    // narrow panel gives width 0 rather than a negative one.
    const juce::Rectangle<int> promptArea (noteArea.getRight(), 7, std::max (0, downButton.getX() - 8 - noteArea.getRight()), 18);
    g.setFont (makeRegularFont (12.0f));
    if (isLearning)
    {
        const double t = juce::Time::getMillisecondCounterHiRes() / 1200.0;
        // One pulse takes 1.2 seconds. The opacity is 1 at its start, falls to 0.35 halfway and
        // rises again.
        const float alpha = 0.675f + 0.325f * (float) std::cos (juce::MathConstants<double>::twoPi * (t - std::floor (t)));
        g.setColour (colours::accent.withMultipliedAlpha (alpha));
        g.drawText ("Play a note", promptArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (colours::secondaryText);
        g.drawText ("Click a key", promptArea, juce::Justification::centredLeft, true);
    }

    const int first = keyboard.firstVisibleNote;
    // The last key shown, inclusive: from note 48 with two octaves it is 48 + 24 - 1 = 71.
    const int last = first + 12 * keyboard.octaveCount - 1;
    g.setFont (makeRegularFont (11.5f));
    g.setColour (colours::secondaryText);
    g.drawText (PitchSelectorView::noteName (first) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))
                    + PitchSelectorView::noteName (last),
                juce::Rectangle<int> (downButton.getRight() + 2, 8, 58, 16), juce::Justification::centred, false);
}

void PadNotePanel::resized()
{
    // The header is laid out from the right edge, and paint() relies on the gap between the octave
    // buttons. At width 400 the left one ends at 146, the range text runs from 148 to 206 and the
    // right one starts at 208.
    const int W = getWidth(), H = getHeight();
    doneButton.setBounds (W - 52, 8, 40, 16);
    learnButton.setBounds (W - 104, 8, 46, 16);
    resetButton.setBounds (W - 164, 8, 54, 16);
    upButton.setBounds (W - 192, 8, 22, 16);
    downButton.setBounds (W - 276, 8, 22, 16);
    keyboard.setBounds (12, 31, std::max (0, W - 24), std::max (0, H - 39));
}
} // namespace grovik

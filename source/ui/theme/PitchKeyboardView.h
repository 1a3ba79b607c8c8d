#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace grovik
{
// A piano keyboard showing whole octaves of the 128 MIDI notes, as many as fit the width. It
// marks the selected note and the held notes and reports key presses; the owner decides what
// a press means and scrolls the window.
class PitchKeyboardView : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int octaveWidth = 133;

    class Key : public juce::Component
    {
    public:
        Key (PitchKeyboardView& owner, bool isBlack);
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }

        PitchKeyboardView& owner;
        const bool isBlack;
        int note = 0;
    };

    PitchKeyboardView();

    void setSelectedNote (int note);
    void setHeldNotes (std::set<int> notes);
    void shiftOctaves (int octaves);
    void repaintKeys();

    int maxFirstVisibleNote() const { return 12 * std::max (0, (128 - 12 * octaveCount) / 12); }
    static juce::String keyLabelFor (int note, int octaveForMiddleC);

    void resized() override;

    std::function<void (int)> onKeyDown, onKeyUp;
    int selectedNote = 48;
    int firstVisibleNote = 36;
    int octaveCount = 1;
    int octaveForMiddleC = 3;
    std::set<int> heldNotes;
    std::vector<std::unique_ptr<Key>> whiteKeys, blackKeys;

private:
    void rebuildKeys();
    void recentreOn (int note);
    void layoutKeys();
};
} // namespace grovik

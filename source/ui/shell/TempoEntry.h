#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace grovik
{
// The own transport's tempo in the top bar: a small box showing the beats per minute above a
// "BPM" caption. Dragging up or down changes it by one per pixel and each notch of the mouse
// wheel by one; with Shift held both take tenths. A double click opens a field in which the
// tempo is typed; Return or a click elsewhere takes it, Escape leaves the tempo as it was.
class TempoEntry : public juce::Slider
{
public:
    static constexpr double minimumBpm = 40.0;
    static constexpr double maximumBpm = 300.0;
    static constexpr double defaultBpm = 120.0;
    static constexpr double coarseStep = 1.0;
    static constexpr double fineStep = 0.1;

    TempoEntry();
    ~TempoEntry() override;

    // The tempo a typed text stands for, limited to the range and to tenths; nothing when the
    // text is not a plain decimal number ("97.5" and "97,5" read alike).
    static std::optional<double> parseTypedTempo (const juce::String& text);
    // "120" for a whole tempo, "97.5" otherwise.
    static juce::String displayText (double bpm);

    // Opens the typing field over the number (what a double click does).
    void beginTyping();
    bool isTyping() const { return typingField != nullptr; }
    juce::TextEditor* getTypingField() const { return typingField.get(); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

private:
    static double stepFor (const juce::ModifierKeys&);
    void moveBy (double amount);
    void finishTyping (bool commit);
    juce::Rectangle<int> numberArea() const;

    std::unique_ptr<juce::TextEditor> typingField;
    bool typingFinishing = false;
    bool dragging = false;
    float lastDragY = 0.0f;
    // The dragged tempo before it is limited to tenths, so slow fine drags add up.
    double dragValue = defaultBpm;
    // Smooth wheels (touch pads) send fractions of a notch; they add up to whole steps.
    float wheelAmount = 0.0f;
};
} // namespace grovik

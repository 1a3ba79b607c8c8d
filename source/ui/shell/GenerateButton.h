#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace grovik
{
// The large pill-shaped Generate button: a two-line caption and three dots that turn while a
// generation runs.
class GenerateButton : public juce::Button, public juce::Timer
{
public:
    static constexpr int tickMs = 33;
    static constexpr int ticksPerLabelRefresh = 6;
    static constexpr float spinStep = 0.10471976f;

    explicit GenerateButton (const juce::String& name);
    ~GenerateButton() override;

    void startSpinning();
    void stopSpinning();

    bool isSpinning() const noexcept { return spinning; }
    float getAngle() const noexcept { return angle; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }

    // The centres of the three dots in the button's coordinates, after rotation.
    std::array<juce::Point<float>, 3> dotCentres() const;

    std::function<std::pair<juce::String, juce::String>()> labelProvider;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
    void timerCallback() override;

private:
    bool spinning = false;
    float angle = 0.0f;
    int tickCount = 0;
    juce::String title { "Generate" }, subtitle;
};
} // namespace grovik

/*
 * Checks how sliders are bound to parameters: the step and skew the attachment gives a slider, the
 * mark for bipolar knobs, the reset on a double click, and the overlay card with the master
 * volume. ShapesProcessor supplies parameters with chosen ranges and defaults, while the real
 * GrovikAudioProcessor supplies the volume. The tests drive a slider or a parameter and read the
 * other side at once, without running a message loop, so changes have to travel synchronously in
 * both directions. Sliders and views are declared before their attachments, which are therefore
 * destroyed first.
 */
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/VolumeMeterView.h"
#include "ui/theme/ParameterWidgets.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// A processor holding a few parameters of the shapes the attachment must tell apart.
class ShapesProcessor : public juce::AudioProcessor
{
public:
    // makeLayout() is static because it runs while `state` is still being constructed.
    ShapesProcessor() : state (*this, nullptr, "shapes", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The id is also the display name; the caption check for ParameterSliderView relies on
        // that.
        auto add = [&layout] (const char* id, juce::NormalisableRange<float> range, float defaultValue) {
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, range, defaultValue));
        };
        add ("fine", { 0.0f, 1.0f, 0.005f }, 0.3f);
        add ("coarse", { -10.0f, 10.0f, 0.1f }, 0.0f);
        // An interval of 0 means a continuous range, and 0.3 is the skew.
        add ("skewed", { 20.0f, 20000.0f, 0.0f, 0.3f }, 1000.0f);
        // The final `true` makes the skew symmetric around the middle of the range.
        add ("symmetric", { -1.0f, 1.0f, 0.005f, 0.5f, true }, 0.0f);
        // The next two ranges have no step, so their defaults stay exactly 0.02 and 0.005 from the
        // centre. The bipolar test expects the first to count as off centre and the second as
        // centred.
        add ("offCentre", { 0.0f, 1.0f }, 0.52f);
        add ("nearCentre", { 0.0f, 1.0f }, 0.505f);
        return layout;
    }

    const juce::String getName() const override { return "Shapes"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

TEST (SliderAttachment, StepFollowsTheParameterAndTheInterval)
{
    ShapesProcessor shapes;
    struct Case
    {
        const char* id;
        // The step asked of the attachment; 0 asks for none and leaves the choice to the
        // attachment.
        double interval;
        double expectedStep;
        double expectedSkew;
    };
    const Case cases[] = {
        { "fine", 0.0, 0.01, 1.0 },    // a 0.005 grid is shown in hundredths
        { "fine", 0.5, 0.5, 1.0 },
        { "coarse", 0.0, 0.1, 1.0 },   // the attachment's own step stays
        { "coarse", 2.0, 2.0, 1.0 },
        { "skewed", 0.0, 0.0, 0.3 },   // skewed ranges keep JUCE's range and step
        { "skewed", 5.0, 0.0, 0.3 },
    };
    for (const auto& c : cases)
    {
        juce::Slider slider;
        GVMSliderAttachment attachment (shapes.state, c.id, slider, juce::String ("test/") + c.id, c.interval);
        ASSERT_NE (attachment.attachment, nullptr) << c.id;
        EXPECT_NEAR (slider.getInterval(), c.expectedStep, 1.0e-6) << c.id << " interval " << c.interval;
        EXPECT_NEAR (slider.getSkewFactor(), c.expectedSkew, 1.0e-6) << c.id;
        const double plain = shapes.state.getParameter (c.id)->convertFrom0to1 (shapes.state.getParameter (c.id)->getValue());
        // Linear sliders must sit on a step counted from the minimum. "fine" at 0.5 has the
        // default 0.3, which is 0.6 steps, rounds to one step and gives 0.5. Skewed cases expect
        // the plain value, which also avoids dividing by their step of 0.
        const double expected = c.expectedSkew == 1.0
                                    ? slider.getMinimum() + std::round ((plain - slider.getMinimum()) / c.expectedStep) * c.expectedStep
                                    : plain;
        EXPECT_NEAR (slider.getValue(), expected, 1.0e-4)
            << c.id << ": the value survives the new range, on its step";
    }

    juce::Slider symmetric;
    // A symmetric skew counts as skewed too: the requested 0.5 is ignored and the parameter's own
    // 0.005 stays.
    GVMSliderAttachment keepsSkew (shapes.state, "symmetric", symmetric, "test/symmetric", 0.5);
    EXPECT_TRUE (symmetric.isSymmetricSkew());
    EXPECT_NEAR (symmetric.getInterval(), 0.005, 1.0e-9);

    juce::Slider unbound;
    unbound.setRange (0.0, 10.0, 0.25);
    // An unknown parameter id leaves the inner attachment null and the slider's range as it was,
    // even though a step of 1.0 is passed.
    GVMSliderAttachment missing (shapes.state, "nope", unbound, "test/missing", 1.0);
    EXPECT_EQ (missing.attachment, nullptr);
    EXPECT_EQ (unbound.getInterval(), 0.25);
}

TEST (SliderAttachment, MovesTheParameterAndLogsItsDestruction)
{
    ShapesProcessor shapes;
    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } capture;
    // JUCE does not take ownership of the logger. The inner block ends the attachment's life while
    // this one is still current, so the destructor's line is captured.
    juce::Logger::setCurrentLogger (&capture);
    {
        juce::Slider slider;
        GVMSliderAttachment attachment (shapes.state, "coarse", slider, "Strip/Coarse");
        // The synchronous notification makes the parameter change before setValue() returns.
        slider.setValue (4.0, juce::sendNotificationSync);
        EXPECT_NEAR (shapes.state.getRawParameterValue ("coarse")->load(), 4.0f, 1.0e-4f);
    }
    // Unset before `capture` leaves scope, or JUCE would keep a pointer to a dead logger.
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_TRUE (capture.lines.contains ("~GVMSliderAttachment: Strip/Coarse"));
}

TEST (ParameterSlider, BipolarMarkLayoutAndDoubleClickReset)
{
    GrovikAudioProcessor processor;
    ShapesProcessor shapes;
    struct Case
    {
        const char* id;
        bool bipolar;
    };
    // The defaults of "coarse" and "nearCentre" lie at 0.5 and 0.505 of their ranges and get the
    // mark; 0.52 and 0.3 do not.
    for (const auto& c : { Case { "coarse", true }, Case { "nearCentre", true }, Case { "offCentre", false }, Case { "fine", false } })
    {
        ParameterSliderView view (processor, *shapes.state.getParameter (c.id), {});
        EXPECT_EQ ((bool) view.slider.getProperties()["bipolar"], c.bipolar) << c.id;
        EXPECT_EQ (view.caption, c.id) << "an empty caption is the parameter's name";
    }

    juce::RangedAudioParameter& volume = *processor.getParameters().masterVolume;
    ParameterSliderView view (processor, volume, "VOLUME");
    view.setSize (120, 90);
    EXPECT_EQ (view.captionLabel.getBounds(), juce::Rectangle<int> (0, 0, 120, 12));
    // The knob is inset by 10 on each side, 120 - 20 = 100, and starts below the 12 high caption.
    // It ends at 12 + 76 = 88, which leaves 2 at the bottom.
    EXPECT_EQ (view.slider.getBounds(), juce::Rectangle<int> (10, 12, 100, 76));

    GVMSliderAttachment attachment (processor.getParameterState(), volume.getParameterID(), view.slider, "test/volume");
    // Moved away from the default first, so that the reset has something to undo.
    volume.setValueNotifyingHost (0.1f);
    view.handleDoubleClick();
    EXPECT_FLOAT_EQ (volume.getValue(), volume.getDefaultValue());
    EXPECT_NEAR (view.slider.getValue(), 0.0, 1.0e-3) << "the knob follows: 0 dB";

    int custom = 0;
    // Once set, this callback runs instead of the reset, so the parameter must keep the 0.1 given
    // to it below.
    view.onDoubleClick = [&] { ++custom; };
    volume.setValueNotifyingHost (0.1f);
    view.handleDoubleClick();
    EXPECT_EQ (custom, 1);
    EXPECT_FLOAT_EQ (volume.getValue(), 0.1f) << "the owner's action replaces the reset";
}

TEST (MasterVolumeOverlay, CardKnobAndOutsideClick)
{
    GrovikAudioProcessor processor;
    juce::Component root;
    root.setSize (1074, 563);
    int dismissed = 0;
    auto overlay = std::make_unique<MasterControlsOverlayView> (processor, juce::Rectangle<int> (854, 50, 120, 104), [&] { ++dismissed; });
    root.addAndMakeVisible (*overlay);
    overlay->setBounds (root.getLocalBounds());
    // The card's rectangle, inset by 10 at the sides and 8 at the top and bottom: 854 + 10, 50 +
    // 8, 120 - 20, 104 - 16.
    EXPECT_EQ (overlay->knob->getBounds(), juce::Rectangle<int> (864, 58, 100, 88));
    EXPECT_EQ (overlay->knob->captionLabel.getText(), "VOLUME");
    EXPECT_EQ (overlay->knob->slider.getTooltip(), tooltipText ("top.volume"));
    ASSERT_NE (overlay->attachment->attachment, nullptr);

    overlay->knob->slider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getParameters().masterVolume->get(), -12.0f, 0.01f);

    // The overlay fills the root, so its coordinates are the root's. The card spans x 854 to 974
    // and y 50 to 154: this press is inside it and the next one is outside.
    overlay->mouseDown (brindlex::test::mouseEventAt (*overlay, { 900.0f, 100.0f }));
    EXPECT_EQ (dismissed, 0);
    overlay->mouseDown (brindlex::test::mouseEventAt (*overlay, { 100.0f, 300.0f }));
    EXPECT_EQ (dismissed, 1);
    // The overlay takes itself out of its parent but does not delete itself; the unique_ptr still
    // owns it, so it can be asked here.
    EXPECT_EQ (overlay->getParentComponent(), nullptr);
}
} // namespace

#pragma once

#include "ui/common/MenuModel.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ParameterWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// One of the sixteen send effects as the panel shows it.
struct SendEffectInfo
{
    const char* name;
    const char* buttonText;
    const char* captionA;
    const char* captionB;
};

// The effect f 0..15 (clamped) of the vocabulary.
const SendEffectInfo& sendEffectInfo (int effect);
// The tooltip slug of a name: lower case, blanks as "-", anything else outside a-z, 0-9 and "-"
// dropped ("Tape echo" -> "tape-echo").
juce::String sendEffectSlug (const juce::String& name);
// A slot volume: "-inf dB" at -40 and below, else signed with one decimal (never "-0.0").
juce::String sendVolumeText (double dB);

class GlobalFXPanelView;

// The controls of one effect slot of a send bus; the controls are children of the panel.
struct SendSlotControls
{
    SendSlotControls (GlobalFXPanelView& panel, int bus, bool isSlot2, juce::RangedAudioParameter& type,
                      juce::RangedAudioParameter& a, juce::RangedAudioParameter& b, juce::RangedAudioParameter& volume);
    ~SendSlotControls();

    // The effect the type parameter holds now: -1 Off (slot 2 only), else 0..15 unclamped.
    int currentEffect() const;

    GlobalFXPanelView& panel;
    int bus;
    bool isSlot2;
    juce::RangedAudioParameter& typeParameter;
    juce::RangedAudioParameter& aParameter;
    juce::RangedAudioParameter& bParameter;
    KnobStyleButton effectButton;
    ParameterSliderView aKnob, bKnob, volumeKnob;
    std::unique_ptr<GVMSliderAttachment> aAttachment, bAttachment, volumeAttachment;
    std::unique_ptr<juce::ParameterAttachment> typeWatcher;
};

// The controls of one send bus: a header, two effect slots and the low and high cut knobs.
struct SendBusControls
{
    SendBusControls (GlobalFXPanelView& panel, int bus);
    ~SendBusControls();

    juce::Label header;
    std::unique_ptr<SendSlotControls> slot1, slot2;
    juce::Label cutLabel;
    ParameterSliderView lowCutKnob, highCutKnob;
    std::unique_ptr<GVMSliderAttachment> lowCutAttachment, highCutAttachment;
};

// The "FX" page of the instrument screen: the three send buses side by side, every control bound
// to a host parameter. It keeps no state of its own apart from its layout.
class GlobalFXPanelView : public juce::Component
{
public:
    explicit GlobalFXPanelView (GrovikAudioProcessor&);
    ~GlobalFXPanelView() override;

    // The effect menu of a slot (ids: 1 "Off" on slot 2, f + 2 for effect f) with what a result
    // does. showEffectMenu shows it at the slot's button.
    MenuModel buildEffectMenu (SendSlotControls& slot);
    void showEffectMenu (SendSlotControls& slot);
    // Brings a slot's button, knobs, captions, texts and tooltips in line with its type.
    void refreshSlot (SendSlotControls& slot);

    void paint (juce::Graphics&) override;
    void resized() override;

    GrovikAudioProcessor& processor;
    juce::Label title;
    std::array<std::unique_ptr<SendBusControls>, 3> buses;

private:
    // A chosen id of the effect menu: the slot's new type, and a new effect's own A and B.
    void applyEffectChoice (SendSlotControls& slot, int result);
    void layoutSlot (SendSlotControls& slot, juce::Rectangle<int> area);

    int areaX = 4, areaTop = 0, areaWidth = 0, areaHeight = 0, columnWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalFXPanelView)
};
} // namespace grovik

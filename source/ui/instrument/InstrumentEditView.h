#pragma once

#include "model/ProjectStateService.h"
#include "ui/instrument/SampleWaveformView.h"
#include "ui/instrument/TrackMidiSettingsView.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ParameterWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// The sound of one drum track: thirteen knobs on two pages, the drive character, the sample's
// play region with its reverse and loop switches, the way to its EQ, and the knob side of LFO
// assignment. A track routed to MIDI shows its MIDI settings instead. A region gesture on the
// waveform is one undo step "Edit sample region", stored at its release: while the button is
// held the waveform shows the region being drawn, and another edit made meanwhile keeps its own
// step.
class InstrumentEditView : public juce::Component, public ProjectStateService::Listener, public juce::Timer
{
public:
    // A left press that starts a click sequence calls onClick.
    class ClickListener : public juce::MouseListener
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.mods.isLeftButtonDown() && e.getNumberOfClicks() == 1 && onClick)
                onClick();
        }
        std::function<void()> onClick;
    };

    struct KnobDef
    {
        const char* caption;
        const char* parameterWord;
        const char* attachmentName;
        int page;         // 0 A, 1 B
        int layoutIndex;  // cell in the knob row
        const char* tooltipKey;
        int lfoTarget;    // -1: no LFO reaches it
    };
    static constexpr int numKnobs = 13;
    static const std::array<KnobDef, numKnobs> knobDefs;
    static constexpr int driveKnob = 5, attackKnob = 12, decayKnob = 4;

    // Which knob page every sound page shows: 0 A, 1 B.
    static int currentPage;

    InstrumentEditView (GrovikAudioProcessor&, ProjectStateService&);
    ~InstrumentEditView() override;

    void setTrack (int track);
    int getTrack() const noexcept { return track; }
    void setMidiMode (bool on);
    bool isMidiMode() const noexcept { return midiMode; }
    void refreshRegion();
    void updatePageVisibility();
    void showKnobPage (int page);

    // LFO assignment: the container starts it; a click on an assignable knob or on the banner
    // ends it.
    void startLfoAssign (int lfo);
    void assignLfoTo (int lfoTarget);
    void finishLfoAssign();
    void cancelLfoAssign();
    // Caption of the Drive knob for a DriveMode value.
    static juce::String driveCaption (float choiceIndex);
    void cycleDriveMode();
    // "track:target " per LFO slot, as the timer compares it.
    juce::String currentLfoSignature() const;

    void onDidRestoreProjectState() override;
    void onDidChangeSampleRegion (int track) override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    ParameterSliderView& getKnob (int index) { return *knobs[(size_t) index]; }
    // The assignable knob with that LFO target, or null.
    ParameterSliderView* knobForLfoTarget (int target);
    // Bounds of the LFO mark of slot k on a knob with those bounds.
    static juce::Rectangle<float> lfoMarkBounds (juce::Rectangle<int> knobBounds, int slot);

    std::function<void (const juce::File&)> onDidDropSample;
    std::function<void()> onDidRejectSample;
    std::function<void (int track)> onDidRequestEq;
    std::function<void()> onDidFinishLfoAssign;

    bool bindingInProgress = false;
    int assignIndex = -1;
    juce::String lfoSignature;

    TrackMidiSettingsView midiSettings;
    juce::Label nameLabel;
    SampleWaveformView waveform;
    KnobStyleButton reverseButton { "REV" }, loopButton { "LOOP" };
    KnobStyleButton pageAButton { "A" }, pageBButton { "B" }, eqButton { "EQ" };
    KnobStyleButton banner;

private:
    void applyAttackGuard();
    void applyDecayGuard();
    void flipRegionFlag (bool reverse);
    // Stores a region gesture's result for the track it began on: its start and end, over the
    // flags the project holds now.
    void storeRegionStroke (const sample::Region& drawn);
    juce::RangedAudioParameter* trackParameter (const char* word, int forTrack) const;
    static void setWithGesture (juce::RangedAudioParameter& parameter, float value);

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    int track = 0;
    // The track the running region gesture began on.
    int regionStrokeTrack = 0;
    bool midiMode = false;
    std::array<std::unique_ptr<ParameterSliderView>, numKnobs> knobs;
    std::array<std::unique_ptr<GVMSliderAttachment>, numKnobs> attachments;
    std::unique_ptr<juce::ParameterAttachment> driveModeAttachment;
    ClickListener driveCaptionListener;
    std::array<ClickListener, numKnobs> assignListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEditView)
};
} // namespace grovik

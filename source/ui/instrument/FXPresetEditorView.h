#pragma once

#include "model/FxModel.h"
#include "model/ProjectStateService.h"
#include "ui/instrument/FxEditorControls.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace grovik
{
// The value text of a continuous FX parameter by its unit: "+7 st", "4 steps", "8 bit",
// "632 Hz" / "20.0 kHz" (0..1 mapped onto 20 Hz..20 kHz), "-inf" / "+3.5 dB", else a percent.
juce::String formatFxParamValue (int fxType, int param, float value);

// Note divisions: knob positions 0..5 and the three feels (straight, triplet, dotted).
extern const std::array<float, 6> divisionBaseSteps;
extern const std::array<const char*, 6> divisionBaseLabels;
extern const std::array<float, 3> feelFactors;

// The panel in which the user edits the four presets (A to D) of the effect one FX row plays.
// The root view owns it, chooses the row and the preset, and shows it over the pad area.
// A knob gesture (a drag, a double-click back to the default, a wheel turn) is one undo step
// "Edit FX preset", stored when the gesture ends: while the button is held the knob shows the
// value being drawn, also over a refresh, and another edit made meanwhile keeps its own step.
// When the knob's parameter changes under a held knob (an undo, a redo or a load gives its row
// another effect), the stroke ends with what was drawn until then: the release stores that on
// the parameter it was drawn on, and the rest of the drag draws nothing.
class FXPresetEditorView : public juce::Component,
                           public juce::TooltipClient,
                           public ProjectStateService::Listener,
                           public juce::ValueTree::Listener
{
public:
    explicit FXPresetEditorView (ProjectStateService&);
    ~FXPresetEditorView() override;

    // Re-reads the rack and brings every control up to date.
    void refresh();
    void updateParamControl (int param);
    void layoutParamControls();
    void applyDivisionFeel();
    void resetPreset();
    juce::Rectangle<int> getEffectNameBounds() const;

    // ProjectStateService::Listener
    void onDidRestoreProjectState() override { refresh(); }
    void onDidChangeFx (int slot) override;
    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::String getTooltip() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    ProjectStateService& projectState;
    int selectedRow = 0;     // the owner clamps it to 0..3, then calls refresh
    int fxType = -1;
    int selectedPreset = 0;  // the owner clamps it to 0..3, then calls refresh
    int feelIndex = 0;

    // The running knob gesture: what it edits (taken at its start) and the last value drawn.
    // `cut`: the knob shows another parameter now; the value drawn before stays, no more is drawn.
    struct KnobStroke
    {
        bool active = false, changed = false, cut = false;
        int fxType = -1, preset = 0, param = 0;
        float value = 0.0f;
    };
    KnobStroke stroke;

    juce::Rectangle<int> effectNameArea, padLabelArea, titleArea, contentArea;
    juce::Rectangle<int> rowSeparator, levelSeparator;
    struct RowLabel
    {
        juce::String text;
        juce::Rectangle<int> area;
    };
    std::vector<RowLabel> rowLabels;

    theme::IconButton padPrevious, padNext;
    KnobStyleButton rowSwitch { "ON" };
    std::array<KnobStyleButton, numFxPresets> presetButtons;
    KnobStyleButton resetButton { "RESET" };
    std::array<FXParamKnob, numFxParams> knobs;
    std::array<FXSegmentedControl, numFxParams> choiceStrips;
    FXSegmentedControl feelStrip;

    std::function<void (int pad)> onDidRequestPad;
    std::function<void (int row, int preset)> onDidSelectPreset;

private:
    void knobEdited (int param);
    void beginKnobStroke (int param);
    void endKnobStroke (int param);
    // The value knob `param` stands for: its own, or for a division its position and the feel.
    float knobValue (int param) const;
    static bool isDivision (const FxParamSpec& def) { return def.unit == "div"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXPresetEditorView)
};
} // namespace grovik

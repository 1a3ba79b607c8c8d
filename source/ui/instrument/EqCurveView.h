#pragma once

#include "ui/instrument/SpectrumAnalyser.h"
#include "ui/theme/HeldDragWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
class GrovikAudioProcessor;

// The EQ editor's graph: the summed response of a track's five EQ bands over 20 Hz..20 kHz,
// a peak-hold spectrum of the track behind it and one numbered handle per band. Dragging a
// handle sets frequency and gain, Alt-drag or the wheel sets Q, a double-click flattens the
// gain. The bands are host parameters, written with change gestures; the view keeps no copy.
class EqCurveView : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    static constexpr int numBands = 5;
    // The bands in display order, as the graph's hover line and the editor's columns name them.
    static constexpr const char* bandNames[numBands] = { "Low shelf", "Bell 1", "Bell 2", "Bell 3", "High shelf" };

    explicit EqCurveView (GrovikAudioProcessor&);
    ~EqCurveView() override;

    // Response in dB of one band at frequency f (44100 Hz biquads): type 1 low shelf, 2 high
    // shelf, anything else peak. 0 when |gain| < 0.05 dB.
    static double bandResponseDb (int type, double f0, double gainDb, double q, double f);
    static int bandType (int band) { return band == 0 ? 1 : band == numBands - 1 ? 2 : 0; }

    // Geometry of the plot (see paint): frequency <-> x, gain -> y.
    float xForFrequency (double f) const;
    double frequencyForX (double x) const;
    float yForGain (double g) const;
    juce::Point<float> handlePosition (int band) const;
    int nearestBand (juce::Point<float> point) const;
    // Writes a band's parameter (kind 0 frequency, 1 gain, 2 Q), limited and snapped to its
    // range; the gestures are the caller's.
    void setBandParam (int band, int kind, double value);
    juce::AudioParameterFloat& bandParameter (int band, int kind) const;

    bool updateAnalyser();

    // Ends a handle drag: the host gestures its press began end, each once, and the pointer moves
    // nothing until the next press. The release calls it, and so does whatever takes the drag
    // away first: the view's end (the EQ editor closed by Escape, the editor window closed), the
    // owner's change of track, or the view no longer shown (its editor hidden or minimised by the
    // host) while the handle is held.
    void endDrag();

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    GrovikAudioProcessor& processor;
    int track = 0;
    bool bypassed = false;
    int hoverBand = -1;
    int dragBand = -1;
    std::array<float, 3> dragStartValues {};
    juce::Point<float> dragStartHandle;
    std::function<int (float*, int)> tapSource;
    SpectrumAnalyser analyser;
    std::array<float, numBands * 3> lastValues {};

private:
    float plotWidth() const { return std::max (0.0f, (float) getWidth() - 16.0f); }
    float plotHeight() const { return std::max (0.0f, (float) getHeight() - 20.0f); }
    void setHover (int band);
    double summedResponseDb (double f) const;

    // The parameters whose gestures the running drag began (null when none is open): its end
    // ends these, whatever track the view shows by then.
    std::array<juce::AudioParameterFloat*, 3> dragGestures {};
    HeldDragWatch hiddenWhileHeld { [this] { endDrag(); } };
};
} // namespace grovik

/*
 * Draws the combined response of a track's EQ bands over a spectrum and lets the mouse edit those
 * bands. Band values live in the processor's parameters, reached through bandParameter, so
 * painting, hit testing and dragging work on the same state. A timer compares them with the values
 * last seen and repaints on a difference, which is also how an edit made here reaches the screen.
 * A press opens change gestures on the nearest band's three parameters, drags write through
 * setBandParam, and endDrag must follow to close what the press opened.
 */
#include "ui/instrument/EqCurveView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>
#include <complex>
#include <utility>

namespace grovik
{
namespace
{
// A fixed rate for drawing the curve. The plot's 20 Hz to 20 kHz lies below half of it, which
// keeps the tangent in bandResponseDb positive and finite for centre frequencies in that span.
constexpr double analysisRate = 44100.0;
} // namespace

EqCurveView::EqCurveView (GrovikAudioProcessor& p) : processor (p)
{
    setTooltip (tooltipText ("sound.peq"));
    // About 30 checks a second. Polling replaces parameter listeners, so changes from the host
    // show up through the same path as drags.
    startTimer (33);
}

// Ends a drag that is still running, since the host would otherwise be left with gestures that
// were begun and never ended.
EqCurveView::~EqCurveView()
{
    stopTimer();
    endDrag();
}

// Evaluates one second-order filter at frequency f: type 1 is a low shelf, 2 a high shelf, and
// other values a peak. The coefficients stay unnormalised because only the ratio of numerator to
// denominator counts.
double EqCurveView::bandResponseDb (int type, double f0, double gainDb, double q, double f)
{
    // At zero gain a shelf's numerator equals its denominator only for q = 1/sqrt(2), so this
    // return is what keeps a 0 dB shelf flat at other q values. paint uses the same 0.05 dB limit
    // to mark a band active.
    if (std::abs (gainDb) < 0.05)
        return 0.0;
    const double A = std::pow (10.0, gainDb / 20.0);
    const double K = std::tan (juce::MathConstants<double>::pi * f0 / analysisRate);
    const double S = std::sqrt (2.0 * A);
    double b0, b1, b2;
    if (type == 1)
    {
        b0 = 1.0 + S * K + A * K * K;
        b1 = 2.0 * (A * K * K - 1.0);
        b2 = 1.0 - S * K + A * K * K;
    }
    else if (type == 2)
    {
        b0 = A + S * K + K * K;
        b1 = 2.0 * (K * K - A);
        b2 = A - S * K + K * K;
    }
    else
    {
        b0 = 1.0 + A * K / q + K * K;
        b1 = 2.0 * (K * K - 1.0);
        b2 = 1.0 - A * K / q + K * K;
    }
    // The three types share this denominator, so q also shapes the shelves, although their
    // numerators use S instead.
    const double a0 = 1.0 + K / q + K * K;
    const double a1 = 2.0 * (K * K - 1.0);
    const double a2 = 1.0 - K / q + K * K;

    const double w = juce::MathConstants<double>::twoPi * f / analysisRate;
    // z1 is a delay of one sample at frequency f, a point on the unit circle, and z2 a delay of
    // two.
    const std::complex<double> z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    const auto h = (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
    // The floor limits the result to -120 dB and keeps the logarithm away from zero.
    return 20.0 * std::log10 (std::max (std::abs (h), 1.0e-6));
}

//==============================================================================
float EqCurveView::xForFrequency (double f) const
{
    // Log scale over three decades after an 8 pixel margin: 20 Hz is at the left edge, 200 Hz a
    // third of the way, 2 kHz two thirds and 20 kHz at the right edge.
    return (float) (8.0 + std::log (f / 20.0) / std::log (1000.0) * plotWidth());
}

// Inverse of xForFrequency. It divides by the plot width, so mouseDrag returns early when there is
// none.
double EqCurveView::frequencyForX (double x) const
{
    return 20.0 * std::pow (1000.0, (x - 8.0) / plotWidth());
}

float EqCurveView::yForGain (double g) const
{
    const float ph = plotHeight();
    // 0 dB is the middle and +/-12 dB the edges, below a 10 pixel margin. With a plot height of
    // 200, +6 dB gives 10 + 100 - 50 = 60.
    return (float) (10.0 + ph / 2.0 - (g / 12.0) * (ph / 2.0));
}

// Kind 0 is frequency, 1 gain and 2 Q. The lookup uses the present `track` on each call, so a
// reference taken earlier may belong to another track.
juce::AudioParameterFloat& EqCurveView::bandParameter (int band, int kind) const
{
    return processor.getEqParameter (band, kind, track);
}

juce::Point<float> EqCurveView::handlePosition (int band) const
{
    return { xForFrequency (bandParameter (band, 0).get()), yForGain (bandParameter (band, 1).get()) };
}

// There is no distance limit, so a press far from the handles still picks a band. On a tie the
// lower band wins.
int EqCurveView::nearestBand (juce::Point<float> point) const
{
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (int b = 0; b < numBands; ++b)
    {
        const float d = handlePosition (b).getDistanceFrom (point);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

void EqCurveView::setBandParam (int band, int kind, double value)
{
    // A NaN would pass through the limiting below and reach the host, so such values are dropped
    // and the parameter keeps its value.
    if (! std::isfinite (value))
        return;
    auto& parameter = bandParameter (band, kind);
    const auto& range = parameter.getNormalisableRange();
    const float limited = range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) value));
    parameter.setValueNotifyingHost (range.convertTo0to1 (limited));
}

double EqCurveView::summedResponseDb (double f) const
{
    // Filters in series multiply their gains, so their decibels add: two bands giving +3 dB at f
    // make +6 dB.
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
        sum += bandResponseDb (bandType (b), bandParameter (b, 0).get(), bandParameter (b, 1).get(), bandParameter (b, 2).get(), f);
    return sum;
}

//==============================================================================
bool EqCurveView::updateAnalyser() { return analyser.update (tapSource); }

void EqCurveView::timerCallback()
{
    // lastValues is left alone while hidden, so a change made in that time is found on the first
    // tick after the view shows again.
    if (! isShowing())
        return;
    // Called before the comparison and kept in its own variable, so the analyser is updated even
    // when a band change alone would cause the repaint.
    const bool spectrumMoved = updateAnalyser();
    bool changed = false;
    for (int b = 0; b < numBands; ++b)
        for (int k = 0; k < 3; ++k)
        {
            const float v = bandParameter (b, k).get();
            // Three slots per band: band 2, kind 1 uses slot 7. The loops don't stop at the first
            // difference, so one repaint covers several changes.
            auto& last = lastValues[(size_t) (b * 3 + k)];
            if (v != last)
            {
                last = v;
                changed = true;
            }
        }
    if (changed || spectrumMoved)
        repaint();
}

//==============================================================================
void EqCurveView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float pw = plotWidth(), ph = plotHeight();
    const float bottom = 10.0f + ph, mid = 10.0f + ph / 2.0f;

    g.setColour (theme::colours::widgetBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);

    // The spectrum, one point per pixel column.
    if (analyser.spectrumActive && pw > 0.0f)
    {
        juce::Path spectrum;
        spectrum.startNewSubPath (8.0f, bottom);
        for (float x = 8.0f; x <= 8.0f + pw; x += 1.0f)
        {
            // Each point asks for the level across its pixel's full width, half a pixel either
            // side, which spans far more hertz at the right than at the left.
            const float level = analyser.levelBetween (frequencyForX (x - 0.5), frequencyForX (x + 0.5));
            // -90 dB maps to the bottom and 0 dB to the top, so -45 dB reaches half height.
            spectrum.lineTo (x, bottom - ph * juce::jlimit (0.0f, 1.0f, (level + 90.0f) / 90.0f));
        }
        spectrum.lineTo (8.0f + pw, bottom);
        spectrum.closeSubPath();
        g.setColour (theme::colours::hoverFill);
        g.fillPath (spectrum);
    }

    // Frequency and gain grids.
    g.setFont (makeRegularFont (10.0f));
    const std::pair<double, const char*> frequencies[] = { { 50, "50" },    { 100, "100" }, { 200, "200" }, { 500, "500" },
                                                           { 1000, "1k" },  { 2000, "2k" }, { 5000, "5k" }, { 10000, "10k" } };
    for (const auto& [f, label] : frequencies)
    {
        const float x = xForFrequency (f);
        g.setColour (theme::colours::outline);
        g.fillRect (x, 10.0f, 1.0f, ph);
        g.setColour (theme::colours::secondaryText);
        g.drawText (label, juce::Rectangle<float> (x + 3.0f, ph - 2.0f, 30.0f, 12.0f), juce::Justification::centredLeft, false);
    }
    const std::pair<double, const char*> gains[] = { { -9, "-9" }, { -6, "-6" }, { -3, "-3" }, { 3, "+3" }, { 6, "+6" }, { 9, "+9" } };
    for (const auto& [gain, label] : gains)
    {
        const float y = yForGain (gain);
        g.setColour (theme::colours::outline);
        g.fillRect (8.0f, y, pw, 1.0f);
        g.setColour (theme::colours::secondaryText);
        g.drawText (label, juce::Rectangle<float> (pw + 8.0f - 24.0f, y - 12.0f, 22.0f, 12.0f), juce::Justification::centredRight, false);
    }
    g.setColour (theme::colours::knobTrack);
    g.fillRect (8.0f, mid, pw, 1.0f);

    // The summed response.
    juce::Path curve;
    bool started = false;
    for (float x = 8.0f; x <= 8.0f + pw; x += 1.0f)
    {
        const double sum = summedResponseDb (frequencyForX (x));
        // Overlapping bands can sum past 12 dB, so the line is held at the plot's edge.
        const float y = juce::jlimit (10.0f, bottom, (float) (mid - (sum / 12.0) * (ph / 2.0)));
        if (! started)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
        started = true;
    }
    if (started)
    {
        if (! bypassed)
        {
            juce::Path fill (curve);
            // Closing along the 0 dB line rather than the bottom makes boosts fill downwards and
            // cuts fill upwards.
            fill.lineTo (8.0f + pw, mid);
            fill.lineTo (8.0f, mid);
            fill.closeSubPath();
            g.setColour (theme::colours::accent.withAlpha (0.16f));
            g.fillPath (fill);
        }
        g.setColour (bypassed ? theme::colours::disabledText : theme::colours::accent);
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }

    // Handles.
    g.setFont (makeSemiBoldFont (12.0f));
    for (int b = 0; b < numBands; ++b)
    {
        // A handle sits at its own band's gain, not the sum, so it can lie off the curve where
        // bands overlap.
        const auto centre = handlePosition (b);
        const auto circle = juce::Rectangle<float> (20.0f, 20.0f).withCentre (centre);
        const bool active = std::abs (bandParameter (b, 1).get()) >= 0.05f;
        const bool hovered = b == hoverBand;
        g.setColour (bypassed ? theme::colours::hoverFill
                              : active || hovered ? theme::colours::accent
                                                  : theme::colours::hoverFill);
        g.fillEllipse (circle);
        if (hovered)
        {
            g.setColour (theme::colours::text);
            g.drawEllipse (circle, 1.5f);
        }
        else
        {
            g.setColour (active ? theme::colours::accent : theme::colours::knobTrack);
            g.drawEllipse (circle, 1.0f);
        }
        g.setColour (bypassed ? theme::colours::controlText
                              : active || hovered ? theme::colours::textOnAccent
                                                  : theme::colours::controlText);
        g.drawText (juce::String (b + 1), circle.toNearestInt(), juce::Justification::centred, false);
    }

    if (hoverBand >= 0)
    {
        const juce::String line = juce::String (bandNames[hoverBand]) + "   " + bandParameter (hoverBand, 0).getCurrentValueAsText() + "   "
                                  + bandParameter (hoverBand, 1).getCurrentValueAsText() + "   Q "
                                  + bandParameter (hoverBand, 2).getCurrentValueAsText();
        g.setFont (makeRegularFont (11.0f));
        g.setColour (theme::colours::controlText);
        g.drawText (line, juce::Rectangle<float> (8.0f, 4.0f, std::max (0.0f, W - 16.0f), std::max (0.0f, H - 8.0f)),
                    juce::Justification::topLeft, false);
    }
}

//==============================================================================
void EqCurveView::setHover (int band)
{
    if (band == hoverBand)
        return;
    hoverBand = band;
    repaint();
}

void EqCurveView::mouseMove (const juce::MouseEvent& e)
{
    setHover (dragBand >= 0 ? dragBand : nearestBand (e.position));
}

// dragBand is -1 when no drag runs, so leaving clears the hover, while a dragged band stays
// highlighted outside the view.
void EqCurveView::mouseExit (const juce::MouseEvent&) { setHover (dragBand); }

void EqCurveView::mouseDown (const juce::MouseEvent& e)
{
    // A second press while a drag runs (another touch) starts afresh: the first drag's gestures end.
    endDrag();
    const int b = nearestBand (e.position);
    dragBand = b;
    setHover (b);
    // All three gestures open at once because Alt can be pressed or released during the drag. The
    // pointers are stored so that endDrag closes these same parameters even if `track` has
    // changed.
    for (int k = 0; k < 3; ++k)
    {
        auto& parameter = bandParameter (b, k);
        dragStartValues[(size_t) k] = parameter.get();
        parameter.beginChangeGesture();
        dragGestures[(size_t) k] = &parameter;
    }
    // Drags move the handle from here by the pointer's offset, so pressing beside a handle doesn't
    // make it jump.
    dragStartHandle = handlePosition (b);
    hiddenWhileHeld.watch (*this);
}

void EqCurveView::mouseDrag (const juce::MouseEvent& e)
{
    // A plot with no width or height has no frequency or gain to map the pointer to.
    const double halfHeight = plotHeight() / 2.0;
    if (dragBand < 0 || plotWidth() <= 0.0f || halfHeight <= 0.0)
        return;
    const auto offset = (e.position - e.mouseDownPosition).toDouble();
    if (e.mods.isAltDown())
    {
        // Each 40 pixels up doubles Q and each 40 down halves it. Working from the value at the
        // press keeps rounding from building up: Q 1 dragged up 80 pixels gives 4.
        setBandParam (dragBand, 2, dragStartValues[2] * std::pow (2.0, -offset.y / 40.0));
        return;
    }
    const double frequency = frequencyForX (offset.x + dragStartHandle.x);
    // Inverse of yForGain. With halfHeight 100 and a handle starting at y 110, dragging up 25
    // pixels gives (110 - 85) / 100 * 12 = 3 dB.
    double gain = (halfHeight + 10.0 - (offset.y + dragStartHandle.y)) / halfHeight * 12.0;
    // Small gains stick to exactly 0 dB, making a flat band easy to hit by hand.
    if (std::abs (gain) < 0.4)
        gain = 0.0;
    setBandParam (dragBand, 0, frequency);
    setBandParam (dragBand, 1, gain);
}

void EqCurveView::mouseUp (const juce::MouseEvent&) { endDrag(); }

// May run without a drag: each pointer is cleared as it is taken, so a repeated call ends no
// gesture twice.
void EqCurveView::endDrag()
{
    hiddenWhileHeld.stop();
    dragBand = -1;
    for (auto& parameter : dragGestures)
        if (auto* open = std::exchange (parameter, nullptr))
            open->endChangeGesture();
}

void EqCurveView::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto& gain = bandParameter (nearestBand (e.position), 1);
    gain.beginChangeGesture();
    // Resets only the gain to 0 dB; frequency and Q keep their values.
    gain.setValueNotifyingHost (gain.convertTo0to1 (0.0f));
    gain.endChangeGesture();
}

void EqCurveView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int b = nearestBand (e.position);
    setHover (dragBand >= 0 ? dragBand : b);
    auto& q = bandParameter (b, 2);
    // A deltaY of 0.5 doubles Q and -0.5 halves it, so equal turns change it by equal ratios.
    const double value = q.get() * std::pow (2.0, 2.0 * wheel.deltaY);
    // A turn on the band being dragged belongs to the drag's gesture, which is already open.
    if (dragGestures[2] == &q)
    {
        setBandParam (b, 2, value);
        return;
    }
    q.beginChangeGesture();
    setBandParam (b, 2, value);
    q.endChangeGesture();
}
} // namespace grovik

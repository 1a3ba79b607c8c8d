// The EQ curve: band responses against the analogue prototypes they are made from, the
// transform against direct sums, the analyser's peak hold fed by a test tap, handle gestures
// (drag, Alt-drag, wheel, double-click) with their host gestures, the guard against plots of
// no size, and pictures of the curve over a live spectrum, normal and bypassed.

#include "InstrumentTestSupport.h"
#include "ui/MouseEvents.h"

#include "ui/instrument/EqCurveView.h"
#include "ui/theme/Palette.h"

#include <complex>
#include <random>

namespace
{
using namespace grovik;
using namespace brindlex::test;

constexpr double eqCurveRate = 44100.0;

// |H(j w)| of the analogue shelf or peak that the digital band is the bilinear image of, at the
// warped frequency of f, in dB.
double prototypeDb (int type, double f0, double gainDb, double q, double f)
{
    const double A = std::pow (10.0, gainDb / 20.0);
    const double S = std::sqrt (2.0 * A);
    const double w = std::tan (juce::MathConstants<double>::pi * f / eqCurveRate)
                     / std::tan (juce::MathConstants<double>::pi * f0 / eqCurveRate);
    const std::complex<double> s (0.0, w);
    std::complex<double> numerator;
    if (type == 1)
        numerator = s * s + S * s + A;
    else if (type == 2)
        numerator = A * s * s + S * s + 1.0;
    else
        numerator = s * s + (A / q) * s + 1.0;
    const auto denominator = s * s + s / q + 1.0;
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

TEST (EqBandResponse, MatchesTheAnaloguePrototypes)
{
    struct Case
    {
        int type;
        double f0, gain, q, f;
    };
    const Case cases[] = {
        { 0, 1000.0, 6.0, 2.0, 1000.0 }, { 0, 1000.0, 6.0, 2.0, 2000.0 },  { 0, 250.0, -9.0, 0.5, 120.0 },
        { 0, 3500.0, 12.0, 8.0, 3600.0 }, { 1, 100.0, 6.0, 0.71, 30.0 },   { 1, 100.0, 6.0, 0.71, 1000.0 },
        { 1, 400.0, -12.0, 2.0, 400.0 },  { 2, 8000.0, 4.5, 0.71, 15000.0 }, { 2, 8000.0, -6.0, 0.71, 500.0 },
        { 2, 2000.0, 12.0, 4.0, 2100.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (EqCurveView::bandResponseDb (c.type, c.f0, c.gain, c.q, c.f), prototypeDb (c.type, c.f0, c.gain, c.q, c.f), 1.0e-9)
            << c.type << " " << c.f0 << " " << c.gain << " " << c.f;
}

TEST (EqBandResponse, ClosedFormPoints)
{
    // A peak reaches its gain at its centre; shelves hold their gain at one end and 0 dB at the other.
    EXPECT_NEAR (EqCurveView::bandResponseDb (0, 1000.0, 7.5, 3.0, 1000.0), 7.5, 1.0e-9);
    EXPECT_NEAR (EqCurveView::bandResponseDb (0, 1000.0, 7.5, 3.0, 1.0e-3), 0.0, 1.0e-6);
    EXPECT_NEAR (EqCurveView::bandResponseDb (1, 200.0, -8.0, 0.71, 1.0e-3), -8.0, 1.0e-6);
    EXPECT_NEAR (EqCurveView::bandResponseDb (1, 200.0, -8.0, 0.71, eqCurveRate / 2.0), 0.0, 1.0e-6);
    EXPECT_NEAR (EqCurveView::bandResponseDb (2, 6000.0, 5.0, 0.71, eqCurveRate / 2.0), 5.0, 1.0e-6);
    EXPECT_NEAR (EqCurveView::bandResponseDb (2, 6000.0, 5.0, 0.71, 1.0e-3), 0.0, 1.0e-6);
    // Below 0.05 dB a band contributes nothing, whatever its frequency and Q.
    for (int type : { 0, 1, 2 })
        for (double gain : { 0.0, 0.049, -0.049 })
            EXPECT_EQ (EqCurveView::bandResponseDb (type, 5000.0, gain, 8.0, 5000.0), 0.0);
    EXPECT_NE (EqCurveView::bandResponseDb (0, 5000.0, 0.05, 8.0, 5000.0), 0.0);
}

TEST (EqAnalyserTransform, MatchesDirectSums)
{
    // An impulse has a flat spectrum; a cosine on bin k puts N/2 into bins k and N - k.
    std::vector<std::complex<float>> impulse (16);
    impulse[0] = 1.0f;
    fftRadix2 (impulse);
    for (const auto& x : impulse)
        EXPECT_NEAR (std::abs (x - std::complex<float> (1.0f, 0.0f)), 0.0f, 1.0e-6f);

    constexpr int n = 64;
    std::vector<std::complex<float>> cosine (n);
    for (int i = 0; i < n; ++i)
        cosine[(size_t) i] = std::cos (2.0f * juce::MathConstants<float>::pi * 5.0f * (float) i / n);
    fftRadix2 (cosine);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR (std::abs (cosine[(size_t) k]), (k == 5 || k == n - 5) ? n / 2.0f : 0.0f, 1.0e-4f) << k;

    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<std::complex<float>> data (128);
    for (auto& x : data)
        x = { uniform (random), uniform (random) };
    auto transformed = data;
    fftRadix2 (transformed);
    for (int k = 0; k < 128; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < 128; ++i)
            sum += std::complex<double> (data[(size_t) i]) * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * i / 128.0);
        EXPECT_NEAR (std::abs (std::complex<double> (transformed[(size_t) k]) - sum), 0.0, 1.0e-3) << k;
    }
}

// A tap that hands out its samples in pieces of at most `chunk`, then reports none.
struct TestTap
{
    std::vector<float> samples;
    size_t next = 0;
    int chunk = 1000;

    std::function<int (float*, int)> source()
    {
        return [this] (float* out, int n) {
            const int count = (int) std::min<size_t> ((size_t) std::min (n, chunk), samples.size() - next);
            std::copy_n (samples.begin() + (std::ptrdiff_t) next, count, out);
            next += (size_t) count;
            return count;
        };
    }

    void addSine (int bin, float amplitude, int count)
    {
        const double hz = bin * SpectrumAnalyser::binHz;
        for (int i = 0; i < count; ++i)
            samples.push_back (amplitude
                               * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / eqCurveRate));
    }
};

TEST (EqAnalyser, HoldsPeaksAndFallsToTheFloor)
{
    SpectrumAnalyser analyser;
    TestTap tap;
    EXPECT_FALSE (analyser.update (tap.source())) << "nothing arrived, nothing to draw";
    EXPECT_FALSE (analyser.update ({}));

    tap.addSine (100, 0.5f, 6000); // more than one pull's worth
    EXPECT_TRUE (analyser.update (tap.source()));
    EXPECT_EQ (tap.next, tap.samples.size()) << "every waiting sample is read";
    EXPECT_EQ (analyser.tapWriteIndex, 6000 % SpectrumAnalyser::fftSize);
    // A Hann-windowed sine on a bin reads as its amplitude: 20 log10 (0.5).
    EXPECT_NEAR (analyser.spectrumDb[100], 20.0f * std::log10 (0.5f), 0.05f);
    EXPECT_LT (analyser.spectrumDb[300], -60.0f);
    const float peak = analyser.spectrumDb[100];

    // A quieter signal does not pull the held peak down faster than the fall.
    tap.addSine (100, 0.05f, 4096);
    analyser.update (tap.source());
    EXPECT_NEAR (analyser.spectrumDb[100], peak - 0.6f, 1.0e-4f);

    // Silence: 0.6 dB per update down to -90, one more repaint once everything sits there.
    int updates = 0;
    while (analyser.spectrumActive && updates < 1000)
    {
        EXPECT_TRUE (analyser.update (tap.source()));
        ++updates;
    }
    EXPECT_NEAR (updates, (int) std::ceil ((peak - 0.6f + 90.0f) / 0.6f), 1);
    for (auto bin : analyser.spectrumDb)
        EXPECT_EQ (bin, -90.0f);
    EXPECT_FALSE (analyser.update (tap.source())) << "the last repaint has happened";
}

TEST (EqAnalyser, PixelColumnsReadBinsOrTheirLoudest)
{
    SpectrumAnalyser analyser;
    analyser.spectrumDb[10] = -30.0f;
    analyser.spectrumDb[11] = -50.0f;
    analyser.spectrumDb[500] = -12.0f;
    // Narrow column around bin 10.5: halfway between the two bins.
    EXPECT_NEAR (analyser.levelBetween (10.4 * SpectrumAnalyser::binHz, 10.6 * SpectrumAnalyser::binHz), -40.0f, 1.0e-3f);
    // A wide column over bins 480..520 shows the loudest.
    EXPECT_FLOAT_EQ (analyser.levelBetween (480.0 * SpectrumAnalyser::binHz, 520.0 * SpectrumAnalyser::binHz), -12.0f);
    EXPECT_FLOAT_EQ (analyser.levelBetween (30000.0, 40000.0), -90.0f) << "above the last bin";
}

struct EqCurveFixture : ProcessorFixture
{
    ScopedDarkPaletteReset resetPalette;
    std::unique_ptr<EqCurveView> curve = makeCurve();

    std::unique_ptr<EqCurveView> makeCurve()
    {
        auto view = std::make_unique<EqCurveView> (*processor);
        view->setBounds (0, 0, 416, 220); // a 400 x 200 plot
        view->track = 2;
        return view;
    }

    juce::AudioParameterFloat& band (int b, int kind) { return processor->getEqParameter (b, kind, 2); }
    static void setPlain (juce::AudioParameterFloat& p, float v) { p.setValueNotifyingHost (p.convertTo0to1 (v)); }

    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        curve->mouseDown (mouseEventWith (*curve, from, mods, from));
        curve->mouseDrag (mouseEventWith (*curve, to, mods, from, true));
        curve->mouseUp (mouseEventWith (*curve, to, mods, from, true));
    }
};

TEST_F (EqCurveFixture, GeometryAndNearestHandle)
{
    EXPECT_FLOAT_EQ (curve->xForFrequency (20.0), 8.0f);
    EXPECT_FLOAT_EQ (curve->xForFrequency (20000.0), 408.0f);
    EXPECT_NEAR (curve->frequencyForX (208.0), 20.0 * std::sqrt (1000.0), 1.0e-9);
    EXPECT_FLOAT_EQ (curve->yForGain (12.0), 10.0f);
    EXPECT_FLOAT_EQ (curve->yForGain (-12.0), 210.0f);

    // Far from everything, the nearest handle still wins; on a tie the lower band.
    setPlain (band (1, 0), 1000.0f);
    setPlain (band (2, 0), 1000.0f);
    setPlain (band (1, 1), 0.0f);
    setPlain (band (2, 1), 0.0f);
    EXPECT_EQ (curve->nearestBand (curve->handlePosition (2)), 1);
    EXPECT_EQ (curve->nearestBand ({ 0.0f, 0.0f }), 0);
    EXPECT_EQ (curve->nearestBand ({ 415.0f, 219.0f }), 4);
}

TEST_F (EqCurveFixture, DraggingAHandleSetsFrequencyAndGainInOneGesturePerParameter)
{
    setPlain (band (3, 0), 5000.0f);
    setPlain (band (3, 1), 0.0f);
    GestureLog frequencyLog, gainLog, qLog;
    band (3, 0).addListener (&frequencyLog);
    band (3, 1).addListener (&gainLog);
    band (3, 2).addListener (&qLog);

    const auto start = curve->handlePosition (3);
    drag (start, start + juce::Point<float> (40.0f, -50.0f));
    EXPECT_NEAR (band (3, 0).get(), 5000.0 * std::pow (1000.0, 40.0 / 400.0), 5000.0 * 0.01);
    EXPECT_NEAR (band (3, 1).get(), 6.0f, 0.051f);
    for (auto* log : { &frequencyLog, &gainLog, &qLog })
        EXPECT_EQ (log->gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (curve->dragBand, -1);

    // Within 0.4 dB of 0 the gain snaps to exactly 0; the ranges hold at the edges.
    const auto again = curve->handlePosition (3);
    drag (again, { again.x, curve->yForGain (0.3) });
    EXPECT_EQ (band (3, 1).get(), 0.0f);
    drag (curve->handlePosition (3), { 2000.0f, -500.0f });
    EXPECT_FLOAT_EQ (band (3, 0).get(), 16000.0f);
    EXPECT_FLOAT_EQ (band (3, 1).get(), 12.0f);
    band (3, 0).removeListener (&frequencyLog);
    band (3, 1).removeListener (&gainLog);
    band (3, 2).removeListener (&qLog);
}

TEST_F (EqCurveFixture, AltDragWheelAndDoubleClickSetQAndGain)
{
    setPlain (band (1, 2), 2.0f);
    setPlain (band (1, 1), 5.0f);
    const float frequency = band (1, 0).get();
    const auto at = curve->handlePosition (1);
    drag (at, at + juce::Point<float> (30.0f, -40.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_NEAR (band (1, 2).get(), 4.0f, 0.02f) << "40 pixels up doubles Q";
    EXPECT_FLOAT_EQ (band (1, 0).get(), frequency);
    EXPECT_FLOAT_EQ (band (1, 1).get(), 5.0f);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.5f;
    curve->mouseWheelMove (mouseEventWith (*curve, at, {}, at), wheel);
    EXPECT_NEAR (band (1, 2).get(), 2.0f, 0.02f);
    EXPECT_EQ (curve->hoverBand, 1);

    GestureLog log;
    band (1, 1).addListener (&log);
    curve->mouseDoubleClick (mouseEventWith (*curve, at, {}, at, false, 2));
    EXPECT_EQ (band (1, 1).get(), 0.0f);
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
    band (1, 1).removeListener (&log);
}

TEST_F (EqCurveFixture, PlotsOfNoSizeIgnoreDrags)
{
    // Zero plot width or half height would make the pointer map divide by 0.
    for (auto size : { juce::Point<int> (16, 220), juce::Point<int> (416, 20), juce::Point<int> (0, 0), juce::Point<int> (12, 8) })
    {
        curve->setSize (size.x, size.y);
        setPlain (band (2, 0), 1000.0f);
        setPlain (band (2, 1), 3.0f);
        const auto before0 = band (2, 0).get(), before1 = band (2, 1).get();
        const auto at = curve->handlePosition (2);
        curve->mouseDown (mouseEventWith (*curve, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), at));
        curve->mouseDrag (mouseEventWith (*curve, at + juce::Point<float> (5.0f, 5.0f),
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), at, true));
        curve->mouseUp (mouseEventWith (*curve, at, {}, at, true));
        EXPECT_TRUE (std::isfinite (band (2, 0).get())) << size.toString();
        EXPECT_EQ (band (2, 0).get(), before0) << size.toString();
        EXPECT_EQ (band (2, 1).get(), before1) << size.toString();
    }
}

TEST_F (EqCurveFixture, CurveOverALiveSpectrumNormalAndBypassed)
{
    setPlain (band (0, 1), 6.0f);
    setPlain (band (2, 0), 1200.0f);
    setPlain (band (2, 1), -7.0f);
    setPlain (band (4, 1), 4.0f);
    TestTap tap;
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (int i = 0; i < 8192; ++i)
        tap.samples.push_back (
            noise (random) + 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 180.0 * i / eqCurveRate));

    for (int theme : { 0, 1 })
    {
        theme::applyPalette (theme);
        auto view = makeCurve();
        tap.next = 0;
        view->tapSource = tap.source();
        ASSERT_TRUE (view->updateAnalyser());
        for (bool bypassed : { false, true })
        {
            view->bypassed = bypassed;
            view->hoverBand = bypassed ? -1 : 2;
            for (float scale : { 1.0f, 2.0f })
            {
                const auto name = juce::String ("eq-curve-") + (bypassed ? "bypassed-" : "") + (theme == 1 ? "light" : "dark");
                auto shot = renderSnapshot (*view, scale, name);
                // The spectrum's hump at 180 Hz rises from the bottom.
                const float x180 = view->xForFrequency (180.0);
                EXPECT_TRUE (closeTo (shot.at (x180, 200.0f), theme::colours::hoverFill, 8)) << name;
                // Under the low shelf, between curve and the 0 dB line: accent fill only when not bypassed.
                const float x40 = view->xForFrequency (40.0);
                const auto fill = shot.at (x40, view->yForGain (2.0));
                EXPECT_EQ (closeTo (fill, theme::colours::widgetBackground, 3), bypassed) << name << " " << describe (fill);
                // Handle 3 (Bell 2, cut) filled accent unless bypassed.
                const auto handle = view->handlePosition (2);
                EXPECT_TRUE (closeTo (shot.at (handle.x - 6.0f, handle.y), bypassed ? theme::colours::hoverFill : theme::colours::accent, 10))
                    << name;
            }
        }
    }
}
} // namespace

// The reverbs among the send effects were first voiced on an eight-line feedback network with
// modulated delay lines. They now run on a fixed eight-line network of their own; the first
// network, in the form each effect had, is compiled here as the reference: at each effect's defaults and at the ends of
// both controls, the effect's impulse response through the real orchestra keeps the reference's
// decay time and brightness within 10 % and its level within 2 dB.
#include "engine/CsoundAdapter.h"
#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/SendEffects.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace grovik;

constexpr double reverbTestRate = 44100.0;
constexpr double renderSeconds = 3.0;

// Room (0), Reverb (1), Gated (5) and Ducked reverb (14) as they were on the network: p4 the
// effect type, p5 and p6 its two engine values, p7 the height of the impulse into both inputs at
// the start.
const char* const referenceCsd = R"(<CsoundSynthesizer>
<CsOptions>
</CsOptions>
<CsInstruments>
sr = 44100
ksmps = 32
nchnls = 2
0dbfs = 1
gkTempo init 120

instr 1
  itype = p4
  kp1 init p5
  kp2 init p6
  ainL mpulse p7, 0
  ainR = ainL
  if itype == 0 then
    ksize limit kp1, 0.1, 0.95
    kbright limit kp2, 0, 1
    kscale = 0.35 + 0.65 * ksize
    amono = (ainL + ainR) * 0.5
    abuf delayr 0.1
    ae1 deltapi 0.0113 * kscale
    ae2 deltapi 0.0171 * kscale
    ae3 deltapi 0.0239 * kscale
    ae4 deltapi 0.0317 * kscale
    ae5 deltapi 0.0433 * kscale
    ae6 deltapi 0.0587 * kscale
    delayw amono
    aeL = ae1 * 0.8 - ae3 * 0.55 + ae5 * 0.4
    aeR = ae2 * 0.75 + ae4 * 0.5 - ae6 * 0.35
    kcut = 2500 + 13000 * kbright
    aeL tone aeL, kcut
    aeR tone aeR, kcut
    alL, alR reverbsc ainL * 0.5 + aeL * 0.5, ainR * 0.5 + aeR * 0.5, 0.35 + 0.5 * ksize, kcut
    aL = aeL * 0.6 + alL * 0.9
    aR = aeR * 0.6 + alR * 0.9
  elseif itype == 5 then
    kfb limit kp1, 0.7, 0.97
    kgate limit kp2, 0.05, 0.6
    kin max_k ainL + ainR, 1, 1
    ktimer init 0
    if kin > 0.03 then
      ktimer = kgate
    else
      ktimer = max(0, ktimer - ksmps / sr)
    endif
    kopen = (ktimer > 0 ? 1 : 0)
    kopen portk kopen, 0.006
    aopen interp kopen
    arL, arR reverbsc ainL, ainR, kfb, 10000
    aL = arL * aopen * 1.2
    aR = arR * aopen * 1.2
  elseif itype == 1 then
    kfb limit kp1, 0.5, 0.99
    ktone limit kp2, 1000, 16000
    apL delay ainL, 0.018
    apR delay ainR, 0.018
    aL, aR reverbsc apL, apR, kfb, ktone
    aL *= 0.9
    aR *= 0.9
  else
    kfb limit kp1, 0.5, 0.99
    kbeats limit kp2, 0.25, 4
    krelease = kbeats * 60 / gkTempo
    kin max_k ainL + ainR, 1, 1
    kduck init 0
    if kin > 0.03 then
      kduck = 1
    else
      kduck = max(0, kduck - ksmps / (sr * krelease))
    endif
    kg = 1 - 0.9 * kduck
    kg portk kg, 0.004
    ag interp kg
    arL, arR reverbsc ainL, ainR, kfb, 8000
    aL = arL * ag
    aR = arR * ag
  endif
  ; The output stage's headroom and DC blocker, as the plug-in's output has them (the blocker's
  ; slow release shapes the end of a short decay or a gate).
  aL dcblock aL * 0.6, 0.999
  aR dcblock aR * 0.6, 0.999
  outs aL, aR
endin
</CsInstruments>
<CsScore>
</CsScore>
</CsoundSynthesizer>
)";

// Interleaved stereo, `renderSeconds` long, from the impulse on.
using Response = std::vector<double>;

Response referenceResponse (int type, double p1, double p2, double impulse)
{
    Response out;
    Csound csound;
    if (! csound.isValid())
        return out;
    csound.SetHostImplementedAudioIO (true);
    for (const char* option : { "-n", "-d", "-+rtaudio=null", "-+rtmidi=null" })
        csound.SetOption (option);
    if (csound.CompileCSD (referenceCsd, 1, 0) != 0 || csound.Start() != 0)
        return out;
    const double event[] = { 1.0, 0.0, renderSeconds + 1.0, static_cast<double> (type), p1, p2, impulse };
    csound.Event ('i', event, 7, 0);
    const int periods = static_cast<int> (renderSeconds * reverbTestRate / 32.0);
    for (int p = 0; p < periods; ++p)
    {
        csound.PerformKsmps();
        out.insert (out.end(), csound.GetSpout(), csound.GetSpout() + 64);
    }
    return out;
}

// The same impulse into send bus 1 of the live orchestra, set to the effect, at 0 dB: the
// plug-in's output (nothing else sounds).
Response orchestraResponse (int type, double p1, double p2, double impulse)
{
    Response out;
    CsoundEngine engine;
    if (! startLiveEngine (engine, buildLiveCsd(), reverbTestRate).ok)
        return out;
    engine.running = true;
    if (engine.csound.CompileOrc ("instr 150\n aimp mpulse p4, 0\n gaSend1L += aimp\n gaSend1R += aimp\nendin\n") != 0)
        return out;
    auto set = [&] (const char* name, double value) { engine.setControlChannel (name, value); };
    set ("tempo", 120.0);
    set ("sendtype1", type);
    set ("senda1", p1);
    set ("sendb1", p2);
    set ("sendvol1", 0.0);
    for (int p = 0; p < static_cast<int> (0.1 * reverbTestRate / 32.0); ++p)
        engine.performStep(); // the bus takes up its effect
    const double event[] = { 150.0, 0.0, renderSeconds + 1.0, impulse };
    engine.csound.Event ('i', event, 4, 0);
    const int periods = static_cast<int> (renderSeconds * reverbTestRate / 32.0);
    for (int p = 0; p < periods; ++p)
    {
        engine.performStep();
        const double* spout = engine.csound.GetSpout();
        out.insert (out.end(), spout, spout + 64);
    }
    return out;
}

// RT60 from the slope of the energy envelope (10 ms frames, both sides) fitted from its peak down
// to 60 dB under it or the end of the render, whichever comes first.
double rt60 (const Response& r)
{
    const size_t frame = 441;
    std::vector<double> energy;
    for (size_t start = 0; start + 2 * frame <= r.size(); start += 2 * frame)
    {
        double e = 0.0;
        for (size_t i = start; i < start + 2 * frame; ++i)
            e += r[i] * r[i];
        energy.push_back (e / frame);
    }
    if (energy.empty())
        return 0.0;
    const auto peakAt = static_cast<size_t> (std::max_element (energy.begin(), energy.end()) - energy.begin());
    const double peak = energy[peakAt];
    if (peak <= 0.0)
        return 0.0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (size_t j = peakAt; j < energy.size(); ++j)
    {
        const double db = 10.0 * std::log10 (energy[j] / peak + 1e-30);
        if (db < -60.0)
            break;
        const double t = static_cast<double> (j) * static_cast<double> (frame) / reverbTestRate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        n += 1;
    }
    if (n < 3)
        return 0.0;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

// Spectral centroid (magnitude-weighted, Hz) of the first 1.49 s of the mono sum.
double centroid (const Response& r)
{
    constexpr int order = 16;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    for (size_t i = 0; i < static_cast<size_t> (size) && 2 * i + 1 < r.size(); ++i)
        data[i] = static_cast<float> (r[2 * i] + r[2 * i + 1]);
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    double weighted = 0.0, total = 0.0;
    for (int k = 1; k < size / 2; ++k)
    {
        const double m = data[static_cast<size_t> (k)];
        weighted += m * (k * reverbTestRate / size);
        total += m;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

double level (const Response& r)
{
    double s = 0.0;
    for (const double v : r)
        s += v * v;
    return r.empty() ? 0.0 : std::sqrt (s / static_cast<double> (r.size()));
}

struct Setting
{
    const char* name;
    int type;
    float a, b; // the controls, as the editor sets them
    double impulse;
};

TEST (SendReverbs, KeepTheDecayTimeAndBrightnessOfTheNetworkTheyWereVoicedOn)
{
    std::vector<Setting> settings;
    // Room's smallest sizes are mostly its early reflections, a short Gated reverb mostly the
    // network's first echoes before the gate shuts: the corners hold both.
    for (const auto& [name, type] : { std::pair { "Room", 0 }, std::pair { "Reverb", 1 }, std::pair { "Gated", 5 } })
    {
        const auto defaults = sendEffectDefaults (type);
        settings.push_back ({ name, type, defaults.a, defaults.b, 0.5 });
        for (const float a : { 0.0f, 1.0f })
            for (const float b : { 0.0f, 1.0f })
                settings.push_back ({ name, type, a, b, 0.5 });
    }
    // A Ducked reverb's duck swells back over its second control (up to 2 s here), which would
    // swamp a long decay: the decay is measured with an impulse under the duck's threshold, the
    // duck with its shortest swell.
    const auto ducked = sendEffectDefaults (14);
    for (const double impulse : { 0.01, 0.5 })
    {
        settings.push_back ({ "Ducked reverb", 14, ducked.a, ducked.b, impulse });
        for (const float a : { 0.0f, 1.0f })
            settings.push_back ({ "Ducked reverb", 14, a, impulse < 0.03 ? ducked.b : 0.0f, impulse });
    }

    for (const auto& s : settings)
    {
        const auto values = sendEffectToEngine (s.type, s.a, s.b);
        SCOPED_TRACE (testing::Message() << s.name << " at " << s.a << ", " << s.b << " (" << values.p1 << ", " << values.p2 << ")");
        const Response reference = referenceResponse (s.type, values.p1, values.p2, s.impulse);
        const Response response = orchestraResponse (s.type, values.p1, values.p2, s.impulse);
        ASSERT_FALSE (reference.empty());
        ASSERT_EQ (response.size(), reference.size());
        ASSERT_GT (level (reference), 1e-7);

        const double rtRef = rt60 (reference), rtNew = rt60 (response);
        const double cRef = centroid (reference), cNew = centroid (response);
        ASSERT_GT (rtRef, 0.0);
        ASSERT_GT (cRef, 0.0);
        EXPECT_NEAR (rtNew / rtRef, 1.0, 0.1) << "RT60 " << rtNew << " s against " << rtRef << " s";
        EXPECT_NEAR (cNew / cRef, 1.0, 0.1) << "centroid " << cNew << " Hz against " << cRef << " Hz";
        // Not held to 10 %, but no jump in level a musician would hear as another effect.
        EXPECT_NEAR (20.0 * std::log10 (level (response) / level (reference)), 0.0, 2.0);
        std::printf ("%-14s a %.3f b %.3f impulse %.2f: RT60 %.2f -> %.2f s, centroid %.0f -> %.0f Hz, level %+.2f dB\n", s.name,
                     static_cast<double> (s.a), static_cast<double> (s.b), s.impulse, rtRef, rtNew, cRef, cNew,
                     20.0 * std::log10 (level (response) / level (reference)));
    }
}
} // namespace

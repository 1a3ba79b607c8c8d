#pragma once

// The drum voices the factory samples are made from. Each voice is a recipe (a plain struct of
// musical settings) and a render function that turns it into a raw stereo buffer; the finishing
// pass (DC removal, fades, normalising) is applied afterwards by the caller.

#include "Dsp.h"

#include <vector>

namespace samplegen
{
// One resonance of a struck body: frequency (or ratio to the fundamental), level, decay time.
struct Partial
{
    double hz;
    double level;
    double tau;
};

// Kicks: a sine whose pitch falls from a high start toward its resting note, an amplitude that
// holds then decays, a beater click and optional shell overtones, saturation and lo-fi colour.
struct KickRecipe
{
    double seconds = 0.8;
    double startHz = 200, endHz = 50, sweepTau = 0.03;
    double snapHz = 0, snapTau = 0.002;   // extra fast sweep on top: the "tok" of the attack
    double driftHz = 0;                   // slow fall of the resting pitch over the tail
    double hold = 0.02, decayTau = 0.15;
    double clickLevel = 0.3, clickHz = 3500, clickTau = 0.003;
    double thumpLevel = 0, thumpTau = 0.03; // low-passed noise: felt beater on a skin
    std::vector<Partial> overtones;         // hz holds a ratio to the swept pitch
    double drive = 1;
    double lowPassHz = 0;
    int crushBits = 0;
};

// Rims and cross-sticks: short resonant modes hit by an impulse, a noise crack and, for a
// rimshot, a little snare-wire rattle.
struct RimRecipe
{
    double seconds = 0.25;
    std::vector<Partial> modes;
    double crackLevel = 0.3, crackHz = 4000, crackTau = 0.001;
    double wireLevel = 0, wireTau = 0.04;
    double drive = 1;
};

// Snares: a tuned body (modes that bend down slightly after the hit) plus band-limited noise
// for the wires, a stick click, saturation and an optional room.
struct SnareRecipe
{
    double seconds = 0.5;
    std::vector<Partial> body;
    double bend = 0.2, bendTau = 0.01;
    double wireLevel = 0.9, wireHighPassHz = 1200, wireLowPassHz = 11000;
    double wirePeakHz = 5000, wirePeakDb = 3, wireTau = 0.09;
    double clickLevel = 0.3;
    double drive = 1;
    double lowPassHz = 0;
    int crushBits = 0;
    double roomWet = 0, roomSize = 0.7, roomScale = 0.6;
};

// Claps: several hands (layers), each a quick train of band-passed noise bursts and a tail,
// into a room.
struct ClapRecipe
{
    double seconds = 0.8;
    int bursts = 3;
    double spacing = 0.010, burstTau = 0.004, tailTau = 0.12;
    double bandHz = 1100, bandQ = 1.2, highPassHz = 500;
    int layers = 1;
    double layerSpread = 0.0; // seconds between the earliest and the latest hand
    double layerWidth = 0.0;  // 0 centre .. 1 hard left and right
    double drive = 1;
    double lowPassHz = 0;
    int crushBits = 0;
    double roomWet = 0.25, roomSize = 0.75, roomScale = 0.7, roomDamping = 0.3;
};

// Hats and electronic cymbals: a bank of six inharmonic squares mixed with noise, through one
// or more bands each with its own decay, then high-passed.
struct MetalBand
{
    double hz, q, level, tau;
};

struct MetalRecipe
{
    double seconds = 0.25;
    double oscScale = 1.0;     // transposes the square bank
    double metalLevel = 1.0, noiseLevel = 0.2;
    std::vector<MetalBand> bands;
    double highPassHz = 7000;
    double lowPassHz = 0;
    double attack = 0.0003;
    double chickLevel = 0, chickTau = 0.006; // a separate fast burst at the front
    double width = 0.15;                    // decorrelation of the noise between sides
};

// Acoustic cymbals: a dense cloud of inharmonic decaying modes (the wash), optional bell
// partials, a noise layer and an initial splash; each mode gets its own place in the stereo field.
struct CymbalRecipe
{
    double seconds = 3.0;
    int partials = 240;
    double lowHz = 400, highHz = 16000;
    double centreHz = 6000, spreadOctaves = 1.6; // where the wash is strongest
    double tauMin = 0.6, tauMax = 1.4;
    double bloom = 0.004;
    std::vector<Partial> bells;
    double noiseLevel = 0.2, noiseHighPassHz = 5000, noiseTau = 0.6;
    double splashLevel = 0.5, splashTau = 0.04;
    double stickLevel = 0.3;
    double lowPassHz = 0;
    double width = 0.5;
};

// Shakers: noise shaped by a swell and a fall, plus optional bead grains ringing a resonance.
struct ShakerRecipe
{
    double seconds = 0.3;
    double attack = 0.004, decayTau = 0.035;
    double noiseLevel = 1.0;
    double highPassHz = 4500, bandHz = 7000, bandQ = 0.8;
    int grains = 0;
    double grainSpan = 0.08, grainHz = 6500, grainQ = 6;
    double lowPassHz = 0;
    double width = 0.2;
};

// Toms: a pitch-bent fundamental with membrane overtones, a stick click and skin noise.
struct TomRecipe
{
    double seconds = 1.2;
    double baseHz = 100;
    double bend = 0.2, bendTau = 0.04;
    double decayTau = 0.2;
    std::vector<Partial> overtones; // hz holds a ratio to the fundamental
    double clickLevel = 0.3, clickHz = 3000;
    double skinLevel = 0.1, skinTau = 0.03;
    double drive = 1;
};

Stereo renderKick (const KickRecipe&, Random&);
Stereo renderRim (const RimRecipe&, Random&);
Stereo renderSnare (const SnareRecipe&, Random&);
Stereo renderClap (const ClapRecipe&, Random&);
Stereo renderTom (const TomRecipe&, Random&);
Stereo renderMetal (const MetalRecipe&, Random&);
Stereo renderCymbal (const CymbalRecipe&, Random&);
Stereo renderShaker (const ShakerRecipe&, Random&);
} // namespace samplegen

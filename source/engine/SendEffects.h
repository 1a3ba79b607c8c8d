#pragma once

// The send-effect mathematics: each of the sixteen send effects has two normalised controls,
// A and B (0..1), which map to the three numbers the engine receives for the effect. Also the
// effects' default controls, their display texts and the send buses' low-cut and high-cut texts.
// Everything here is pure; the texts allocate.

#include <string>

namespace grovik
{
enum SendEffectType
{
    sendEffectRoom = 0,
    sendEffectReverb,
    sendEffectDelay,
    sendEffectGrit,
    sendEffectTapeEcho,
    sendEffectGated,
    sendEffectLoFi,
    sendEffectResonator,
    sendEffectChorus,
    sendEffectFlanger,
    sendEffectReverse,
    sendEffectWider,
    sendEffectEnsemble,
    sendEffectPlate,
    sendEffectDuckedReverb,
    sendEffectRingMod,
    numSendEffects
};

// What the engine receives for one effect slot: the effect type and its two parameters.
struct SendEffectEngineValues
{
    double code = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
};

struct SendEffectControls
{
    float a = 0.0f;
    float b = 0.0f;
};

SendEffectEngineValues sendEffectToEngine (int type, float a, float b);
// The effects that keep seconds of their input in their slot's long lines (Delay, Tape echo,
// Reverse); the others never touch them.
bool sendEffectUsesLines (int type) noexcept;
SendEffectControls sendEffectDefaults (int type);

// which: 0 is A, 1 is B; anything else gives the plain percent text.
std::string sendEffectParamText (int type, int which, float value);

std::string frequencyText (double hz);
std::string lowCutText (float x);
std::string highCutText (float x);

// Delay divisions in beats: 1/32, 1/16, 1/8T, 1/8, 1/8., 1/4 (index 0..5).
int delayDivisionIndex (float b);
double delayDivisionBeats (int index);
const char* delayDivisionName (int index);

// Duck divisions in beats: 1/16, 1/8, 1/4T, 1/4, 1/2T, 1/2, 1 bar (index 0..6).
int duckDivisionIndex (float b);
double duckDivisionBeats (int index);
const char* duckDivisionName (int index);

int sendToneHz (float b);        // 1000..16000 Hz
int resonatorNote (float a);     // MIDI note 36..72
float resonatorHz (int note);
float resonatorFeedback (float hz, float b);
int lowCutHz (float x);          // 0 (off) or 20..1000 Hz
int highCutHz (float x);         // 0 (off) or 1000..20000 Hz
} // namespace grovik

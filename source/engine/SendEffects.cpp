/*
 * Turns the two 0..1 controls of a send effect into engine numbers, default settings and display
 * texts. Small mapping functions clamp a control and scale it to a tone, note, note division or
 * cut frequency. sendEffectToEngine picks among them by effect type, and sendEffectParamText
 * mostly reuses them, so the text follows the value the engine gets. The defaults are written as
 * inverses of the same formulas, so a range changed in one place has to be changed in the others.
 * No state is kept between calls.
 */
#include "engine/SendEffects.h"

#include "engine/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
// Clamps to 0..1; a value that is not a number reads as 0.
float unit (float x)
{
    // The test is written as x > 0 because a NaN fails it and so falls through to 0.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

int clampType (int type)
{
    // A negative type becomes sendEffectRoom and one past the end becomes sendEffectRingMod, so
    // the switches below always see a real effect.
    return std::clamp (type, 0, static_cast<int> (numSendEffects) - 1);
}

// Rounds the product first, then clamps the index (halves away from zero).
int divisionIndex (float product, int last)
{
    // The negated comparison also catches NaN. Both early returns keep std::lround away from
    // values it cannot represent as a long.
    if (! (product > -1.0f))
        return 0;
    if (product > static_cast<float> (last) + 1.0f)
        return last;
    // The product can still round to -1 or last + 1 here, for example -0.7 to -1, so the clamp is
    // needed.
    return std::clamp (static_cast<int> (std::lround (product)), 0, last);
}

// The defaults given as quotients of logarithms are held in single precision, so that they
// give round engine values (a 10 kHz tone, a 0.8 Hz chorus, a 440 Hz ring frequency).
float logQuotient (double numerator, double denominator)
{
    // Inverts a scale of the form base * denominator^x: ln 10 / ln 16 is about 0.83, and 1000 *
    // 16^0.83 gives back 10000 Hz.
    return static_cast<float> (std::log (numerator) / std::log (denominator));
}

std::string percentOf (float x)
{
    // Rounds to a whole percent, so 0.456 gives "46%".
    return std::to_string (std::lround (100.0f * unit (x))) + "%";
}

constexpr const char* noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

//==============================================================================
int delayDivisionIndex (float b)
{
    // Index i sits at b = i / 5. Halves go up: b = 0.5 gives 2.5, which rounds to index 3, the
    // 1/8.
    return divisionIndex (5.0f * b, 5);
}

double delayDivisionBeats (int index)
{
    // One beat is a quarter note, so an eighth triplet is a third of a beat and a dotted eighth
    // 0.75. The order must match delayDivisionName.
    static constexpr double beats[] = { 0.125, 0.25, 1.0 / 3.0, 0.5, 0.75, 1.0 };
    return beats[std::clamp (index, 0, 5)];
}

const char* delayDivisionName (int index)
{
    static constexpr const char* names[] = { "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4" };
    return names[std::clamp (index, 0, 5)];
}

int duckDivisionIndex (float b)
{
    // Seven divisions need six steps, so b = 0.5 gives index 3, the 1/4.
    return divisionIndex (6.0f * b, 6);
}

double duckDivisionBeats (int index)
{
    // Same order as duckDivisionName. The last entry takes a bar as four beats.
    static constexpr double beats[] = { 0.25, 0.5, 2.0 / 3.0, 1.0, 4.0 / 3.0, 2.0, 4.0 };
    return beats[std::clamp (index, 0, 6)];
}

const char* duckDivisionName (int index)
{
    static constexpr const char* names[] = { "1/16", "1/8", "1/4T", "1/4", "1/2T", "1/2", "1 bar" };
    return names[std::clamp (index, 0, 6)];
}

int sendToneHz (float b)
{
    // Exponential scale over four octaves: b = 0 gives 1000, 0.5 gives 4000 and 1 gives 16000 Hz.
    return static_cast<int> (std::lround (1000.0f * std::pow (16.0f, unit (b))));
}

int resonatorNote (float a)
{
    // Three octaves in semitone steps: a = 1/3 gives 12 + 36 = 48.
    return static_cast<int> (std::lround (36.0f * unit (a))) + 36;
}

float resonatorHz (int note)
{
    // Equal temperament around note 69 at 440 Hz; twelve notes down, note 57 gives 220 Hz.
    return 440.0f * std::pow (2.0f, static_cast<float> (note - 69) / 12.0f);
}

float resonatorFeedback (float hz, float b)
{
    // Per-period feedback that lets the resonance fall by 60 dB in 0.4 s .. 10 s.
    const float decaySeconds = 0.4f * std::pow (25.0f, unit (b));
    // A 60 dB fall is a factor of 10^-3, spread over hz * decaySeconds periods. At 130.8 Hz and b
    // = 0.5 the decay is 2 s, or about 262 periods, giving roughly 0.974 per period. A higher note
    // therefore needs a value closer to 1 for the same decay time.
    return std::pow (10.0f, -3.0f / (hz * decaySeconds));
}

int lowCutHz (float x)
{
    const auto c = unit (x);
    // Zero means off and cannot clash with a real result, since the scale starts at 20 Hz. Half
    // way, x = 0.5 gives 141 Hz.
    if (c < 0.001f)
        return 0;
    return static_cast<int> (std::lround (20.0f * std::pow (50.0f, c)));
}

int highCutHz (float x)
{
    const auto c = unit (x);
    // Here off lies at the top end of the control. Below it, x = 0.5 gives 4472 Hz.
    if (c > 0.999f)
        return 0;
    return static_cast<int> (std::lround (1000.0f * std::pow (20.0f, c)));
}

//==============================================================================
bool sendEffectUsesLines (int type) noexcept
{
    // The type is not clamped, so an out-of-range one gives false. That agrees with clampType,
    // whose two end effects do not use the lines either.
    return type == sendEffectDelay || type == sendEffectTapeEcho || type == sendEffectReverse;
}

SendEffectEngineValues sendEffectToEngine (int type, float a, float b)
{
    type = clampType (type);
    const auto ca = unit (a);
    const auto cb = unit (b);

    // Products and sums in single precision, widened at the end.
    float p1 = 0.0f;
    float p2 = 0.0f;

    switch (type)
    {
        // readGlobalFx inverts the p1 formulas of Room, Reverb and Delay to convert older states,
        // so a change to these ranges must be made there too.
        case sendEffectRoom:         p1 = 0.1f + (0.95f - 0.1f) * ca;  p2 = cb; break;
        case sendEffectReverb:       p1 = 0.5f + 0.49f * ca;           p2 = static_cast<float> (sendToneHz (b)); break;
        case sendEffectDelay:        p1 = 0.95f * ca;                  p2 = static_cast<float> (delayDivisionBeats (delayDivisionIndex (b))); break;
        case sendEffectGrit:         p1 = ca;                          p2 = static_cast<float> (sendToneHz (b)); break;
        case sendEffectTapeEcho:     p1 = 0.9f * ca;                   p2 = static_cast<float> (delayDivisionBeats (delayDivisionIndex (b))); break;
        case sendEffectGated:        p1 = 0.7f + (0.97f - 0.7f) * ca;  p2 = 0.05f + 0.55f * cb; break;
        case sendEffectLoFi:         p1 = ca;                          p2 = static_cast<float> (sendToneHz (b)); break;
        // p1 must be set first, because the feedback is computed from the frequency of the rounded
        // note.
        case sendEffectResonator:    p1 = resonatorHz (resonatorNote (a)); p2 = resonatorFeedback (p1, b); break;
        case sendEffectChorus:       p1 = 0.1f * std::pow (30.0f, ca); p2 = cb; break;
        case sendEffectFlanger:      p1 = 0.05f * std::pow (40.0f, ca); p2 = 0.9f * cb; break;
        case sendEffectReverse:      p1 = 0.85f * ca;                  p2 = static_cast<float> (delayDivisionBeats (delayDivisionIndex (b))); break;
        case sendEffectWider:        p1 = ca;                          p2 = static_cast<float> (sendToneHz (b)); break;
        case sendEffectEnsemble:     p1 = ca;                          p2 = static_cast<float> (sendToneHz (b)); break;
        case sendEffectPlate:        p1 = 0.3f + 0.65f * ca;           p2 = static_cast<float> (sendToneHz (b)); break;
        case sendEffectDuckedReverb: p1 = 0.5f + 0.49f * ca;           p2 = static_cast<float> (duckDivisionBeats (duckDivisionIndex (b))); break;
        case sendEffectRingMod:
        default:
            // Rounding before the division gives steps of 0.1 Hz between 20 and 5000 Hz. The
            // default control yields 4400 / 10 = 440 Hz.
            p1 = static_cast<float> (std::lround (200.0f * std::pow (250.0f, ca))) / 10.0f;
            p2 = cb;
            break;
    }

    return { static_cast<double> (type), static_cast<double> (p1), static_cast<double> (p2) };
}

// Each fraction undoes a range in sendEffectToEngine. Room's 10/17 gives 0.1 + 0.85 * 10/17 = 0.6,
// and Gated's 4/11 gives 0.05 + 0.55 * 4/11 = 0.25. Changing a range there silently moves the
// default here.
SendEffectControls sendEffectDefaults (int type)
{
    switch (clampType (type))
    {
        case sendEffectRoom:         return { 10.0f / 17.0f, 0.7f };
        case sendEffectReverb:       return { 43.0f / 49.0f, logQuotient (10.0, 16.0) };
        case sendEffectDelay:        return { 15.0f / 19.0f, 0.6f };
        case sendEffectGrit:         return { 0.5f, logQuotient (5.0, 16.0) };
        case sendEffectTapeEcho:     return { 5.0f / 9.0f, 0.8f };
        case sendEffectGated:        return { 0.5f, 4.0f / 11.0f };
        case sendEffectLoFi:         return { 0.5f, logQuotient (6.0, 16.0) };
        case sendEffectResonator:    return { 1.0f / 3.0f, 0.5f };
        case sendEffectChorus:       return { logQuotient (8.0, 30.0), 0.5f };
        case sendEffectFlanger:      return { logQuotient (5.0, 40.0), 5.0f / 9.0f };
        case sendEffectReverse:      return { 8.0f / 17.0f, 1.0f };
        case sendEffectWider:        return { 0.6f, logQuotient (10.0, 16.0) };
        case sendEffectEnsemble:     return { 0.5f, logQuotient (8.0, 16.0) };
        case sendEffectPlate:        return { 9.0f / 13.0f, logQuotient (6.0, 16.0) };
        case sendEffectDuckedReverb: return { 43.0f / 49.0f, 0.5f };
        case sendEffectRingMod:
        default:                     return { logQuotient (22.0, 250.0), 0.0f };
    }
}

//==============================================================================
std::string frequencyText (double hz)
{
    if (hz >= 1000.0)
        return formatFixed (hz / 1000.0, 1) + " kHz";

    // Truncates instead of rounding, so 999.9 reads "999 Hz" and never "1000 Hz" just below the
    // switch to kHz.
    return std::to_string (static_cast<long long> (std::trunc (hz))) + " Hz";
}

std::string lowCutText (float x)
{
    const auto hz = lowCutHz (x);
    return hz == 0 ? std::string ("Off") : frequencyText (hz);
}

std::string highCutText (float x)
{
    const auto hz = highCutHz (x);
    return hz == 0 ? std::string ("Off") : frequencyText (hz);
}

std::string sendEffectParamText (int type, int which, float value)
{
    type = clampType (type);

    if (which == 1)
    {
        switch (type)
        {
            case sendEffectDelay:
            case sendEffectTapeEcho:
            case sendEffectReverse:
                return delayDivisionName (delayDivisionIndex (value));

            case sendEffectDuckedReverb:
                return duckDivisionName (duckDivisionIndex (value));

            case sendEffectReverb:
            case sendEffectGrit:
            case sendEffectLoFi:
            case sendEffectWider:
            case sendEffectEnsemble:
            case sendEffectPlate:
                return frequencyText (sendToneHz (value));

            case sendEffectGated:
                // Repeats Gated's p2 formula from sendEffectToEngine in milliseconds, so the two
                // must change together. The default 4/11 reads "250 ms".
                return std::to_string (std::lround (1000.0f * (0.05f + 0.55f * unit (value)))) + " ms";

            default:
                // Shows the control's position, not the engine value: Flanger's default B of 5/9
                // reads "56%" while the engine gets 0.5.
                return percentOf (value);
        }
    }

    if (which == 0)
    {
        switch (type)
        {
            case sendEffectRingMod:
                // p1 does not depend on B for this effect, so any B would do.
                return frequencyText (sendEffectToEngine (type, value, 0.0f).p1);

            case sendEffectChorus:
            case sendEffectFlanger:
                return formatFixed (sendEffectToEngine (type, value, 0.0f).p1, 2) + " Hz";

            case sendEffectResonator:
            {
                const auto note = resonatorNote (value);
                // The note lies in 36..72, so the remainder is a valid index. Note 61 gives 61 %
                // 12 = 1 and 61 / 12 - 1 = 4, which reads "C#4".
                return std::string (noteNames[note % 12]) + std::to_string (note / 12 - 1);
            }

            default:
                return percentOf (value);
        }
    }

    return percentOf (value);
}
} // namespace grovik

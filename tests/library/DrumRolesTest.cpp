// Drum roles from file names and from synthetic sounds made here.

#include "library/DrumRoles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kit = grovik::kit;

namespace
{
using kit::DrumRole;

// Covers two independent routes to a drum role. The name tests feed literal paths, which need no
// files on disk, through the tokeniser, the word matcher and classifyByName. The sound tests build
// sines and seeded noise in memory, pass them to analyseSound and hand the measured features to
// placeBySound. Because the inputs are fixed, a moved threshold or changed word list fails at the
// same row on each run.
TEST (DrumRoleNames, TermsSplitAtCaseChangesAndNonAlphanumericBytes)
{
    using Terms = std::vector<std::string>;
    EXPECT_EQ (kit::tokeniseFileName ("OpenHat 3"), (Terms { "open", "hat", "3" }));
    EXPECT_EQ (kit::tokeniseFileName ("BD_01"), (Terms { "bd", "01" }));
    // A split needs a lower-case letter before the capital: the run "HHO" stays together, so
    // "open" can only be found inside this term by a substring match.
    EXPECT_EQ (kit::tokeniseFileName ("HHOpen"), (Terms { "hhopen" }));
    // The two UTF-8 bytes of the umlaut act as separators like the dashes, so no half character is
    // left at the front of "kick".
    EXPECT_EQ (kit::tokeniseFileName ("--\xc3\xa4Kick--"), (Terms { "kick" }));
    EXPECT_TRUE (kit::tokeniseFileName (" _.- ").empty());

    // With true, the word must be the whole term apart from digits after it: "oh2" matches "oh",
    // but the letter in "ohm" rules it out. With false, the word may sit anywhere inside the term,
    // though a term shorter than the word never matches.
    EXPECT_TRUE (kit::containsWord ({ "oh2" }, { "oh" }, true));
    EXPECT_FALSE (kit::containsWord ({ "ohm" }, { "oh" }, true));
    EXPECT_FALSE (kit::containsWord ({ "ha" }, { "hat" }, false));
    EXPECT_TRUE (kit::containsWord ({ "xhatx" }, { "hat" }, false));
}

struct NameCase
{
    const char* path;
    // Three outcomes are told apart: a role, noRole when the words exclude the sound, and an empty
    // optional when the words decide nothing.
    std::optional<int> expected;
};

TEST (DrumRoleNames, PathsGiveTheRoleTheirWordsName)
{
    const std::optional<int> none;
    const NameCase cases[] {
        { "Kicks/BD_01.wav", DrumRole::Kick },
        { "808 Bass Loop 120bpm.wav", kit::noRole },         // bass alone does not save a loop
        { "Bass Loops/Sub.wav", kit::noRole },               // exclusion by the holding folder
        { "Loops/Kick Loop.wav", DrumRole::Kick },           // the word kick keeps it
        { "Snare Loop.wav", DrumRole::Snare },               // exclusion only matters without a role
        { "Synth Pad C.wav", kit::noRole },
        { "Loops/Keep/Dry/thing.wav", none },                // a higher folder never excludes
        { "Hats/Open Hat 3.wav", DrumRole::OpenHat },
        { "Open Hats/Closed Hat.wav", DrumRole::Hat },
        { "Hats/O1.wav", DrumRole::OpenHat },
        { "Pack/Misc/OH2.wav", DrumRole::OpenHat },
        { "ohm.wav", none },
        { "HiHat.wav", DrumRole::Hat },
        { "Toms/Floor Tom.wav", DrumRole::LowTom },
        { "Toms/Mid Tom.wav", DrumRole::MidTom },
        { "Toms/Hi Tom.wav", DrumRole::HighTom },
        { "Toms/Tom 2.wav", DrumRole::UnplacedTom },
        { "Toms/Hi.wav", none },                             // "toms" is not a tom word
        { "Snare Clap.wav", DrumRole::Snare },               // ties go to the lower role
        { "Ride Cymbal.wav", DrumRole::Ride },
        { "Snares/clap.wav", DrumRole::Clap },               // the file name outweighs its folder
        { "Kits\\Acoustic\\kick.wav", DrumRole::Kick },      // backslash separators
        { "Perc/Cowbell.wav", DrumRole::Cabasa },
        { "Crash/thing.wav", DrumRole::Crash },              // a folder alone can name the role
        { "stick 4.aif", DrumRole::Rim },
        { "", none },
        { "///", none },
    };

    // The comparison is between optionals, so an empty result does not pass for noRole. The path
    // is printed because all rows share this one line.
    for (const auto& c : cases)
        EXPECT_EQ (kit::classifyByName (c.path), c.expected) << c.path;
}

// --- Sounds --------------------------------------------------------------------------------

constexpr double soundRate = 44100.0;
constexpr double soundTwoPi = 6.283185307179586;

// A decay of 0 keeps the level steady. With 4.0 over 0.4 s the envelope falls to exp (-1.6), about
// 0.2, so the peak drops from 0.8 to about 0.16.
std::vector<float> sineSound (double hz, double seconds, double decayPerSecond = 0.0)
{
    std::vector<float> out ((std::size_t) (seconds * soundRate));
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / soundRate;
        out[i] = (float) (0.8 * std::sin (soundTwoPi * hz * t) * std::exp (-decayPerSecond * t));
    }
    return out;
}

// White noise through a one-pole low-pass. The state is a blend of values between -1 and 1, so the
// output stays within 0.7 either way; filtering lowers the level and nothing makes up for it.
std::vector<float> noiseSound (double seconds, double lowPassHz, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    // 800 Hz gives a = 1 - exp (-0.114), about 0.108, so each sample moves the state a tenth of
    // the way. A cutoff of 0 gives a = 1, which passes the noise unfiltered.
    const double a = lowPassHz > 0.0 ? 1.0 - std::exp (-soundTwoPi * lowPassHz / soundRate) : 1.0;
    double state = 0.0;
    std::vector<float> out ((std::size_t) (seconds * soundRate));
    for (auto& s : out)
    {
        state += a * (white (random) - state);
        s = (float) (0.7 * state);
    }
    return out;
}

struct SoundCase
{
    const char* what;
    std::vector<float> samples;
    int expected;
};

TEST (DrumRoleSounds, SyntheticSoundsArePlacedByTheirFeatures)
{
    // Takes its argument by value, so the caller's sound is untouched; the tail adds 8820 zero
    // samples.
    auto withTail = [] (std::vector<float> s) { s.resize (s.size() + (std::size_t) (0.2 * soundRate), 0.0f); return s; };

    // Several rows differ mainly in one feature, which pins a boundary between roles: 1500 Hz is a
    // Rim at 0.05 s and a Snare at 0.3 s, and unfiltered noise goes from Hat to OpenHat to Crash
    // as it lasts 0.05, 0.3 and 1.5 s.
    const SoundCase cases[] {
        { "low sine kick", sineSound (55.0, 0.4, 4.0), DrumRole::Kick },
        { "mid sine tom", sineSound (160.0, 0.4, 4.0), DrumRole::UnplacedTom },
        { "rim-like click", withTail (sineSound (1500.0, 0.05)), DrumRole::Rim },
        { "same click held longer", sineSound (1500.0, 0.3), DrumRole::Snare },
        { "snare-like noise burst", noiseSound (0.3, 800.0, 3), DrumRole::Snare },
        { "short bright noise", withTail (noiseSound (0.05, 0.0, 4)), DrumRole::Hat },
        { "longer bright noise", noiseSound (0.3, 0.0, 5), DrumRole::OpenHat },
        { "long cymbal", noiseSound (1.5, 0.0, 6), DrumRole::Crash },
        { "steady 1 kHz tone", sineSound (1000.0, 0.3), DrumRole::Cabasa },
    };

    for (const auto& c : cases)
    {
        const auto f = kit::analyseSound (c.samples.data(), c.samples.size(), soundRate);
        EXPECT_EQ (kit::placeBySound (f), c.expected)
            << c.what << ": d " << f.durationSec << " z " << f.zeroCrossingsPerSec << " low " << f.lowRatio
            << " high " << f.highRatio;
    }
}

TEST (DrumRoleSounds, FeaturesMeasureTheAudibleLengthAndTheBands)
{
    auto click = sineSound (1500.0, 0.05);
    // 2205 samples become 22050, so counting the silence would give 0.5 s instead of 0.05 s.
    click.resize (click.size() * 10, 0.0f); // trailing silence is not part of the sound
    const auto f = kit::analyseSound (click.data(), click.size(), soundRate);
    EXPECT_NEAR (f.durationSec, 0.05, 0.001);
    // A sine crosses zero twice per cycle, hence 3000 for 1500 Hz. Over 0.05 s that is about 150
    // crossings, each worth 20 per second, so the tolerance allows for about three at the edges.
    EXPECT_NEAR (f.zeroCrossingsPerSec, 3000.0, 60.0);
    EXPECT_DOUBLE_EQ (f.brightness, f.highRatio - f.lowRatio);

    const auto dark = sineSound (55.0, 0.4);
    const auto bright = noiseSound (0.4, 0.0, 1);
    // Only the order is checked, so the band edges can be tuned without touching this test.
    EXPECT_LT (kit::analyseSound (dark.data(), dark.size(), soundRate).brightness,
               kit::analyseSound (bright.data(), bright.size(), soundRate).brightness);
}

TEST (DrumRoleSounds, SilenceNoSamplesAndNoRateGiveNoSound)
{
    const std::vector<float> silence (4410, 0.0f);
    // An audible tone, so the last three cases can come out empty only because of their count or
    // rate, not their content.
    const auto tone = sineSound (100.0, 0.1);
    for (const auto& f : { kit::analyseSound (silence.data(), silence.size(), soundRate),
                           kit::analyseSound (tone.data(), 0, soundRate),
                           kit::analyseSound (tone.data(), tone.size(), 0.0),
                           kit::analyseSound (tone.data(), tone.size(), -44100.0) })
    {
        // Exact zeros also catch a division by a zero length or rate, since NaN equals nothing.
        EXPECT_EQ (f.durationSec, 0.0);
        EXPECT_EQ (f.zeroCrossingsPerSec, 0.0);
        EXPECT_EQ (kit::placeBySound (f), kit::noRole);
    }
}
} // namespace

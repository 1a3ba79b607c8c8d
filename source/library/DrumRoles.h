#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which drum role a sound file can play, judged from its name first and from its sound when the
// name says nothing. Pure functions: no files, no threads.
namespace grovik::kit
{
// The twelve tracks in track order, plus a tom whose position is not known yet; -1 means none.
enum DrumRole : int
{
    Kick = 0,
    Rim,
    Snare,
    Clap,
    Hat,
    OpenHat,
    LowTom,
    MidTom,
    HighTom,
    Ride,
    Crash,
    Cabasa,
    UnplacedTom,
    roleCount
};

constexpr int noRole = -1;

struct DrumRoleWords
{
    int role;
    std::vector<const char*> longWords;  // matched as substrings of a term
    std::vector<const char*> shortWords; // matched as a whole term, optionally followed by digits
};

const std::vector<DrumRoleWords>& drumRoleWords();
const std::vector<const char*>& exclusionWords();

// Lower-case ASCII terms: a lower-to-upper case change or any byte that is not a letter or digit
// ends a term ("OpenHat 3" gives "open", "hat", "3").
std::vector<std::string> tokeniseFileName (const std::string& text);

// Substring mode: some term contains some word. Whole-term mode: some term is the word followed
// only by digits ("oh2" matches "oh", "ohm" does not).
bool containsWord (const std::vector<std::string>& terms, const std::vector<const char*>& words, bool wholeTermWithDigits);

// Adds the weight once to every role whose words the terms name.
void scoreDrumRoles (const std::vector<std::string>& terms, double weight, double (&scores)[roleCount]);

// The role a relative path ('/' or '\\' separated) names: empty when it says nothing, -1 when it
// marks the file as a loop or melodic material, otherwise a role 0..12.
std::optional<int> classifyByName (const std::string& relativePath);

struct SoundFeatures
{
    double durationSec = 0.0;
    double lowRatio = 0.0;
    double highRatio = 0.0;
    double zeroCrossingsPerSec = 0.0;
    double brightness = 0.0;
};

SoundFeatures analyseSound (const float* samples, std::size_t count, double sampleRate);

// The role of a sound whose name said nothing, from its features; -1 when it cannot be placed.
int placeBySound (const SoundFeatures& features);
} // namespace grovik::kit

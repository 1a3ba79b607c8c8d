/*
 * Finds the drum role of a sound file from its path, or from measurements of its samples. For a
 * path, the folders and file name are split into lower-case terms, which add weighted scores per
 * role; corrections for open hats, melodic material and toms come before the highest score is
 * taken. For samples, analyseSound reduces the audio to a few features and placeBySound compares
 * them with fixed limits. The word tables are built once and then only read.
 */
#include "library/DrumRoles.h"

#include <cmath>

namespace grovik::kit
{
// Words must be lower case, because the terms they meet are. There are no rows for the low, mid
// and high tom: a tom scores as UnplacedTom and gets its position afterwards.
const std::vector<DrumRoleWords>& drumRoleWords()
{
    static const std::vector<DrumRoleWords> table {
        { Kick, { "kick", "bass", "kik" }, { "bd", "kck", "kd" } },
        { Rim, { "rimshot", "sidestick" }, { "rim", "rs", "stick" } },
        { Snare, { "snare", "snr" }, { "sd", "sn" } },
        { Clap, { "clap", "snap" }, { "cp", "clp" } },
        { Hat, { "hihat", "hat" }, { "hh", "chh", "ch" } },
        { OpenHat, { "openhat" }, { "oh", "ohh" } },
        { UnplacedTom, { "tomtom", "floortom", "lowtom", "midtom", "hitom", "hightom", "lotom" }, { "tom", "tm" } },
        { Ride, { "ride" }, { "rd" } },
        { Crash, { "crash", "cymbal", "splash", "china" }, { "cy", "cym", "cr" } },
        { Cabasa,
          { "cabasa", "shaker", "tamb", "conga", "bongo", "cowbell", "clave", "block", "maraca", "guiro", "triangle",
            "agogo", "timbale", "perc" },
          { "shk", "cb" } },
    };
    return table;
}

const std::vector<const char*>& exclusionWords()
{
    static const std::vector<const char*> words { "loop", "bpm", "vocal", "vox", "chord", "pad",
                                                  "lead", "synth", "melody", "pluck", "arp", "stab" };
    return words;
}

namespace
{
bool isAsciiLower (unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isAsciiUpper (unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiDigit (unsigned char c) { return c >= '0' && c <= '9'; }

// Short codes go through this test because as substrings they would match too much: "ch" lies
// inside "china", for example.
bool isWordWithDigits (const std::string& term, const std::string& word)
{
    if (term.compare (0, word.size(), word) != 0 || term.size() < word.size())
        return false;
    for (auto i = word.size(); i < term.size(); ++i)
        if (! isAsciiDigit ((unsigned char) term[i]))
            return false;
    return true;
}

bool anyTermIs (const std::vector<std::string>& terms, std::initializer_list<const char*> words)
{
    return containsWord (terms, std::vector<const char*> (words), true);
}

bool anyTermContains (const std::vector<std::string>& terms, std::initializer_list<const char*> words)
{
    return containsWord (terms, std::vector<const char*> (words), false);
}

std::vector<std::string> splitPath (const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (! current.empty())
                parts.push_back (std::move (current));
            // A moved-from string has an unspecified value, so it is cleared before the next part
            // is collected.
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    if (! current.empty())
        parts.push_back (std::move (current));

    // Only the last part loses its extension; a dot in a folder name stays and later separates
    // terms.
    if (! parts.empty())
    {
        auto& last = parts.back();
        const auto dot = last.rfind ('.');
        if (dot != std::string::npos)
            last.erase (dot);
    }
    return parts;
}

// The first match wins in the order low, mid, high. "hi" counts only as a whole term, since as a
// substring it would also match "hit".
int tomPosition (const std::vector<std::string>& terms)
{
    if (anyTermIs (terms, { "low", "lo", "floor", "lt", "l" }) || anyTermContains (terms, { "low", "floor" }))
        return LowTom;
    if (anyTermIs (terms, { "mid", "md", "mt", "m" }) || anyTermContains (terms, { "mid" }))
        return MidTom;
    if (anyTermIs (terms, { "hi", "high", "ht", "h" }) || anyTermContains (terms, { "high" }))
        return HighTom;
    return UnplacedTom;
}
} // namespace

std::vector<std::string> tokeniseFileName (const std::string& text)
{
    std::vector<std::string> terms;
    std::string current;
    unsigned char previous = 0;

    const auto endTerm = [&] {
        if (! current.empty())
            terms.push_back (std::move (current));
        current.clear();
    };

    for (char ch : text)
    {
        const auto c = (unsigned char) ch;
        // Only a lower-case letter before a capital splits, so "HHOpen" stays one term, "hhopen",
        // and "Kick2Hard" becomes "kick2hard". This is why longer words are searched for as
        // substrings.
        if (isAsciiUpper (c) && isAsciiLower (previous))
            endTerm();

        if (isAsciiLower (c) || isAsciiDigit (c))
            current += (char) c;
        else if (isAsciiUpper (c))
            current += (char) (c - 'A' + 'a');
        else
            endTerm();

        previous = c;
    }
    endTerm();
    return terms;
}

bool containsWord (const std::vector<std::string>& terms, const std::vector<const char*>& words, bool wholeTermWithDigits)
{
    for (const auto& term : terms)
        for (const char* word : words)
        {
            if (wholeTermWithDigits ? isWordWithDigits (term, word) : term.find (word) != std::string::npos)
                return true;
        }
    return false;
}

// One term can score several roles: "openhat" adds the weight to both Hat and OpenHat, because it
// contains "hat".
void scoreDrumRoles (const std::vector<std::string>& terms, double weight, double (&scores)[roleCount])
{
    for (const auto& row : drumRoleWords())
        if (containsWord (terms, row.longWords, false) || containsWord (terms, row.shortWords, true))
            scores[row.role] += weight;
}

std::optional<int> classifyByName (const std::string& relativePath)
{
    const auto parts = splitPath (relativePath);
    if (parts.empty())
        return std::nullopt;

    double scores[roleCount] {};
    std::vector<std::vector<std::string>> termsOfPart;
    termsOfPart.reserve (parts.size());

    const auto fileIndex = parts.size() - 1;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        termsOfPart.push_back (tokeniseFileName (parts[i]));
        // The file name weighs 4, its holding folder 2 and folders further out 1 each.
        // "Snares/Kick 01.wav" thus gives Kick 4 against Snare 2.
        const double weight = i == fileIndex ? 4.0 : (i + 1 == fileIndex ? 2.0 : 1.0);
        scoreDrumRoles (termsOfPart.back(), weight, scores);
    }

    const auto& fileTerms = termsOfPart[fileIndex];
    auto nearTerms = fileTerms; // the holding folder's terms and the file name's together
    if (fileIndex > 0)
        nearTerms.insert (nearTerms.end(), termsOfPart[fileIndex - 1].begin(), termsOfPart[fileIndex - 1].end());

    // Folders further out are not searched, so a distant folder name cannot mark the file as
    // melodic material.
    const bool excluded = containsWord (nearTerms, exclusionWords(), false);

    if (scores[Hat] > 0.0)
    {
        const bool saysOpen = anyTermContains (nearTerms, { "open", "opn" }) || anyTermIs (nearTerms, { "o" });
        const bool saysClosed = anyTermContains (fileTerms, { "closed", "clsd" });
        // "Open Hat.wav" scores only Hat at first, as its terms are separate; the whole score then
        // moves to OpenHat. "Closed" counts in the file name alone, so "Open Hats/Hat Closed.wav"
        // stays Hat.
        if (saysOpen && ! saysClosed)
        {
            scores[OpenHat] += scores[Hat];
            scores[Hat] = 0.0;
        }
    }

    // "bass" scores as Kick, so "Bass Loop.wav" would pass for a drum. Beside an exclusion word
    // the Kick score survives only if some part of the path names a kick outright.
    if (excluded && scores[Kick] > 0.0)
    {
        bool saysKick = false;
        for (const auto& terms : termsOfPart)
            saysKick = saysKick || anyTermContains (terms, { "kick", "kik" }) || anyTermIs (terms, { "bd", "kck", "kd" });
        if (! saysKick)
            scores[Kick] = 0.0;
    }

    // A tom must beat the other roles strictly: "Rim Tom.wav" scores 4 for each and becomes Rim.
    bool tomWins = scores[UnplacedTom] > 0.0;
    for (int role = 0; role < UnplacedTom && tomWins; ++role)
        tomWins = scores[UnplacedTom] > scores[role];
    if (tomWins)
        return tomPosition (nearTerms);

    int winner = noRole;
    // On a tie the lower role number stays, so "Clap Snare.wav" gives Snare. An exclusion word
    // matters below only when no role has scored.
    for (int role = 0; role < UnplacedTom; ++role)
        if (scores[role] > 0.0 && (winner == noRole || scores[role] > scores[winner]))
            winner = role;

    if (winner != noRole)
        return winner;
    if (excluded)
        return noRole;
    return std::nullopt;
}

SoundFeatures analyseSound (const float* samples, std::size_t count, double sampleRate)
{
    SoundFeatures features;
    // The negated comparison also turns away a NaN sample rate. Zero duration, here and for
    // silence, makes placeBySound return noRole.
    if (samples == nullptr || count == 0 || ! (sampleRate > 0.0))
        return features;

    double peak = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max (peak, std::abs ((double) samples[i]));
    if (! (peak > 0.0))
        return features;

    // The sound ends at its last sample reaching 1% of the peak, so a silent tail neither
    // lengthens it nor dilutes the crossing rate. The peak sample itself passes, so the search
    // below finds an end.
    const double threshold = 0.01 * peak;
    std::size_t last = 0;
    for (std::size_t i = count; i-- > 0;)
        if (std::abs ((double) samples[i]) >= threshold)
        {
            last = i;
            break;
        }

    features.durationSec = (double) (last + 1) / sampleRate;

    constexpr double twoPi = 6.283185307179586476925286766559;
    // Coefficients of one-pole low-pass filters at 150 Hz and 5000 Hz; at a 44100 Hz rate they
    // come to about 0.021 and 0.51.
    const double lowCoefficient = 1.0 - std::exp (-twoPi * 150.0 / sampleRate);
    const double highCoefficient = 1.0 - std::exp (-twoPi * 5000.0 / sampleRate);

    double low = 0.0, high = 0.0;
    double lowEnergy = 0.0, highEnergy = 0.0, totalEnergy = 0.0;
    std::size_t crossings = 0;

    for (std::size_t i = 0; i <= last; ++i)
    {
        const double x = samples[i];
        low += lowCoefficient * (x - low);
        high += highCoefficient * (x - high);
        lowEnergy += low * low;
        // What the 5000 Hz low-pass leaves out is the high band. Sound between the two cutoffs
        // adds mainly to the total, so the two ratios need not sum to 1.
        const double above = x - high;
        highEnergy += above * above;
        totalEnergy += x * x;

        if (i > 0 && ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)))
            ++crossings;
    }

    if (totalEnergy > 0.0)
    {
        features.lowRatio = lowEnergy / totalEnergy;
        features.highRatio = highEnergy / totalEnergy;
    }
    features.zeroCrossingsPerSec = (double) crossings / features.durationSec;
    features.brightness = features.highRatio - features.lowRatio;
    return features;
}

// A steady tone crosses zero twice per cycle, so 1000 crossings per second correspond to about 500
// Hz. The tests run in order: a rate of 6000 gives Rim at 0.05 s and Snare at 0.2 s. Cabasa takes
// what remains, including rates above 9000 that fail the band limits.
int placeBySound (const SoundFeatures& f)
{
    const double d = f.durationSec;
    const double z = f.zeroCrossingsPerSec;

    if (! (d > 0.0))
        return noRole;
    if (z < 1000.0)
        return (f.lowRatio > 0.45 && z < 250.0) ? Kick : UnplacedTom;
    if (f.highRatio > 0.2 && f.lowRatio < 0.02 && z > 9000.0)
        return d < 0.12 ? Hat : (d < 0.5 ? OpenHat : Crash);
    if (z > 2500.0 && z <= 9000.0)
        return d < 0.08 ? Rim : Snare;
    return Cabasa;
}
} // namespace grovik::kit

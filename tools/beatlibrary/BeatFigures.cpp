/*
 * Runs the event generator on a library text and counts what comes out: repeated beats, distinct
 * figures and bars where a quiet library note turns loud. figuresReport calls measureClass for
 * each genre, density and tension; that gets its runs from generateOnce, on one shared service or
 * through measureGenerate on a new one. Beats become string keys whose sets give the counts of
 * figures. The entry a group played is found by comparing the picker's recent picks before and
 * after a Generate. A shared service remembers those picks, so a result can depend on earlier
 * runs.
 */
#include "BeatFigures.h"

#include "generation/BeatLibrary.h"
#include "generation/EventGeneratorService.h"
#include "model/TrackVocabulary.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>
#include <sstream>

namespace grovik::lint
{
namespace
{
const char* const genreNames[] { "Hip-Hop", "House", "Techno", "Rap", "Dubstep", "Drum'n'Bass" };
const char* const levelNames[] { "low", "mid", "high" };
const char* const trackNames[] { "KICK", "RIM", "SNARE", "CLAP", "HAT", "O_HAT", "L_TOM", "M_TOM", "H_TOM", "RIDE", "CRASH", "CABASA" };

// Stored levels are 0 low, 1 high, 2 mid.
int storedLevel (int ordinal) { return ordinal == 2 ? 1 : (ordinal == 1 ? 2 : 0); }

// Numbers the 54 classes 0 to 53 and gives each a block of 1000 seeds. Genre 2, density 1, tension
// 0 is class (2 * 3 + 1) * 3 + 0 = 21, so salt 5 adds 21005 to the base. Salt 1000 would equal
// salt 0 of the next class.
std::uint32_t seedFor (int genre, int density, int tension, int salt)
{
    return 0x5eed0000u + static_cast<std::uint32_t> (((genre * 3 + density) * 3 + tension) * 1000 + salt);
}

// A note the library wrote at or below this share of the genre's loudest note on that track is a ghost.
constexpr double ghostShare = 0.6;
// An output note at or above this share of the track's peak plays at full level.
constexpr double fullShare = 0.9;

// Keeps steps and leaves out velocities and ratchets, so two beats that differ only in loudness
// share a figure. Kick on 0 and 10 with snare on 4 and 12 gives "0:0,10,;2:4,12,;". Notes are
// written in stored order, so equal figures need equally ordered notes.
std::string figureOf (const GeneratedTracks& tracks, const std::vector<int>& trackList, int lastStep)
{
    std::string key;
    for (const int t : trackList)
    {
        key += std::to_string (t) + ":";
        for (const auto& e : tracks[(size_t) t])
            if (e.step <= lastStep)
                key += std::to_string (e.step) + ",";
        key += ";";
    }
    return key;
}

// Adds velocity and ratchet count to each step, so only an exact copy gives the same key. The ';'
// is written for silent tracks too; without it a note could not be told from the same note on the
// next track.
std::string wholeBeat (const GeneratedTracks& tracks)
{
    std::string key;
    for (const auto& notes : tracks)
    {
        for (const auto& e : notes)
            key += std::to_string (e.step) + "." + std::to_string (e.velocity) + "." + (e.hasRatchet ? std::to_string (e.ratchetCount) : "0") + ",";
        key += ";";
    }
    return key;
}

// The loudest velocity each genre's entries give each track.
std::array<std::array<int, 12>, 6> genreTrackMaxima (const BeatLibrary& library)
{
    std::array<std::array<int, 12>, 6> maxima {};
    for (const auto& e : library.entries)
        for (const auto& bar : e.bars)
            for (const auto& h : bar)
                maxima[(size_t) e.genre][(size_t) h.track] = std::max (maxima[(size_t) e.genre][(size_t) h.track], h.velocity);
    return maxima;
}

// Whether the library (and not a figure or template laid over it) decides the track.
bool libraryDecides (const MeasuredRun& run, int track)
{
    if (track == 10)
        return false;
    if ((track == 4 || track == 5) && run.hatsFixed)
        return false;
    if ((track == 0 || track == 2) && run.kickSnareFixed)
        return false;
    if ((track == 1 || (track >= 6 && track <= 8) || track == 11) && run.templatesOn)
        return false;
    // The clap (3) and ride (9) pass every test above, so they count in any run.
    return true;
}
} // namespace

// How many picks a run appended to a recent-pick list that keeps the latest 32.
int newPicks (const std::deque<int>& before, const std::deque<int>& after)
{
    // Looks for the smallest number of dropped tail picks that leaves a tail of the old list. With
    // before 5, 7, 9 and after 5, 7, 9, 4, k = 0 fails on size and k = 1 matches, so one pick is
    // new. A full list that lost its oldest pick still matches, because only the end of before is
    // compared.
    for (size_t k = 0; k <= after.size(); ++k)
    {
        const size_t kept = after.size() - k;
        // The size test must come first: it keeps before.end() - kept from pointing ahead of the
        // list's start.
        if (kept <= before.size() && std::equal (after.begin(), after.begin() + (std::ptrdiff_t) kept, before.end() - (std::ptrdiff_t) kept))
            return (int) k;
    }
    return (int) after.size();
}

MeasuredRun generateOnce (EventGeneratorService& service, int genre, int densityOrdinal, int tensionOrdinal)
{
    service.request.targetTracks = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    service.request.genreIndex = genre;
    service.request.densityLevel = storedLevel (densityOrdinal);
    service.request.tensionLevel = storedLevel (tensionOrdinal);
    // This has to be a copy. A reference would follow the list through generate() and could show
    // no difference.
    const auto before = service.getPicker().recentPicks;
    const auto result = service.generate();

    MeasuredRun run;
    run.tracks = result.tracks;
    run.hatsFixed = result.hatFigureUsed || result.hatInterval > 0;
    run.kickSnareFixed = result.dnbKickSnareLocked;
    run.templatesOn = genre == genreHipHop || genre == genreTechno || genre == genreDrumNBass;
    // One new pick is the entry the group played; more mean rule retries, after which the entry
    // played is not known for sure.
    const auto& after = service.getPicker().recentPicks;
    // Zero new picks or several leave the entry at -1, and measureClass then skips that group's
    // tracks.
    for (size_t g = 0; g < 4; ++g)
        if (newPicks (before[g], after[g]) == 1)
            run.entry[g] = after[g].back();
    return run;
}

MeasuredRun measureGenerate (const juce::String& libraryText, int genre, int densityOrdinal, int tensionOrdinal, std::uint32_t seed)
{
    EventGeneratorService service (nullptr, libraryText, seed);
    return generateOnce (service, genre, densityOrdinal, tensionOrdinal);
}

ClassFigures measureClass (const juce::String& libraryText, int genre, int densityOrdinal, int tensionOrdinal, int runs, bool freshSeeds)
{
    // run.entry holds indices that are looked up in this separately loaded library, so it has to
    // come from the same text as the service's.
    BeatLibrary library;
    loadBeatLibrary (library, libraryText);
    const auto maxima = genreTrackMaxima (library);

    ClassFigures f;
    f.genre = genre;
    f.density = densityOrdinal;
    f.tension = tensionOrdinal;
    f.runs = runs;
    std::set<std::string> beats, kickSnare, others, rideSeen;
    std::vector<int> otherTracks;
    for (int t = 0; t < 12; ++t)
        if (t != 0 && t != 2 && t != 10)
            otherTracks.push_back (t);
    int hatBars = 0, hatLevelSum = 0;

    // One plug-in's session: successive Generates on one service, which remembers its recent picks;
    // or, with fresh seeds, every Generate on a new service without that memory.
    EventGeneratorService service (nullptr, libraryText, seedFor (genre, densityOrdinal, tensionOrdinal, 0));
    for (int r = 0; r < runs; ++r)
    {
        const auto run = freshSeeds ? measureGenerate (libraryText, genre, densityOrdinal, tensionOrdinal, seedFor (genre, densityOrdinal, tensionOrdinal, 1 + r))
                                    : generateOnce (service, genre, densityOrdinal, tensionOrdinal);
        const auto& tracks = run.tracks;
        if (! beats.insert (wholeBeat (tracks)).second)
            ++f.repeats;
        kickSnare.insert (figureOf (tracks, { 0, 2 }, 31));
        others.insert (figureOf (tracks, otherTracks, 31));

        bool rideDoubled = false;
        for (int b = 0; b < 8; ++b)
        {
            auto inBar = [b] (const BeatEventV3& e) { return e.step >= 16 * b && e.step < 16 * b + 16; };
            ++f.bars;
            if (std::any_of (tracks.begin() + 6, tracks.begin() + 9, [&] (const TrackNotes& n) { return std::any_of (n.begin(), n.end(), inBar); }))
                ++f.tomBars;

            std::set<int> hatSteps, rideSteps, hatVelocities;
            for (const auto& e : tracks[4])
                if (inBar (e))
                {
                    hatSteps.insert (e.step);
                    hatVelocities.insert (e.velocity);
                }
            for (const auto& e : tracks[9])
                if (inBar (e))
                    rideSteps.insert (e.step);
            // Without the empty test two silent tracks would match and count as doubled.
            if (! rideSteps.empty() && rideSteps == hatSteps)
                rideDoubled = true;
            if (! hatVelocities.empty())
            {
                ++hatBars;
                hatLevelSum += (int) hatVelocities.size();
            }

            // Full-velocity notes the picked entry wrote as ghosts (on the entry bar this bar plays).
            bool ghostBar = false, snareGhostBar = false;
            for (int t = 0; t < 12; ++t)
            {
                // Tracks 0 to 3 are the kit, 4 and 5 the hats, 6 to 8 the toms and 9 to 11 the
                // cymbals, so the cabasa (11) is looked up in the cymbal entry.
                const int group = t < 4 ? 0 : (t < 6 ? 1 : (t < 9 ? 2 : 3));
                if (! libraryDecides (run, t) || run.entry[(size_t) group] < 0)
                    continue;
                const auto& entry = library.entries[(size_t) run.entry[(size_t) group]];
                // A one-bar entry gives 0 for every b; longer ones alternate bars 0 and 1, so
                // later bars of a four-bar entry are not compared.
                const auto& entryBar = entry.bars[(size_t) ((b % 2) % (int) entry.bars.size())];
                const int genreMax = maxima[(size_t) entry.genre][(size_t) t];
                for (const auto& e : tracks[(size_t) t])
                {
                    if (! inBar (e) || e.velocity < fullShare * trackPeakVelocities[(size_t) t])
                        continue;
                    // Judged against the genre's loudest note, not the entry's own: with a maximum
                    // of 120 a hit written at 72 or less is a ghost. The step is brought back into
                    // the bar, so step 37 in bar 2 is compared with entry step 5.
                    const bool wroteGhost = std::any_of (entryBar.begin(), entryBar.end(), [&] (const LibraryHit& h) {
                        return h.track == t && h.step == e.step - 16 * b && h.velocity <= ghostShare * genreMax;
                    });
                    if (wroteGhost)
                    {
                        ghostBar = true;
                        snareGhostBar = snareGhostBar || t == 2;
                    }
                }
            }
            f.ghostBars += ghostBar ? 1 : 0;
            f.snareGhostBars += snareGhostBar ? 1 : 0;
        }
        f.rideDoubles += rideDoubled ? 1 : 0;
    }
    f.kickSnareFigures = (int) kickSnare.size();
    f.otherFigures = (int) others.size();
    // Only bars with hats are in the divisor; a class without hats reports 0 instead of dividing
    // by zero.
    f.hatLevels = hatBars > 0 ? (double) hatLevelSum / hatBars : 0.0;
    return f;
}

std::string figuresReport (const juce::String& libraryText, int runs, bool freshSeeds)
{
    std::ostringstream out;
    out << "Figures over " << runs << (freshSeeds ? " Generates of all twelve tracks, each on a freshly seeded service, per genre, density and tension\n"
                                               : " successive Generates of all twelve tracks on one seeded service per genre, density and tension\n")
        << "  repeats: Generates that repeat an earlier beat note for note\n"
        << "  snareGh / ghost: bars holding a full-velocity snare / any library-decided note its entry wrote as a ghost\n"
        << "  toms%: bars holding a tom note\n"
        << "  k+s / other: distinct two-bar figures of kick+snare / of every track but kick, snare and crash\n"
        << "  rideDbl: Generates with a bar whose ride plays exactly the hat's steps\n"
        << "  hatLv: distinct hat velocities per bar with hats\n\n";
    char line[200];
    std::snprintf (line, sizeof line, "%-12s %-4s %-4s %7s %7s %5s %6s %4s %5s %7s %5s\n", "genre", "dens", "tens", "repeats", "snareGh",
                   "ghost", "toms%", "k+s", "other", "rideDbl", "hatLv");
    out << line;
    for (int g = 0; g < 6; ++g)
        for (int d = 0; d < 3; ++d)
            for (int t = 0; t < 3; ++t)
            {
                const auto f = measureClass (libraryText, g, d, t, runs, freshSeeds);
                std::snprintf (line, sizeof line, "%-12s %-4s %-4s %7d %7d %5d %5.1f%% %4d %5d %7d %5.1f\n", genreNames[g], levelNames[d],
                               levelNames[t], f.repeats, f.snareGhostBars, f.ghostBars, 100.0 * f.tomBars / std::max (1, f.bars),
                               f.kickSnareFigures, f.otherFigures, f.rideDoubles, f.hatLevels);
                out << line;
            }
    return out.str();
}

int distinctKickSnareFirstBars (const juce::String& libraryText, int genre, int runs)
{
    std::set<std::string> figures;
    EventGeneratorService service (nullptr, libraryText, seedFor (genre, 0, 0, 500));
    for (int r = 0; r < runs; ++r)
    {
        // Density is the quotient and tension the remainder: run 5 gives 5 / 3 = 1 (mid) and 5 % 3
        // = 2 (high). Run 9 starts the cycle again. Fewer than nine runs leave classes out.
        const int cls = r % 9;
        const auto run = generateOnce (service, genre, cls / 3, cls % 3);
        figures.insert (figureOf (run.tracks, { 0, 2 }, 15));
    }
    return (int) figures.size();
}

std::string beatGrid (const GeneratedTracks& tracks)
{
    std::ostringstream out;
    for (int half = 0; half < 2; ++half)
    {
        for (int t = 0; t < 12; ++t)
        {
            char name[16];
            std::snprintf (name, sizeof name, "%-7s", trackNames[t]);
            std::string row = name;
            for (int b = 4 * half; b < 4 * half + 4; ++b)
            {
                row += '|';
                for (int s = 16 * b; s < 16 * b + 16; ++s)
                {
                    char c = '.';
                    for (const auto& e : tracks[(size_t) t])
                        if (e.step == s)
                        {
                            const double share = (double) e.velocity / trackPeakVelocities[(size_t) t];
                            // Checked from the top down, so the first limit reached wins: with a
                            // peak of 100, velocity 70 is below 0.85 and gives 'x'. A ratchet
                            // hides the level, and the clamp to 2..9 keeps its count to one digit.
                            c = e.hasRatchet ? (char) ('0' + std::clamp (e.ratchetCount, 2, 9))
                                : share >= 0.85 ? 'X'
                                : share >= 0.6  ? 'x'
                                : share >= 0.4  ? 'o'
                                                : 'g';
                        }
                    row += c;
                }
            }
            out << row << "|\n";
        }
        if (half == 0)
            out << "\n";
    }
    return out.str();
}
} // namespace grovik::lint

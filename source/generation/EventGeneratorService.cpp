/*
 * Generates a twelve-track beat on a background thread. startGeneration stores the request and
 * starts run, which calls generate and stores the finished result before it notifies the owner.
 * generate turns the request into options, has the pattern made from the library, and then clears,
 * finalises and scales the tracks in that order. Because run reads the stored request,
 * startGeneration waits for an earlier run to end before it replaces it. varyGeneratedTracks works
 * afterwards on a finished result and relies on the flags generate left in it.
 */
#include "generation/EventGeneratorService.h"

#include "generation/GenreFigures.h"
#include "generation/PatternRendering.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"
#include "generation/TrackVariation.h"
#include "model/EmbeddedResources.h"
#include "model/TrackVocabulary.h"

#include <algorithm>

namespace grovik
{
namespace
{
constexpr const char* generatorThreadName = "com.vemor.eventgeneratorthread";
constexpr const char* libraryResourceName = "beat_library_txt_sealed";

constexpr double hipHopHatRollChance[3] { 0.25, 0.4, 0.55 };
// Three template categories by three density ordinals, read as feel[3 * c + d]: category 1 at
// density 2 is element 5, here 0.35.
constexpr double hipHopFeel[9] { 0.3, 0.45, 0.6, 0.15, 0.25, 0.35, 0.2, 0.35, 0.5 };
constexpr double dnbFeel[9] { 0.35, 0.5, 0.65, 0.1, 0.2, 0.3, 0.25, 0.4, 0.55 };

juce::String embeddedLibraryText()
{
    int size = 0;
    const auto* data = getNamedResource (libraryResourceName, size);
    // Without the resource the text is empty and the library gets no entries, which generate
    // reports through its message.
    if (data == nullptr)
        return {};
    return loadSealedResourceAsString (data, size);
}

// Passes every index through except genreRandom, for which it draws one of the browser genres.
// Mixed can be asked for but is not drawn.
int resolveGenre (int genreIndex, std::mt19937& rng)
{
    if (genreIndex != genreRandom)
        return genreIndex;
    const auto names = makeGenreNames();
    const auto browser = makeBrowserGenreNames();
    std::vector<int> choices;
    for (const auto& name : browser)
    {
        if (name == names[genreMixed])
            continue;
        int index = 8;
        for (int i = 0; i < numGenres; ++i)
            if (names[(size_t) i] == name)
            {
                index = i;
                break;
            }
        choices.push_back (index);
    }
    return choices[(size_t) draw::uniformIndex (rng, (int) choices.size())];
}

// Works in two modes. With some tracks selected, a selected track that came out empty gets one
// note on step 0 and nothing is cleared; with all twelve, the genre decides which tracks are
// emptied.
void applyClearingRules (GeneratedTracks& tracks, const GenerationOptions& options)
{
    if (options.targetCount() < 12)
    {
        for (int t = 0; t < 12; ++t)
            if (options.trackSelected[t] && tracks[(size_t) t].empty())
                tracks[(size_t) t].push_back (makeNote (0, trackPeakVelocities[(size_t) t]));
        return;
    }
    for (int t = 0; t < 12; ++t)
    {
        // The genre is that of the track's own group, so in a Mixed beat one group can be cleared
        // while another is kept whole.
        const int genre = options.groupGenre[trackGroupOf (t)];
        if (genre == genreHouse || genre == genreTechno)
            continue;
        // For Hip-Hop with templates on, tracks 6 to 8 and 11 stay while track 9 is emptied;
        // Drum'n'Bass keeps track 9 and loses track 3.
        const bool clear = ((t >= 6 && t <= 8) || t == 11) ? ! options.templatesOn
                           : t == 9                         ? (genre != genreDubstep && genre != genreDrumNBass)
                           : t == 3                         ? genre == genreDrumNBass
                                                            : false;
        if (clear)
            tracks[(size_t) t].clear();
    }
}

} // namespace

// Scales each track so that its loudest note reaches the track's peak and the others keep their
// proportion: with a loudest note of 80 and a peak of 100, velocity 40 becomes 50. If no note is
// above 0, all take the peak.
void scaleGeneratedVelocities (GeneratedTracks& tracks)
{
    for (int t = 0; t < 12; ++t)
    {
        auto& notes = tracks[(size_t) t];
        if (notes.empty())
            continue;
        const int peak = trackPeakVelocities[(size_t) t];
        int m = 0;
        for (const auto& e : notes)
            m = std::max (m, e.velocity);
        for (auto& e : notes)
            // Never 0: a note at velocity 0 would be silent, or read as a note-off.
            e.velocity = m < 1 ? peak : std::clamp (roundHalfAway ((double) e.velocity * peak / m), 1, 127);
    }
}

EventGeneratorService::EventGeneratorService (juce::AsyncUpdater* ownerToNotify)
    : juce::Thread (generatorThreadName), owner (ownerToNotify)
{
    std::random_device device;
    random.seed (device());
    loadLibrary (embeddedLibraryText());
}

// With the text and the seed given by the caller, the same sequence of requests draws the same
// random numbers.
EventGeneratorService::EventGeneratorService (juce::AsyncUpdater* ownerToNotify, const juce::String& libraryText, std::uint32_t seed)
    : juce::Thread (generatorThreadName), owner (ownerToNotify)
{
    random.seed (seed);
    loadLibrary (libraryText);
}

EventGeneratorService::~EventGeneratorService()
{
    // Ask the run to end and wait for it; a thread is never killed (that could leave the
    // library or the result half written). A run takes well under the time-out.
    signalThreadShouldExit();
    // The second wait has no time limit. Members that run still uses must not be destroyed under
    // it.
    if (! waitForThreadToExit (stopTimeoutMs))
        waitForThreadToExit (-1);
}

void EventGeneratorService::loadLibrary (const juce::String& text)
{
    loadBeatLibrary (library, text);
    // The picker keeps a pointer to the member, not a copy, so it reads whatever was loaded last.
    // Its histories are cleared along with the old entries.
    picker.library = &library;
    for (auto& r : picker.recentPicks)
        r.clear();
    for (auto& r : picker.recentTemplates)
        r.clear();
}

// Runs on the generator thread. The result is stored before the update is triggered, since the
// owner's callback may follow at once on the message thread; without an owner the result is simply
// kept.
void EventGeneratorService::run()
{
    auto fresh = generate();
    result = std::move (fresh);
    if (owner != nullptr)
        owner->triggerAsyncUpdate();
}

bool EventGeneratorService::startGeneration (const GenerationRequest& newRequest)
{
    // A run that has handed over its result may still be leaving run(): wait for it rather
    // than dropping this Generate.
    if (isThreadRunning() && ! waitForThreadToExit (stopTimeoutMs))
        return false;
    // Written only once no run is active, because generate reads it from the other thread.
    request = newRequest;
    return startThread();
}

GenerationResult EventGeneratorService::generate()
{
    // 1.
    GenerationResult out;
    out.durationInBeats = defaultBeatCount;
    out.stepSelections = request.stepSelections;

    // 2.
    GenerationOptions options;
    // Invalid and repeated targets are dropped, and the list is sorted afterwards: 4, 4, 2 becomes
    // 2, 4.
    for (const int t : request.targetTracks)
        if (isValidTrack (t) && ! options.trackSelected[t])
        {
            options.trackSelected[t] = true;
            out.targetTracks.push_back (t);
        }
    std::sort (out.targetTracks.begin(), out.targetTracks.end());
    // Targets that are all out of range are no targets: no beat, as for an empty list.
    if (out.targetTracks.empty())
        return out;

    // 3.
    if (library.entries.empty())
    {
        out.message = missingLibraryMessage;
        return out;
    }

    // 4. and 5. An unknown genre index is clamped here, once, so the content, the genre rules
    // and the templates all follow the same genre.
    const int genre = resolveGenre (std::clamp (request.genreIndex, 0, numGenres - 1), random);
    // Mixed draws a genre for each group separately; any other choice gives all four groups the
    // same one.
    for (int g = 0; g < 4; ++g)
        options.groupGenre[g] = genre == genreMixed ? draw::uniformInt (random, 0, 5) : std::clamp (genre, 0, 5);

    // 6. and 7.
    options.tensionOrdinal = densityOrdinal (request.tensionLevel);
    const auto dense = chooseGroupDensity (request.densityLevel, options, random);
    const auto tense = chooseGroupDensity (request.tensionLevel, options, random);
    for (int g = 0; g < 4; ++g)
    {
        options.groupDense[g] = dense[(size_t) g];
        options.groupTense[g] = tense[(size_t) g];
    }

    // 8. Genre rules (never for Mixed).
    const int d = densityOrdinal (request.densityLevel);
    if (genre == genreHipHop)
    {
        options.hatInterval = d == 2 ? 1 : (d == 1 ? 2 : 4);
        options.useLibraryOpenHats = false;
        options.hipHopKickRule = true;
        options.maxSnareRun = 8;
        if (options.tensionOrdinal > 0)
        {
            options.lateHatRollChance = hipHopHatRollChance[d];
            // At mid density the late chance is 0.4 and this one 0.16. With the lowest tension
            // neither is set here.
            options.midHatRollChance = 0.4 * options.lateHatRollChance;
        }
        options.beatThreeRule = true;
    }
    else if (genre == genreTechno)
    {
        // About half of the Techno beats use a hat figure, drawn from the rows for this density.
        // Otherwise technoFigure keeps its default.
        if (draw::uniformInt (random, 0, 99) < 50)
        {
            std::vector<int> rows;
            for (int i = 0; i < 9; ++i)
                if (technoHatFigures[i].level == d)
                    rows.push_back (i);
            if (! rows.empty())
                options.technoFigure = rows[(size_t) draw::uniformIndex (random, (int) rows.size())];
        }
        options.beatThreeRule = false;
    }
    else if (genre == genreDrumNBass)
    {
        options.dnbHats = true;
        options.useLibraryOpenHats = false;
        options.beatThreeRule = true;
        // A mode of 0 or more also marks kick and snare as locked in the result, so
        // varyGeneratedTracks leaves them alone.
        options.dnbSnareMode = d;
        if (d == 2)
        {
            options.hatInterval = 1;
            options.hatRatchetChance = 0.2;
        }
        else if (d == 1)
            options.hatInterval = draw::uniformInt (random, 0, 99) < 50 ? 1 : 2;
        else
            options.hatInterval = 2;
    }

    // 9. Templates.
    if (genre == genreHipHop || genre == genreDrumNBass)
    {
        const double* feel = genre == genreHipHop ? hipHopFeel : dnbFeel;
        options.templatesOn = true;
        options.templateGenre = genre;
        options.templateDensity = d;
        for (int c = 0; c < 3; ++c)
            options.patternChance[c] = feel[3 * c + d];
    }
    else if (genre == genreTechno)
    {
        options.templatesOn = true;
        options.templateGenre = genreTechno;
        options.templateDensity = d;
        options.patternChance[0] = 0.3;
        options.patternChance[1] = 0.45;
        options.patternChance[2] = 0.45;
        for (auto& b : options.borrowChance)
            b = 0.15;
        options.borrowGenre = genreHouse;
        options.keepLibraryAllowed = true;
    }

    // 10. to 13.
    GeneratedTracks tracks;
    generatePattern (picker, tracks, options, random);
    // Clearing comes before finalising, which puts the crash on step 0 and must not have it taken
    // away again. Scaling comes last, so that the final velocities meet the track peaks.
    applyClearingRules (tracks, options);
    finaliseGeneratedTracks (tracks);
    scaleGeneratedVelocities (tracks);

    // 14.
    out.tracks = tracks;
    out.slotBeats.push_back ({ request.beatSlot, tracks });
    out.legacyTracks = toLegacyTrackEvents (out.tracks);
    out.techno = options.groupGenre[0] == genreTechno;
    out.hatInterval = options.hatInterval;
    out.hatFigureUsed = options.dnbHats || options.technoFigure >= 0;
    out.dnbKickSnareLocked = options.dnbSnareMode >= 0;
    out.beatThreeRule = options.beatThreeRule;
    return out;
}

// Keeps step, nudge and velocity; ratchets have no place in the legacy form and are dropped.
LegacyBeatEvents toLegacyTrackEvents (const GeneratedTracks& tracks)
{
    LegacyBeatEvents legacy;
    for (size_t t = 0; t < 12; ++t)
        for (const auto& e : tracks[t])
            legacy[t].push_back ({ e.step, e.nudge, e.velocity });
    return legacy;
}

void finaliseGeneratedTracks (GeneratedTracks& tracks)
{
    // 1. The crash marks the start of the beat, and at most its middle.
    auto& crash = tracks[10];
    crash.erase (std::remove_if (crash.begin(), crash.end(), [] (const BeatEventV3& e) { return e.step != 0 && e.step != 64; }),
                 crash.end());
    if (crash.empty() || crash.front().step != 0)
        crash.insert (crash.begin(), makeNote (0, trackPeakVelocities[10]));

    // 2.
    for (auto& e : tracks[0])
        e.hasRatchet = false;

    // 3.
    auto& hat = tracks[4];
    const auto& openHat = tracks[5];
    // Where both hats share a step the closed one gives way; the open hat track is not changed.
    hat.erase (std::remove_if (hat.begin(), hat.end(),
                               [&] (const BeatEventV3& e) {
                                   return std::any_of (openHat.begin(), openHat.end(), [&] (const BeatEventV3& o) { return o.step == e.step; });
                               }),
               hat.end());

    // 4. Ratcheted snare and clap runs rise to their last note.
    for (const int t : { 2, 3 })
    {
        auto& notes = tracks[(size_t) t];
        // Runs are found by comparing neighbours, so the notes have to be in step order first.
        sortByStep (notes);
        size_t i = 0;
        while (i < notes.size())
        {
            // Notes i to j form a run on consecutive steps. A note on its own loses its ratchet,
            // so snare and clap ratchets survive only inside runs.
            size_t j = i;
            while (j + 1 < notes.size() && notes[j + 1].step == notes[j].step + 1)
                ++j;
            const size_t n = j - i + 1;
            if (n == 1)
                notes[i].hasRatchet = false;
            else if (std::any_of (notes.begin() + (std::ptrdiff_t) i, notes.begin() + (std::ptrdiff_t) j + 1,
                                  [] (const BeatEventV3& e) { return e.hasRatchet; }))
            {
                // The run climbs from two thirds of its last note's velocity up to the full value:
                // three notes ending at 90 become 60, 75, 90. A run here has at least two notes,
                // so n - 1 is never 0.
                const double v = notes[j].velocity;
                for (size_t k = 0; k < n; ++k)
                    notes[i + k].velocity = roundHalfAway (((double) k / (double) (n - 1) * (1.0 / 3.0) + 2.0 / 3.0) * v);
            }
            i = j + 1;
        }
    }
}

void varyGeneratedTracks (GenerationResult& result, const std::vector<int>& targetTracks, int seed)
{
    // One generator serves all slots in turn, so a seed reproduces the whole result, while a
    // slot's outcome also depends on the slots before it.
    std::mt19937 rng (static_cast<std::uint32_t> (seed));
    for (auto& slot : result.slotBeats)
    {
        auto tracks = slot.tracks;
        for (const int t : targetTracks)
        {
            // Hats that follow a fixed figure and a locked kick and snare are passed over even
            // when they are targets.
            if ((t == 4 || t == 5) && result.hatFigureUsed)
                continue;
            if ((t == 0 || t == 2) && result.dnbKickSnareLocked)
                continue;
            varyTrack (tracks, t, rng, result.techno, result.hatInterval);
        }
        // Applied after all tracks are varied, because a new kick or a new snare can each create a
        // collision.
        if (result.beatThreeRule)
            removeBeatThreeCollisions (tracks[0], tracks[2]);
        // With several slots, result.tracks and legacyTracks end up holding the last one.
        slot.tracks = tracks;
        result.tracks = tracks;
        result.legacyTracks = toLegacyTrackEvents (tracks);
    }
}
} // namespace grovik

/*
 * Exercises the beat generator through whole beats, from a request to the finished tracks, and
 * checks musical rules, repeatability, error results and threading. Most tests build a request
 * with makeRequest, hand it to a service through generateWith and inspect the returned result,
 * with expectWellFormed covering the structure common to full beats. Each service is built with a
 * set seed and carries its random state from one call to the next, so the order of calls affects
 * the beats. The thread tests go through startGeneration instead and read the service's result
 * only after its thread has exited.
 */
#include "generation/EventGeneratorService.h"
#include "MessageLoop.h"
#include "generation/PatternRules.h"
#include "model/EmbeddedResources.h"
#include "model/TrackVocabulary.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <climits>
#include <numeric>

namespace
{
using namespace grovik;

// Default target list of makeRequest. Rules about whole beats, such as the crash on step 0, are
// tested with these twelve tracks requested together.
const std::vector<int> everyTargetTrack { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

std::vector<int> stepsOfTrack (const std::vector<BeatEventV3>& notes)
{
    std::vector<int> steps;
    for (const auto& e : notes)
        steps.push_back (e.step);
    return steps;
}

// getNamedResource reports the length through size, so it must run before the loader, which needs
// both the pointer and the length.
juce::String shippedLibraryText()
{
    int size = 0;
    const auto* data = getNamedResource ("beat_library_txt_sealed", size);
    return loadSealedResourceAsString (data, size);
}

// The shipped library parsed once for the whole suite; each test makes its own service.
const juce::String& libraryText()
{
    // A function static is initialised on the first call only, and the returned reference stays
    // valid for the tests that follow.
    static const juce::String text = shippedLibraryText();
    return text;
}

// Slot 3 is a recognisable value that a later test expects back in the result. The target list is
// taken by value so that it can be moved into the request.
GenerationRequest makeRequest (int genre, int density, int tension, std::vector<int> targets = everyTargetTrack)
{
    GenerationRequest r;
    r.beatSlot = 3;
    r.targetTracks = std::move (targets);
    r.genreIndex = genre;
    r.densityLevel = density;
    r.tensionLevel = tension;
    return r;
}

// Runs the generation directly on the calling thread, without startGeneration. Repeated calls with
// one service continue its random sequence, which is how one seed can yield many different beats.
GenerationResult generateWith (EventGeneratorService& service, const GenerationRequest& request)
{
    service.request = request;
    return service.generate();
}

// An ASSERT in this helper leaves only the helper, not the test that called it. A caller that goes
// on to index the result must therefore look for failures itself.
void expectWellFormed (const GenerationResult& r, const std::string& context)
{
    // This has to be an ASSERT because slotBeats[0] is read further down.
    ASSERT_EQ (r.slotBeats.size(), 1u) << context;
    EXPECT_EQ (r.durationInBeats, 32) << context;
    for (int t = 0; t < 12; ++t)
    {
        const auto& notes = r.tracks[(size_t) t];
        // The legacy form must hold one entry for each note, so the two sizes have to agree.
        EXPECT_EQ (notes.size(), r.legacyTracks[(size_t) t].size()) << context;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_TRUE (isValidStep (notes[i].step)) << context << " track " << t;
            EXPECT_GE (notes[i].velocity, 1) << context << " track " << t;
            EXPECT_LE (notes[i].velocity, 127) << context << " track " << t;
            EXPECT_EQ (notes[i].nudge, 0) << context;
            // The comparison allows equal steps: this check is about order, not about duplicates.
            // The first note has no predecessor, hence the guard.
            if (i > 0)
            {
                EXPECT_LE (notes[i - 1].step, notes[i].step) << context << " track " << t;
            }
            // The count is checked only when the flag is set, since a plain note also carries a
            // count that means nothing for it.
            if (notes[i].hasRatchet)
            {
                EXPECT_GE (notes[i].ratchetCount, 2) << context;
                EXPECT_LE (notes[i].ratchetCount, 4) << context;
            }
        }
        // The result holds the beat twice, once directly and once in its slot, and both copies
        // must be the same.
        EXPECT_EQ (notes, r.slotBeats[0].tracks[(size_t) t]) << context;
    }
    // The crash marks the start of the beat, and at most its middle.
    const auto& crash = r.tracks[10];
    // front() on an empty vector is undefined, so the helper stops here if there is no crash.
    ASSERT_FALSE (crash.empty()) << context;
    EXPECT_EQ (crash.front().step, 0) << context;
    EXPECT_LE (crash.size(), 2u) << context;
    if (crash.size() == 2)
    {
        EXPECT_EQ (crash[1].step, 64) << context;
    }
}

// Eight genres, three densities, three tensions and three repeats make 216 beats from one service.
// Its random state runs on through them, so adding or reordering a combination changes the beats
// that come after it.
TEST (BeatGeneration, EveryGenreAndClassKeepsThePatternRules)
{
    EventGeneratorService service (nullptr, libraryText(), 1234u);
    // Indexed by genre number, so entries 1 and 2 are used and entry 0 stays false.
    std::array<bool, 3> tomsPlayed {};
    for (int genre = 0; genre <= 7; ++genre)
        for (const int density : { 0, 2, 1 })
            for (const int tension : { 0, 2, 1 })
                for (int repeat = 0; repeat < 3; ++repeat)
                {
                    const auto context = "genre " + std::to_string (genre) + " density " + std::to_string (density)
                                         + " tension " + std::to_string (tension);
                    const auto r = generateWith (service, makeRequest (genre, density, tension));
                    ASSERT_TRUE (r.message.isEmpty()) << context;
                    expectWellFormed (r, context);
                    // Stops at the first malformed beat. Without this the test would carry on
                    // after a failed ASSERT in the helper and repeat similar failures for the
                    // remaining combinations.
                    if (::testing::Test::HasFailure())
                        return;

                    const auto& kick = r.tracks[0];
                    const auto& snare = r.tracks[2];
                    EXPECT_FALSE (kick.empty()) << context;
                    // The first argument is the track number, because the acceptance rule is asked
                    // about a particular track.
                    EXPECT_TRUE (isTrackPatternAcceptable (0, kick)) << context;
                    EXPECT_TRUE (isTrackPatternAcceptable (5, r.tracks[5])) << context;
                    for (const auto& e : r.tracks[5])
                        EXPECT_FALSE (e.hasRatchet) << context;
                    for (const auto& e : kick)
                        EXPECT_FALSE (e.hasRatchet) << context;
                    // An open hat silences the hat on its step.
                    for (const auto& o : r.tracks[5])
                        for (const auto& h : r.tracks[4])
                            EXPECT_NE (o.step, h.step) << context;
                    if (genre == 0)
                    {
                        // These limits apply to genre 0 alone; the other genres may exceed them
                        // here without failing.
                        EXPECT_LE (maxQuarterHitsPerBar (kick), 1) << context;
                        EXPECT_LE (longestStepRun (snare), 8) << context;
                        EXPECT_TRUE (r.tracks[5].empty()) << context; // library open hats are not used
                        EXPECT_TRUE (r.tracks[9].empty()) << context; // no ride in a full Hip-Hop beat
                    }
                    if (r.beatThreeRule)
                    {
                        for (const auto& k : kick)
                            for (const auto& s : snare)
                            {
                                // A bar has 16 steps, so remainder 8 is its third beat. A kick and
                                // a snare both on step 24 (16 + 8) fail, while a kick on 24 with a
                                // snare on 20 passes.
                                EXPECT_FALSE (k.step % 16 == 8 && k.step == s.step) << context;
                            }
                    }
                    if (genre == 5)
                    {
                        EXPECT_TRUE (r.tracks[3].empty()) << context; // no clap in a full Drum'n'Bass beat
                        EXPECT_TRUE (r.dnbKickSnareLocked && r.hatFigureUsed) << context;
                    }
                    if (genre == 2)
                    {
                        EXPECT_TRUE (r.techno) << context;
                        // Steps 0, 4, 8 and so on up to 124 are the 32 quarters of the beat, and
                        // each needs a kick.
                        for (int s = 0; s < 128; s += 4) // four to the floor
                            EXPECT_TRUE (std::any_of (kick.begin(), kick.end(), [&] (const BeatEventV3& e) { return e.step == s; }))
                                << context << " step " << s;
                    }
                    if (genre == 1 || genre == 2)
                    {
                        // Nothing is cleared in House and Techno: ride and cabasa play, and toms
                        // (which mostly play fills) come through in some of the beats.
                        tomsPlayed[(size_t) genre] = tomsPlayed[(size_t) genre] || ! (r.tracks[6].empty() && r.tracks[7].empty() && r.tracks[8].empty());
                        EXPECT_FALSE (r.tracks[9].empty()) << context;
                        EXPECT_FALSE (r.tracks[11].empty()) << context;
                    }
                    if (genre == 7)
                    {
                        // Genre 7 must report none of the genre figures, and a hat interval of
                        // zero stands for no interval here.
                        EXPECT_FALSE (r.beatThreeRule || r.hatFigureUsed || r.dnbKickSnareLocked || r.hatInterval != 0) << context;
                    }
                    // Each track's loudest note reaches its peak.
                    for (int t = 0; t < 12; ++t)
                        if (! r.tracks[(size_t) t].empty())
                        {
                            // The maximum must equal the peak exactly, not just stay below it. For
                            // track 0 the peak is 120, as the scaling test further down shows.
                            int m = 0;
                            for (const auto& e : r.tracks[(size_t) t])
                                m = std::max (m, e.velocity);
                            EXPECT_EQ (m, trackPeakVelocities[(size_t) t]) << context << " track " << t;
                        }
                }
    EXPECT_TRUE (tomsPlayed[1]) << "House";
    EXPECT_TRUE (tomsPlayed[2]) << "Techno";
}

// Draws 60 beats with the random genre and sorts them by the flags they leave in the result. Three
// equally likely genres would come up about 20 times each, so asking for more than 5 leaves wide
// room while still catching a genre that is hardly drawn.
TEST (BeatGeneration, RandomOnlyDrawsTheBrowserGenres)
{
    EventGeneratorService service (nullptr, libraryText(), 77u);
    int hipHop = 0, techno = 0, dnb = 0;
    for (int i = 0; i < 60; ++i)
    {
        const auto r = generateWith (service, makeRequest (genreRandom, 2, 2));
        // Hip-Hop sets the beat-three rule, Techno marks the result, Drum'n'Bass locks kick and snare;
        // House, Rap and Dubstep would set none of them.
        ASSERT_TRUE (r.beatThreeRule || r.techno) << i;
        // The lock has to be tested first. A Drum'n'Bass beat has also passed the assertion above
        // through one of the other two flags, so a different order could count it under another
        // genre.
        if (r.dnbKickSnareLocked)
            ++dnb;
        else if (r.techno)
            ++techno;
        else
            ++hipHop;
    }
    EXPECT_GT (hipHop, 5);
    EXPECT_GT (techno, 5);
    EXPECT_GT (dnb, 5);
}

// Services a and b share a seed and receive the same requests in the same order, so they must
// agree after each call and not just the first. Service c differs only in its seed.
TEST (BeatGeneration, SameSeedSameBeat)
{
    EventGeneratorService a (nullptr, libraryText(), 2024u), b (nullptr, libraryText(), 2024u), c (nullptr, libraryText(), 2025u);
    bool anyDifferent = false;
    for (int i = 0; i < 4; ++i)
    {
        const auto request = makeRequest (i % 2 == 0 ? genreMixed : genreDrumNBass, 2, 1);
        const auto ra = generateWith (a, request);
        const auto rb = generateWith (b, request);
        const auto rc = generateWith (c, request);
        EXPECT_EQ (ra.tracks, rb.tracks);
        // One differing beat out of four is enough, since two seeds may happen to give the same
        // notes once.
        anyDifferent = anyDifferent || ra.tracks != rc.tracks;
    }
    EXPECT_TRUE (anyDifferent);
}

TEST (BeatGeneration, MissingLibraryGivesTheMessageAndNoBeat)
{
    // These texts each leave the library without a usable entry: nothing at all, a comment with a
    // pattern template, and a line whose leading numbers are out of range. The second shows that
    // templates alone do not count as a library.
    for (const char* text : { "", "# only comments\nP 0 1 7 1 1.3.90.1\n", "9 9 9 9 9 0.0.0.100\n" })
    {
        EventGeneratorService service (nullptr, text, 1u);
        const auto r = generateWith (service, makeRequest (0, 0, 0));
        EXPECT_EQ (r.message, "The beat library is missing.");
        EXPECT_TRUE (r.slotBeats.empty());
        for (const auto& t : r.tracks)
            EXPECT_TRUE (t.empty());
    }

    // No target tracks: no message and no beat, library or not.
    EventGeneratorService empty (nullptr, "", 1u);
    const auto none = generateWith (empty, makeRequest (0, 0, 0, {}));
    EXPECT_TRUE (none.message.isEmpty());
    EXPECT_TRUE (none.slotBeats.empty());
    EXPECT_EQ (none.durationInBeats, 32);
}

TEST (BeatGeneration, LonelyTargetsGetOneNoteAndOutOfRangeTargetsAreIgnored)
{
    // No House hats entries: the hat comes out as one note on step 0 at its peak.
    EventGeneratorService service (nullptr, "1 0 0 0 1 0.0.0.100 3.4.0.100\n", 5u);
    auto request = makeRequest (genreHouse, 0, 0, { 4, 12, -1 });
    // The step selection is only carried through to the result. It does not move the single note,
    // which is still expected on step 0 and not on 7.
    request.stepSelections[4].add (7);
    const auto r = generateWith (service, request);
    ASSERT_EQ (r.tracks[4].size(), 1u);
    EXPECT_EQ (r.tracks[4][0].step, 0);
    EXPECT_EQ (r.tracks[4][0].velocity, 90);
    EXPECT_FALSE (r.tracks[4][0].hasRatchet);
    // Targets 12 and -1 are outside 0 to 11 and are dropped from the list that the result reports.
    EXPECT_EQ (r.targetTracks, std::vector<int> { 4 });
    EXPECT_EQ (r.stepSelections[4], juce::Array<int> { 7 });
    EXPECT_EQ (r.slotBeats[0].beatSlot, 3);
    // One note becomes one triple, with the velocity last.
    EXPECT_EQ (r.legacyTracks[4], (std::vector<std::vector<int>> { { 0, 0, 90 } }));
}

// Both services share a seed, so an out-of-range genre must lead to the same random draws and the
// same notes as the genre it is clamped to. If a single stage used the raw number, the pair would
// drift apart in the tracks or in the reported flags.
TEST (BeatGeneration, AnUnknownGenreIsClampedOnceForContentRulesAndTemplatesAlike)
{
    // Values above the range end at genreMixed and negative ones at genreHipHop, tested both just
    // outside the range and far from it.
    const std::pair<int, int> cases[] = { { 9, genreMixed }, { 1000, genreMixed }, { -1, genreHipHop }, { INT_MIN, genreHipHop } };
    for (const auto& [unknown, known] : cases)
    {
        // Adds the unknown genre number to failure messages, because the expectations below do not
        // print it.
        SCOPED_TRACE (unknown);
        EventGeneratorService a (nullptr, libraryText(), 77u), b (nullptr, libraryText(), 77u);
        for (int i = 0; i < 3; ++i)
        {
            // The step i % 3 runs the density through 0, 1 and 2, so each pair is compared at all
            // three levels.
            const auto ra = generateWith (a, makeRequest (unknown, i % 3, 1));
            const auto rb = generateWith (b, makeRequest (known, i % 3, 1));
            EXPECT_EQ (ra.tracks, rb.tracks);
            EXPECT_EQ (ra.hatInterval, rb.hatInterval);
            EXPECT_EQ (ra.beatThreeRule, rb.beatThreeRule);
            EXPECT_EQ (ra.hatFigureUsed, rb.hatFigureUsed);
        }
    }
}

// A list with nothing valid in it behaves like an empty one. There is no message because the
// library is present, and the reported target list is empty.
TEST (BeatGeneration, TargetsThatAreAllOutOfRangeGiveNoBeat)
{
    EventGeneratorService service (nullptr, libraryText(), 5u);
    const auto r = generateWith (service, makeRequest (genreHipHop, 0, 0, { 12, -1, 99 }));
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_TRUE (r.slotBeats.empty());
    EXPECT_TRUE (r.targetTracks.empty());
    for (const auto& t : r.tracks)
        EXPECT_TRUE (t.empty());
}

// Follows a beat through variation and then merging into an existing pad. Tracks outside the
// target list must survive both steps untouched.
TEST (BeatGeneration, HeldTracksStayAsTheyWere)
{
    EventGeneratorService service (nullptr, libraryText(), 31u);
    const std::vector<int> targets { 0, 2, 4 };
    auto r = generateWith (service, makeRequest (genreHipHop, 2, 2, targets));
    ASSERT_EQ (r.slotBeats.size(), 1u);

    BeatNotes pad;
    // Each track gets its own step and velocity, for example step 8 at velocity 55 on track 5, so
    // a note copied to the wrong track would show.
    for (int t = 0; t < 12; ++t)
        pad[(size_t) t] = { makeNote (3 + t, 50 + t) };
    // mergeTrackEvents writes into pad, so the earlier content has to be copied first.
    const auto before = pad;

    // varyGeneratedTracks changes the result in place, so the generated notes are saved before the
    // call.
    const auto generated = r.tracks;
    varyGeneratedTracks (r, targets, 99);
    for (int t = 0; t < 12; ++t)
    {
        if (std::find (targets.begin(), targets.end(), t) == targets.end())
        {
            EXPECT_EQ (r.tracks[(size_t) t], generated[(size_t) t]) << t; // variation leaves other tracks alone
        }
    }

    // The merge reads the slot's copy while the checks below compare with r.tracks. They agree
    // only if the variation updated both copies.
    mergeTrackEvents (r.slotBeats[0].tracks, pad, targets, TrackStepSelection {});
    for (int t = 0; t < 12; ++t)
    {
        if (std::find (targets.begin(), targets.end(), t) != targets.end())
            EXPECT_EQ (pad[(size_t) t], r.tracks[(size_t) t]) << t;
        else
            EXPECT_EQ (pad[(size_t) t], before[(size_t) t]) << t;
    }
    // The legacy form must be rebuilt after a variation too, or it would still describe the notes
    // from before it.
    EXPECT_EQ (r.legacyTracks, toLegacyTrackEvents (r.tracks));
    EXPECT_EQ (r.slotBeats[0].tracks, r.tracks);
}

// Feeds one deliberately untidy set of tracks through finaliseGeneratedTracks. Each track breaks a
// different rule, so the expectations can be read track by track.
TEST (BeatGeneration, FinaliseRules)
{
    GeneratedTracks t;
    // There is no crash on step 0, and 16 is neither the start nor the middle of the beat. The
    // result must hold 0 and 64 only.
    t[10] = { makeNote (16, 80), makeNote (64, 80) };
    t[0] = { makeNote (0, 100, true, 3) };
    t[4] = { makeNote (2, 80), makeNote (6, 80) };
    // The open hat shares step 6 with the hat above, so the hat must lose that note and keep step
    // 2.
    t[5] = { makeNote (6, 90) };
    // The notes are out of order on purpose. Once sorted they form a run on 10, 11 and 12 with a
    // ratchet in it, followed by a lone note on 20, which is why the lone note is checked at index
    // 3.
    t[2] = { makeNote (20, 100, true, 2), makeNote (10, 60), makeNote (11, 70, true, 2), makeNote (12, 90) };
    t[3] = { makeNote (40, 90), makeNote (41, 90) };
    finaliseGeneratedTracks (t);

    EXPECT_EQ (stepsOfTrack (t[10]), (std::vector<int> { 0, 64 }));
    EXPECT_EQ (t[10][0].velocity, 56);
    EXPECT_FALSE (t[0][0].hasRatchet);
    EXPECT_EQ (stepsOfTrack (t[4]), std::vector<int> { 2 });
    ASSERT_EQ (t[2].size(), 4u);
    EXPECT_EQ (t[2][0].velocity, 60); // two thirds, five sixths and all of the last note's 90
    EXPECT_EQ (t[2][1].velocity, 75);
    EXPECT_EQ (t[2][2].velocity, 90);
    EXPECT_FALSE (t[2][3].hasRatchet); // a lone ratcheted note becomes plain
    // Still 100, so finalising does not bring a track to its peak velocity; that is the work of
    // scaleGeneratedVelocities.
    EXPECT_EQ (t[2][3].velocity, 100);
    EXPECT_EQ (t[3][0].velocity, 90); // a run without a ratchet is left alone
}

// Scaling multiplies each note by the track's peak over its loudest note. On track 0 that is 120 /
// 64, which turns 64 into 120 and 32 into 60.
TEST (BeatGeneration, VelocityScalingReachesThePeakAndNeverZero)
{
    GeneratedTracks t;
    t[0] = { makeNote (0, 64), makeNote (4, 32) };
    t[9] = { makeNote (0, 127), makeNote (2, 1) };
    // With a loudest note of 0 there is nothing to divide by, so both notes are expected at the
    // track's peak of 70.
    t[6] = { makeNote (0, 0), makeNote (4, 0) };
    scaleGeneratedVelocities (t);
    EXPECT_EQ (t[0][0].velocity, 120);
    EXPECT_EQ (t[0][1].velocity, 60);
    EXPECT_EQ (t[9][0].velocity, 48);
    EXPECT_EQ (t[9][1].velocity, 1); // 0.38 rounds to 0, kept audible
    EXPECT_EQ (t[6][0].velocity, 70);
    EXPECT_EQ (t[6][1].velocity, 70);
    EXPECT_TRUE (t[1].empty());
}

class CountingUpdater : public juce::AsyncUpdater
{
public:
    // Runs when the message loop delivers the update, and checks that this happens on the message
    // thread and not on the generator's.
    void handleAsyncUpdate() override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++updates;
    }
    std::atomic<int> updates { 0 };
};

// Starts two generations back to back and expects the second one's beat in the result, along with
// at least one update to the owner.
TEST (BeatGenerationThread, RunsOnItsOwnThreadAndReportsAsynchronously)
{
    // Declared before the service so that it is destroyed after it, since the service is given a
    // pointer to it.
    CountingUpdater owner;
    EventGeneratorService service (&owner, libraryText(), 8u);
    EXPECT_EQ (service.getThreadName(), "com.vemor.eventgeneratorthread");
    EXPECT_FALSE (service.isThreadRunning()); // constructing starts nothing

    ASSERT_TRUE (service.startGeneration (makeRequest (genreTechno, 1, 2)));
    // A second Generate right away waits for the first run instead of being lost.
    auto second = makeRequest (genreHipHop, 0, 0, { 0, 2 });
    second.beatSlot = 9;
    ASSERT_TRUE (service.startGeneration (second));

    // The result is written by the generator's thread, so it must not be read until that thread
    // has ended.
    ASSERT_TRUE (service.waitForThreadToExit (brindlex::test::defaultWaitMs));
    // An asynchronous update is delivered only when messages are dispatched, so the count would
    // still be 0 without this.
    brindlex::test::drainMessages ("the generator's updates");
    // AsyncUpdater merges triggers that are still pending into one callback, so two runs may give
    // a single update.
    EXPECT_GE (owner.updates.load(), 1);
    ASSERT_EQ (service.result.slotBeats.size(), 1u);
    EXPECT_EQ (service.result.slotBeats[0].beatSlot, 9);
    EXPECT_FALSE (service.result.tracks[0].empty());
}

// A run held up until the test lets it go.
class HeldGenerator : public EventGeneratorService
{
public:
    using EventGeneratorService::EventGeneratorService;
    // Lets a held run go and waits for it without a time limit. This must happen here, while
    // release and runThread still exist, and it also covers a test that ends early on a failed
    // ASSERT.
    ~HeldGenerator() override
    {
        release.signal();
        waitForThreadToExit (-1);
    }
    void run() override
    {
        // Recorded before the wait, so the id is known even while the run is held.
        runThread = juce::Thread::getCurrentThreadId();
        release.wait (-1);
        EventGeneratorService::run();
    }
    // Manual reset: once signalled it stays signalled, so a later run passes straight through
    // instead of blocking.
    juce::WaitableEvent release { true };
    // Atomic because the generator's thread writes it and the test's thread reads it.
    std::atomic<juce::Thread::ThreadID> runThread { nullptr };
};

// The first run is held on the event, so the second start cannot outwait it and must return false.
TEST (BeatGenerationThread, AStartThatCannotWaitIsRefusedAndLeavesTheRequestAlone)
{
    HeldGenerator service (nullptr, libraryText(), 8u);
    auto first = makeRequest (genreTechno, 1, 2);
    first.beatSlot = 1;
    ASSERT_TRUE (service.startGeneration (first));

    auto second = makeRequest (genreHipHop, 0, 0);
    second.beatSlot = 2;
    EXPECT_FALSE (service.startGeneration (second)); // the caller clears its running flag
    // The held run has not generated yet and will still use this request, so a refused start must
    // not overwrite it.
    EXPECT_EQ (service.request.beatSlot, 1);

    service.release.signal();
    ASSERT_TRUE (service.waitForThreadToExit (brindlex::test::defaultWaitMs));
    ASSERT_EQ (service.result.slotBeats.size(), 1u);
    EXPECT_EQ (service.result.slotBeats[0].beatSlot, 1);
    EXPECT_NE (service.runThread.load(), juce::Thread::getCurrentThreadId()); // the run has its own thread
    // The event is still signalled from before, so this run is not held and its beat replaces the
    // first one.
    EXPECT_TRUE (service.startGeneration (second)); // the next Generate goes through
    ASSERT_TRUE (service.waitForThreadToExit (brindlex::test::defaultWaitMs));
    EXPECT_EQ (service.result.slotBeats[0].beatSlot, 2);
}

// Uses the constructor without a text, which has to find the library by itself. The entry count
// guards against a library that loads only in part.
TEST (BeatGenerationThread, EmbeddedLibraryLoadsInTheDefaultConstructor)
{
    EventGeneratorService service (nullptr);
    EXPECT_GT (service.getLibrary().entries.size(), 800u);
    service.request = makeRequest (genreDrumNBass, 1, 1);
    const auto r = service.generate();
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_EQ (r.slotBeats.size(), 1u);
}
} // namespace

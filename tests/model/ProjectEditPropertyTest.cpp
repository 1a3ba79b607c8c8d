// Whatever the user does to the notes (steps on and off, velocities, nudges, ratchets, copies
// and pastes, undo and redo), the notes stay sorted, in range and one per step, and the saved
// project reloads to the very same notes.

#include "ProjectStateTestDoubles.h"

#include "model/ProjectStateReader.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace brindlex::test;
using namespace grovik;

::testing::AssertionResult notesAreWellKept (const ProjectStateService& service)
{
    for (int pad = 0; pad < numPads; ++pad)
        for (int t = 0; t < numTracks; ++t)
        {
            // Reads the service's decoded notes, not the saved text; the reload check in the test
            // covers the text.
            const auto& notes = service.getBeatSlot (pad)->events[(size_t) t];
            for (size_t i = 0; i < notes.size(); ++i)
            {
                const auto& n = notes[i];
                const auto where = "pad " + std::to_string (pad) + " track " + std::to_string (t) + " note " + std::to_string (i);
                // The ratchet count must be 2 to 4 even on a note whose ratchet is off, so a note
                // never carries a count of 0 or 1.
                if (! isValidStep (n.step) || n.velocity < 1 || n.velocity > 127 || n.nudge < 0 || n.nudge > maxNudge
                    || n.ratchetCount < 2 || n.ratchetCount > 4)
                    return ::testing::AssertionFailure() << where << " is out of range";
                // Strictly rising steps give both order and uniqueness: steps 4, 4 fail here just
                // as 8, 4 do.
                if (i > 0 && notes[i - 1].step >= n.step)
                    return ::testing::AssertionFailure() << where << " is not after the one before it";
            }
        }
    return ::testing::AssertionSuccess();
}

bool sameNotes (const ProjectStateService& a, const ProjectStateService& b)
{
    for (int pad = 0; pad < numPads; ++pad)
        if (a.getBeatSlot (pad)->events != b.getBeatSlot (pad)->events)
            return false;
    return true;
}

TEST (ProjectEditProperty, RandomEditsKeepNotesSortedInRangeUniqueAndSavedAsTheyAre)
{
    for (std::uint32_t seed : { 1u, 2u, 3u, 4u })
    {
        SCOPED_TRACE (seed);
        // Seeding afresh for each round lets a failing seed be run alone on the same build,
        // without the rounds before it.
        std::mt19937 rng (seed);
        auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
        auto someTracks = [&] {
            std::vector<int> tracks;
            const int n = pick (1, 4);
            for (int i = 0; i < n; ++i)
                tracks.push_back (pick (0, 11));
            if (pick (0, 2) == 0)
                tracks.push_back (tracks.front()); // a track listed twice
            return tracks;
        };

        // Each seed starts from its own new project and an empty history.
        ServiceFixture f;
        auto& service = *f.service;
        for (int i = 0; i < 600; ++i)
        {
            const int kind = pick (0, 11);
            switch (kind)
            {
                case 0: service.setSelectedBeatSlot (pick (0, 2)); break;
                case 1:
                // Switches on two times in three, so that the pads fill up and later edits find
                // notes to work on.
                case 2: service.setStepActive (pick (0, 11), pick (0, 127), pick (0, 2) != 0, true); break;
                case 3:
                {
                    const int track = pick (0, 11), step = pick (0, 127);
                    service.setStepActive (track, step, true, true);
                    // On or off is drawn apart from the click before it, so the other bars may be
                    // cleared while the clicked step was just switched on.
                    service.setStepActiveInEveryBar (track, step, pick (0, 1) == 1);
                    break;
                }
                // Velocities from -20 to 150 and nudges from -5 to 30 go past both ends of their
                // ranges; the service has to bring them back inside.
                case 4: service.setStepVelocity (pick (0, 11), pick (0, 127), pick (-20, 150)); break;
                case 5: service.setStepNudge (pick (0, 11), pick (0, 127), pick (-5, 30)); break;
                case 6: service.setStepRatchet (pick (0, 11), pick (0, 127), pick (0, 1) == 1); break;
                case 7:
                {
                    const int start = pick (0, 127);
                    // The end may lie past the last step: start 127 with length 32 gives 159.
                    service.copySteps (someTracks(), start, start + pick (1, 32));
                    break;
                }
                case 8:
                    if (pick (0, 3) == 0)
                        service.pasteStepsToAllPads (someTracks(), pick (-1, 127));
                    else
                        service.pasteSteps (someTracks(), pick (-1, 127));
                    break;
                case 9:
                case 10:
                    service.getUndoManager().undo();
                    break;
                default:
                    service.getUndoManager().redo();
                    break;
            }
            ASSERT_TRUE (notesAreWellKept (service)) << "after edit " << i << " of kind " << kind;

            // Runs after edits 99, 199 and so on to 599, six times per seed, because saving and
            // reloading a whole project costs far more than one edit.
            if (i % 100 == 99)
            {
                const auto saved = savedProjectText (service);
                const auto read = readProjectStateText (saved);
                ASSERT_TRUE (read.accepted()) << read.problem;
                // Loading into a separate fixture means that equal notes can only have come
                // through the saved text.
                ServiceFixture reloaded;
                ASSERT_TRUE (reloaded.service->loadProjectState (read.project));
                EXPECT_TRUE (sameNotes (service, *reloaded.service)) << "after edit " << i;
            }
        }
    }
}
} // namespace

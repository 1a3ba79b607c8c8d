// Generate, vary and mutate through the real processor in this test process: the generator
// thread's result stored as one undo step, refused second starts, rolled locks and FX, the
// variation request, pad and range variations, and what the engine
// plays while the transport runs (observed as the MIDI of MIDI-routed tracks, which leaves the
// sequencer on the same samples as the engine notes).

#include "ProcessorTestSupport.h"
#include "MessageLoop.h"

#include "engine/GrovikAudioProcessor.h"
#include "generation/EventGeneratorService.h"
#include "generation/PatternRules.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

constexpr double generationTestRate = 48000.0;
constexpr int generationStepSamples = 6000; // a sixteenth at 120 bpm and 48 kHz

void setGenre (grovik::ProjectStateService& project, const juce::String& genre, int densityLevel)
{
    const int prompt = project.getSelectedPromptId();
    project.setPromptGenre (prompt, genre);
    project.setPromptDensityLevel (prompt, densityLevel);
}

grovik::BeatNotes padNotes (GrovikAudioProcessor& p, int pad)
{
    const auto* beat = p.getProjectStateService().getBeatSlot (pad);
    return beat != nullptr ? beat->events : grovik::BeatNotes {};
}

bool isEmpty (const grovik::BeatNotes& notes)
{
    return std::all_of (notes.begin(), notes.end(), [] (const auto& t) { return t.empty(); });
}

bool holds (const grovik::TrackNotes& track, int step)
{
    return std::any_of (track.begin(), track.end(), [step] (const grovik::BeatEventV3& e) { return e.step == step; });
}

grovik::TrackNotes notesOutside (const grovik::TrackNotes& track, int fromStep, int toStep)
{
    grovik::TrackNotes kept;
    for (const auto& e : track)
        if (e.step < fromStep || e.step >= toStep)
            kept.push_back (e);
    return kept;
}

// Note-ons played from now on: (sample on the host timeline, note number).
struct Player
{
    GrovikAudioProcessor& p;
    TestPlayHead head;
    std::vector<std::pair<juce::int64, int>> noteOns;

    explicit Player (GrovikAudioProcessor& processor) : p (processor)
    {
        head.sampleRate = generationTestRate;
        p.setPlayHead (&head);
        p.prepareToPlay (generationTestRate, 512);
    }

    ~Player()
    {
        p.releaseResources();
        p.setPlayHead (nullptr);
    }

    void play (double seconds, bool tickTimer = false)
    {
        juce::AudioBuffer<float> buffer (2, 500);
        const auto end = head.samplePosition + (juce::int64) (seconds * generationTestRate);
        while (head.samplePosition < end)
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    noteOns.emplace_back (head.samplePosition + m.samplePosition, m.getMessage().getNoteNumber());
            head.samplePosition += 500;
            if (tickTimer)
                static_cast<juce::Timer&> (p).timerCallback();
        }
    }
};

// Every track sends MIDI on channel 1 with its default note (36, 37, 38, ...).
void routeAllTracksToMidi (grovik::ProjectStateService& project)
{
    for (int t = 0; t < 12; ++t)
        project.setTrackMidiRouting (t, true);
}

TEST (ProcessorGeneration, GenerateFillsAnEmptyPadWithTheGenresBeatInOneUndoStep)
{
    struct Case
    {
        const char* genre;
        int densityLevel;
    };
    for (const auto& c : { Case { "Hip-Hop", 0 }, Case { "Drum'n'Bass", 1 }, Case { "Techno", 2 } })
    {
        SCOPED_TRACE (c.genre);
        auto p = std::make_unique<GrovikAudioProcessor>();
        auto& project = p->getProjectStateService();
        project.setSelectedBeatSlot (5);
        setGenre (project, c.genre, c.densityLevel);
        const int generatedBefore = project.getSuperTemporaryStateTree().getProperty (grovik::keys::isBeatGenerated, 0);
        ASSERT_TRUE (isEmpty (padNotes (*p, 5)));

        ASSERT_TRUE (p->startBeatGeneration());
        EXPECT_TRUE (project.isEventGenerationRunning());
        EXPECT_EQ (project.getMessageLabel(), "Generating 12 tracks...");
        ASSERT_TRUE (waitForGeneration (*p));

        EXPECT_FALSE (project.isEventGenerationRunning());
        EXPECT_EQ ((int) project.getSuperTemporaryStateTree().getProperty (grovik::keys::isBeatGenerated, 0),
                   generatedBefore + 1);
        EXPECT_EQ (project.getMessageLabel(), "");
        const auto beat = padNotes (*p, 5);
        EXPECT_FALSE (beat[0].empty());
        EXPECT_GE (std::count_if (beat.begin(), beat.end(), [] (const auto& t) { return ! t.empty(); }), 4);
        EXPECT_TRUE (holds (beat[10], 0)) << "the crash marks the start";
        for (int pad = 0; pad < 16; ++pad)
            if (pad != 5)
            {
                EXPECT_TRUE (isEmpty (padNotes (*p, pad)));
            }

        // The genre's marks.
        const juce::String genre (c.genre);
        if (genre == "Hip-Hop")
        {
            EXPECT_TRUE (beat[9].empty()) << "Hip-Hop clears the ride";
            EXPECT_LE (grovik::maxQuarterHitsPerBar (beat[0]), 1);
        }
        if (genre == "Drum'n'Bass")
        {
            EXPECT_TRUE (beat[3].empty()) << "Drum'n'Bass clears the clap";
        }
        if (genre == "Techno")
            for (int step = 0; step < 128; step += 4)
            {
                EXPECT_TRUE (holds (beat[0], step)) << "Techno's kick is on the floor: " << step;
            }
        if (genre == "Hip-Hop" || genre == "Drum'n'Bass")
            for (const auto& e : beat[0])
                if (e.step % 16 == 8)
                {
                    EXPECT_FALSE (holds (beat[2], e.step)) << "beat three belongs to the snare: " << e.step;
                }

        // One undo step: the empty pad comes back, and redo brings the same beat.
        ASSERT_TRUE (project.getUndoManager().undo());
        EXPECT_TRUE (isEmpty (padNotes (*p, 5)));
        ASSERT_TRUE (project.getUndoManager().redo());
        EXPECT_EQ (padNotes (*p, 5), beat);
    }
}

TEST (ProcessorGeneration, ASecondGenerateWhileOneRunsIsRefusedAndHeldTracksStay)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setStepActive (4, 3, true, true); // a hat note that must survive
    project.setHeld (grovik::keys::heldTracks, 4, 12, true);

    ASSERT_TRUE (p->startBeatGeneration());
    EXPECT_EQ (project.getMessageLabel(), "Generating 11 tracks...");
    EXPECT_FALSE (p->startBeatGeneration()) << "refused while the first runs";
    ASSERT_TRUE (waitForGeneration (*p));
    EXPECT_FALSE (project.isEventGenerationRunning());

    const auto beat = padNotes (*p, 0);
    ASSERT_EQ (beat[4].size(), 1u);
    EXPECT_EQ (beat[4][0].step, 3);
    EXPECT_FALSE (beat[0].empty());

    // Undo once: the generated notes go, the hat note stays.
    ASSERT_TRUE (project.getUndoManager().undo());
    const auto afterUndo = padNotes (*p, 0);
    EXPECT_EQ (afterUndo[4].size(), 1u);
    EXPECT_TRUE (afterUndo[0].empty());

    // With every track held nothing is generated, and the run still ends cleanly.
    for (int t = 0; t < 12; ++t)
        project.setHeld (grovik::keys::heldTracks, t, 12, true);
    ASSERT_TRUE (p->startBeatGeneration());
    EXPECT_EQ (project.getMessageLabel(), "Generating 0 tracks...");
    ASSERT_TRUE (waitForGeneration (*p));
    EXPECT_EQ (padNotes (*p, 0), afterUndo);
    EXPECT_FALSE (project.isEventGenerationRunning());

    // One target track: the message says so in the singular.
    project.setHeld (grovik::keys::heldTracks, 2, 12, false);
    ASSERT_TRUE (p->startBeatGeneration());
    EXPECT_EQ (project.getMessageLabel(), "Generating 1 track...");
    ASSERT_TRUE (waitForGeneration (*p));
    EXPECT_FALSE (padNotes (*p, 0)[2].empty());
}

TEST (ProcessorGeneration, TracksHeldOrUnheldWhileGenerateRunsKeepTheirNotes)
{
    // The result is stored on the tracks that are targets when it arrives and that the worker
    // generated: a track held meanwhile keeps its notes, and so does a track unheld meanwhile,
    // for which the worker made nothing.
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setStepActive (4, 3, true, true);
    project.setStepActive (6, 9, true, true);
    project.setHeld (grovik::keys::heldTracks, 4, 12, true);
    const auto before = padNotes (*p, 0);

    ASSERT_TRUE (p->startBeatGeneration());
    project.setHeld (grovik::keys::heldTracks, 4, 12, false);
    project.setHeld (grovik::keys::heldTracks, 6, 12, true);
    ASSERT_TRUE (waitForGeneration (*p));

    const auto beat = padNotes (*p, 0);
    EXPECT_EQ (beat[4], before[4]) << "unheld while it ran: nothing was generated for it";
    EXPECT_EQ (beat[6], before[6]) << "held while it ran";
    EXPECT_FALSE (beat[0].empty());
}

TEST (ProcessorGeneration, TheEngineUpdaterCallsReachTheAudioSide)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& updater = static_cast<grovik::AudioEngineUpdater&> (*p);
    auto& scheduler = p->getScheduler();
    // No audio thread takes commands here, so the queue counts what was sent.
    auto sent = [&p, start = p->queuedCommandCount()] { return p->queuedCommandCount() - start; };

    updater.disableAllTracks();
    EXPECT_EQ (sent(), 12u);
    updater.setTrackMuted (3, true);
    updater.setTrackMuted (12, true); // no such track
    EXPECT_EQ (sent(), 13u);

    updater.setSyncEnabled (false);
    EXPECT_FALSE (p->syncEnabled.load());
    updater.setPadNote (5, 60);
    EXPECT_EQ (updater.getPadNotes()[5], 60);

    struct Lock
    {
        int pad;
        bool locked;
    };
    for (const auto& c : { Lock { 3, true }, Lock { 15, true }, Lock { 16, true }, Lock { -1, true }, Lock { 3, false } })
        updater.setPadLocked (c.pad, c.locked);
    const auto locks = updater.getPadLocks();
    for (int pad = 0; pad < 16; ++pad)
    {
        EXPECT_EQ (locks[(size_t) pad], pad == 15) << pad;
        EXPECT_EQ (scheduler.padLocked[(size_t) pad].load() != 0, pad == 15) << pad;
    }

    p->getProjectStateService().setSelectedBeatSlot (7);
    updater.playSelectedBeatSlot();
    EXPECT_EQ ((int) p->getParameters().pad->get(), 8) << "the host's Pad parameter counts from 1";
    EXPECT_EQ (sent(), 14u);
}

// Locks and FX at high density and tension, so every roll writes something.
void rollEverything (grovik::ProjectStateService& project, int layers)
{
    project.getProjectStateTree().setProperty (grovik::keys::padLayers, layers, nullptr);
    for (const int layer : { 1, 2 })
        for (const bool tension : { false, true })
            project.setGenerationLevel (layer, tension, grovik::levelHigh);
}

TEST (ProcessorGeneration, LocksAndFxAloneRollAtOnceAsOneStepNamedGenerate)
{
    struct Case
    {
        int layers;
        bool locks, fx;
    };
    for (const auto& c : { Case { 2, true, false }, Case { 4, false, true }, Case { 6, true, true } })
    {
        SCOPED_TRACE ("layers " + std::to_string (c.layers));
        auto p = std::make_unique<GrovikAudioProcessor>();
        auto& project = p->getProjectStateService();
        grovik::BeatNotes every2nd;
        for (int t = 0; t < 12; ++t)
            for (int s = 0; s < 128; s += 2)
                every2nd[(size_t) t].push_back ({ s, 0, 100, false, 2 });
        project.getUndoManager().beginNewTransaction ("Notes");
        project.storeBeatEvents (0, 32, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, {}, every2nd, {});
        project.setBeatStartBar (0, 2);
        project.setBeatEndBar (0, 5);
        project.setHeld (grovik::keys::heldTracks, 2, 12, true);
        rollEverything (project, c.layers);
        const auto notesBefore = padNotes (*p, 0);
        const auto undoBefore = project.getUndoManager().getUndoDescriptions();

        EXPECT_TRUE (p->startBeatGeneration());
        EXPECT_FALSE (p->isGenerationRunning()) << "no thread for locks and FX alone";
        EXPECT_FALSE (project.isEventGenerationRunning());
        EXPECT_EQ (project.getMessageLabel(), "");
        EXPECT_EQ (padNotes (*p, 0), notesBefore);
        EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Generate");
        EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), undoBefore.size() + 1)
            << "one step for both layers";

        const auto locked = project.getStepLocks (0);
        int lockCount = 0;
        for (int t = 0; t < 12; ++t)
            for (int param = 0; param < 15; ++param)
                for (int s = 0; s < 128; ++s)
                {
                    if (grovik::getStepLock (locked, t, param, s) == 0)
                        continue;
                    ++lockCount;
                    EXPECT_NE (t, 2) << "a held track gets no locks";
                    EXPECT_EQ (s % 2, 0) << "a lock only where the track has a note";
                    EXPECT_TRUE (s >= 32 && s < 96) << "inside the loop: " << s;
                }
        EXPECT_EQ (lockCount > 0, c.locks);
        const auto lanes = project.getFxLanes (0);
        EXPECT_EQ (lanes != grovik::FxLanes {}, c.fx);
        for (int row = 0; row < 4; ++row)
            for (int s = 0; s < 128; ++s)
                if (s < 32 || s >= 96)
                {
                    EXPECT_EQ (lanes.get (row, s), 0) << "FX only inside the loop";
                }

        ASSERT_TRUE (project.getUndoManager().undo());
        EXPECT_EQ (project.getFxLanes (0), grovik::FxLanes {});
        EXPECT_EQ (project.getStepLocks (0), grovik::locks::Lane {});
        EXPECT_EQ (padNotes (*p, 0), notesBefore);
    }
}

TEST (ProcessorGeneration, NotesLocksAndFxOfOneGenerateAreOneUndoStep)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    rollEverything (project, 7);

    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    EXPECT_FALSE (isEmpty (padNotes (*p, 0)));
    EXPECT_NE (project.getStepLocks (0), grovik::locks::Lane {});
    EXPECT_NE (project.getFxLanes (0), grovik::FxLanes {});

    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_TRUE (isEmpty (padNotes (*p, 0)));
    EXPECT_EQ (project.getStepLocks (0), grovik::locks::Lane {});
    EXPECT_EQ (project.getFxLanes (0), grovik::FxLanes {});
}

TEST (ProcessorGeneration, GeneratedKicksGiveWayOnBeatThreeToTheHeldSnareOnly)
{
    // The held snare plays beat three of bars 0, 2, 4 and 6 only. The generator's own rule
    // already keeps its kicks off beat three, so the result gets a kick on beat three of every
    // bar before the message thread takes it: only the pad's snare may remove them.
    const std::set<int> snareSteps { 8, 40, 72, 104 };
    for (const char* genre : { "Hip-Hop", "Drum'n'Bass" })
    {
        SCOPED_TRACE (genre);
        auto p = std::make_unique<GrovikAudioProcessor>();
        auto& project = p->getProjectStateService();
        setGenre (project, genre, 1);
        for (const int step : snareSteps)
            project.setStepActive (2, step, true, true);
        project.setHeld (grovik::keys::heldTracks, 2, 12, true);

        ASSERT_TRUE (p->startBeatGeneration());
        ASSERT_TRUE (p->getGenerator().waitForThreadToExit (brindlex::test::defaultWaitMs));
        auto& result = p->getGenerator().result;
        ASSERT_TRUE (result.beatThreeRule);
        ASSERT_EQ (result.slotBeats.size(), 1u);
        auto& kick = result.slotBeats[0].tracks[0];
        for (int step = 8; step < 128; step += 16)
            if (! holds (kick, step))
                kick.push_back ({ step, 0, 100, false, 2 });
        std::sort (kick.begin(), kick.end(), [] (const auto& a, const auto& b) { return a.step < b.step; });
        const auto generatedKick = kick;
        ASSERT_TRUE (waitForGeneration (*p));

        const auto beat = padNotes (*p, 0);
        EXPECT_EQ (beat[2].size(), snareSteps.size()) << "the held snare keeps its notes";
        for (const auto& e : generatedKick)
            EXPECT_EQ (holds (beat[0], e.step), snareSteps.count (e.step) == 0) << "kick at " << e.step;
        for (const auto& e : beat[0])
            EXPECT_TRUE (holds (generatedKick, e.step)) << "a kick nobody generated at " << e.step;

        // The removal belongs to the Generate step: one undo brings the empty kick back.
        ASSERT_TRUE (project.getUndoManager().undo());
        EXPECT_TRUE (padNotes (*p, 0)[0].empty());
    }
}

TEST (ProcessorGeneration, TheVariationRequestFollowsTheSelectedGenreDensityAndLoop)
{
    struct Case
    {
        const char* genre;
        int densityLevel; // stored: 0 low, 1 high, 2 mid
        int hatInterval;
        bool hipHop, beatThree, dnb;
    };
    const Case cases[] {
        { "Hip-Hop", 1, 1, true, true, false },  { "Hip-Hop", 2, 2, true, true, false },
        { "Hip-Hop", 0, 4, true, true, false },   { "Drum'n'Bass", 1, 1, false, true, true },
        { "Drum'n'Bass", 2, 2, false, true, true }, { "Drum'n'Bass", 0, 2, false, true, true },
        { "Techno", 1, 0, false, false, false },  { "Random", 1, 0, false, false, false },
        { "Mixed", 0, 0, false, false, false },
    };
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setBeatStartBar (3, 2);
    project.setBeatEndBar (3, 5);
    project.setHeld (grovik::keys::heldTracks, 7, 12, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.genre) + " density " + juce::String (c.densityLevel));
        setGenre (project, c.genre, c.densityLevel);
        const auto r = p->buildVariationRequest (3, 2);
        EXPECT_EQ (r.level, 2);
        EXPECT_EQ (r.startBar, 2);
        EXPECT_EQ (r.barCount, 4);
        for (int t = 0; t < 12; ++t)
            EXPECT_EQ (r.heldTracks[t], t == 7);
        EXPECT_EQ (r.hatInterval, c.hatInterval);
        EXPECT_EQ (r.noHatGrid, c.hatInterval == 0);
        EXPECT_EQ (r.hipHop, c.hipHop);
        EXPECT_EQ (r.maxSnareRun, c.hipHop ? 8 : 0);
        EXPECT_EQ (r.beatThreeRule, c.beatThree);
        EXPECT_EQ (r.dnb, c.dnb);
        const int index = grovik::genreIndexOf (c.genre);
        for (const int g : r.groupGenre)
        {
            EXPECT_GE (g, 0);
            EXPECT_LE (g, 5);
            if (index <= 5)
            {
                EXPECT_EQ (g, index);
            }
        }
    }

    // Random and Mixed draw each group's genre on its own: over a few requests they differ.
    setGenre (project, "Random", 1);
    std::set<int> drawn;
    for (int i = 0; i < 20; ++i)
        for (const int g : p->buildVariationRequest (3, 1).groupGenre)
            drawn.insert (g);
    EXPECT_GT (drawn.size(), 2u);
}

TEST (ProcessorGeneration, VaryingAPadOrAStepRangeChangesOnlySelectedTracksInside)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    setGenre (project, "Techno", 2);
    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    const auto generated = padNotes (*p, 0);

    // Pad Vary with kick and snare selected: the other ten keep their notes.
    project.setTrackSelected (0, true);
    project.setTrackSelected (2, true);
    bool changed = false;
    for (int i = 0; i < 10 && ! changed; ++i)
        changed = p->varyBeatSlot (0, 3);
    ASSERT_TRUE (changed);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "RandomiseBeat");
    auto varied = padNotes (*p, 0);
    EXPECT_NE (varied, generated);
    for (int t = 0; t < 12; ++t)
        if (t != 0 && t != 2)
        {
            EXPECT_EQ (varied[(size_t) t], generated[(size_t) t]) << "track " << t;
        }
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (padNotes (*p, 0), generated);

    // Range Vary on steps 20..39: nothing outside the range changes.
    changed = false;
    for (int i = 0; i < 20 && ! changed; ++i)
        changed = p->varyStepRange (3, 20, 40);
    ASSERT_TRUE (changed);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Vary");
    varied = padNotes (*p, 0);
    EXPECT_NE (varied, generated);
    auto outside = [] (const grovik::TrackNotes& notes, int track) {
        std::vector<grovik::BeatEventV3> kept;
        for (const auto& e : notes)
            if (e.step < 20 || e.step >= 40 || (track != 0 && track != 2))
                kept.push_back (e);
        return kept;
    };
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (outside (varied[(size_t) t], t), outside (generated[(size_t) t], t)) << "track " << t;
}

// A variation rewrites a few figures of the range's bars, mostly towards a bar's end, so a short
// range often lies beside all of them. Each Vary on a short range that holds notes either changes
// notes inside it (and nothing outside) or says under the Generate button that it made no change
// there (not that there was nothing to vary: the range holds notes).
TEST (ProcessorGeneration, VaryOnAShortRangeChangesItOrSaysItMadeNoChange)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    p->seedAlgorithms (5);
    setGenre (project, "Hip-Hop", 2);
    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    const auto generated = padNotes (*p, 0);

    struct Range
    {
        int start, end, leastChanged;
    };
    // The end of a bar, where most figures change, varies nearly every time; the first beat of a
    // bar, which few figures reach, still in most uses (a single variation never reached it).
    int unchanged = 0;
    for (const auto r : { Range { 12, 16, 14 }, Range { 28, 32, 14 }, Range { 8, 16, 14 }, Range { 0, 4, 8 } })
    {
        SCOPED_TRACE (::testing::Message() << "steps " << r.start << ".." << r.end - 1);
        auto inside = [&r] (const grovik::BeatNotes& notes) {
            grovik::BeatNotes kept;
            for (size_t t = 0; t < notes.size(); ++t)
                for (const auto& e : notes[t])
                    if (e.step >= r.start && e.step < r.end)
                        kept[t].push_back (e);
            return kept;
        };
        ASSERT_FALSE (isEmpty (inside (generated))) << "the range holds notes";
        int changed = 0;
        for (int i = 0; i < 16; ++i)
        {
            project.setMessageLabel ({});
            const auto varied = p->varyStepRange (1 + i % 3, r.start, r.end);
            const auto now = padNotes (*p, 0);
            if (varied)
            {
                ++changed;
                EXPECT_NE (inside (now), inside (generated)) << "use " << i;
                for (int t = 0; t < 12; ++t)
                    EXPECT_EQ (notesOutside (now[(size_t) t], r.start, r.end), notesOutside (generated[(size_t) t], r.start, r.end));
                EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Vary");
                EXPECT_TRUE (project.getMessageLabel().isEmpty());
                ASSERT_TRUE (project.getUndoManager().undo());
            }
            else
            {
                ++unchanged;
                EXPECT_EQ (now, generated) << "use " << i;
                EXPECT_EQ (project.getMessageLabel(), juce::String ("Vary made no change in the selected steps.")) << "use " << i;
            }
        }
        EXPECT_GE (changed, r.leastChanged);
    }
    EXPECT_GT (unchanged, 0) << "with this seed some uses change nothing, and their message is checked";
}

// "Nothing to vary" only where the range holds no note that Vary may change: none at all (an
// empty pad), or only notes of held tracks.
TEST (ProcessorGeneration, VaryOnARangeWithoutNotesThatMayVarySaysThereIsNothingToVary)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    p->seedAlgorithms (5);
    setGenre (project, "Hip-Hop", 2);
    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    ASSERT_FALSE (padNotes (*p, 0)[0].empty());

    // The kick alone selected, and held: its notes may not vary.
    project.setTrackSelected (0, true);
    project.setHeld (grovik::keys::heldTracks, 0, 12, true);
    EXPECT_FALSE (p->varyStepRange (3, 0, 128));
    EXPECT_EQ (project.getMessageLabel(), "Nothing to vary in the selected steps.");
    project.setHeld (grovik::keys::heldTracks, 0, 12, false);
    project.setTrackSelected (0, false);

    // An empty pad.
    project.setSelectedBeatSlot (5);
    ASSERT_TRUE (isEmpty (padNotes (*p, 5)));
    project.setMessageLabel ({});
    EXPECT_FALSE (p->varyStepRange (3, 0, 16));
    EXPECT_TRUE (isEmpty (padNotes (*p, 5)));
    EXPECT_EQ (project.getMessageLabel(), "Nothing to vary in the selected steps.");
}

TEST (ProcessorGeneration, WithNoTrackSelectedEveryUnheldTrackButTheCrashMayVary)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    p->seedAlgorithms (3);
    setGenre (project, "House", 2);
    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    const auto generated = padNotes (*p, 0);
    ASSERT_FALSE (generated[10].empty()) << "the crash marks the start";
    project.setHeld (grovik::keys::heldTracks, 0, 12, true);
    ASSERT_EQ (project.countSelectedTracks(), 0);

    std::set<int> variedTracks;
    for (int i = 0; i < 12; ++i)
    {
        if (! p->varyBeatSlot (0, 1 + i % 3))
            continue;
        const auto varied = padNotes (*p, 0);
        EXPECT_EQ (varied[0], generated[0]) << "the held kick";
        EXPECT_EQ (varied[10], generated[10]) << "the crash";
        for (int t = 0; t < 12; ++t)
            if (varied[(size_t) t] != generated[(size_t) t])
                variedTracks.insert (t);
        ASSERT_TRUE (project.getUndoManager().undo());
        ASSERT_EQ (padNotes (*p, 0), generated);
    }
    // Beyond the kit's snare: hats, toms or cymbals took part too.
    EXPECT_TRUE (std::any_of (variedTracks.begin(), variedTracks.end(), [] (int t) { return t >= 4; }))
        << ::testing::PrintToString (variedTracks);
}

TEST (ProcessorGeneration, AStepRangeVariesTheBarsOfTheRangeNotThoseOfThePadsLoop)
{
    // Notes only in bars 1 and 2, the pad's loop on bars 5..7: only a variation that works on the
    // range's own bars (1 and 2) finds anything to change.
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    p->seedAlgorithms (11);
    setGenre (project, "House", 2);
    for (int bar = 1; bar <= 2; ++bar)
        for (const auto& [track, steps] : std::map<int, std::vector<int>> { { 0, { 0, 8 } }, { 2, { 4, 12 } }, { 4, { 0, 2, 4, 6, 8, 10, 12, 14 } } })
            for (const int s : steps)
                project.setStepActive (track, bar * 16 + s, true, true);
    project.setBeatStartBar (0, 5);
    project.setBeatEndBar (0, 7);
    const auto before = padNotes (*p, 0);

    bool changed = false;
    for (int i = 0; i < 20 && ! changed; ++i)
        changed = p->varyStepRange (3, 20, 40);
    ASSERT_TRUE (changed);
    const auto varied = padNotes (*p, 0);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (notesOutside (varied[(size_t) t], 20, 40), notesOutside (before[(size_t) t], 20, 40)) << "track " << t;
}

TEST (ProcessorGeneration, WhileTheTransportPlaysTheNewBeatPlaysFromTheNextStepOnTheGrid)
{
    ASSERT_TRUE (installFactorySamples());
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    routeAllTracksToMidi (project);
    setGenre (project, "House", 1);
    Player player (*p);
    player.play (1.3); // into the first bar of an empty pad: nothing plays
    EXPECT_TRUE (player.noteOns.empty());

    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    const auto beat = padNotes (*p, 0);
    const auto generatedAt = player.head.samplePosition;
    player.play (16.0);

    // From the next step (so also from the next bar) to the end of the beat's eight bars and into
    // its repeat, the pad plays exactly the stored notes on their samples: nothing of the new
    // beat is lost, doubled or played off the grid while the pad switches mid-bar. Inside the
    // step it arrived in, only what that step of the new beat holds after the arrival may sound
    // (a ratchet's later strokes, a nudged note); its first stroke is already past.
    const juce::int64 nextStep =
        (generatedAt + generationStepSamples - 1) / generationStepSamples * generationStepSamples;
    ASSERT_LT (nextStep, 16 * generationStepSamples) << "the beat arrives inside the first bar";
    for (const auto& [at, note] : player.noteOns)
        EXPECT_GE (at, generatedAt) << "note " << note << " played before the beat arrived";
    std::array<int, 12> trackNotes {};
    for (int t = 0; t < 12; ++t)
        trackNotes[(size_t) t] = project.getTrackPitch (t);
    for (const auto& problem :
         compareNoteOnsWithBeat (player.noteOns, beat, trackNotes, generatedAt,
                                 player.head.samplePosition - 16 * generationStepSamples, generationStepSamples))
        ADD_FAILURE() << problem;
}

TEST (ProcessorGeneration, TheRandomiserChangesWhatPlaysEverySecondLoopButNeverTheProject)
{
    ASSERT_TRUE (installFactorySamples());
    struct Case
    {
        const char* name;
        int notes, locks, fx; // mutate levels, -1 off
        bool changes;
    };
    for (const auto& c : { Case { "strong notes, locks and FX, kick held", 3, 2, 2, true },
                           Case { "every layer off", -1, -1, -1, false } })
    {
        SCOPED_TRACE (c.name);
        auto p = std::make_unique<GrovikAudioProcessor>();
        auto& project = p->getProjectStateService();
        setGenre (project, "Techno", 1);
        ASSERT_TRUE (p->startBeatGeneration());
        ASSERT_TRUE (waitForGeneration (*p));
        project.setBeatEndBar (0, 1); // a two-bar loop: 4 s
        routeAllTracksToMidi (project);
        project.setHeld (grovik::keys::heldTracks, 0, 12, true);
        project.setMutateLevel (0, c.notes);
        project.setMutateLevel (1, c.locks);
        project.setMutateLevel (2, c.fx);

        project.stepRandomiserCycle (1);
        project.stepRandomiserCycle (1);
        ASSERT_EQ (project.getRandomiserCycle(), 2);

        Player player (*p);
        static_cast<juce::Timer&> (*p).timerCallback();
        juce::MemoryBlock before;
        p->getStateInformation (before);
        const int loops = 9;
        player.play (4.0 * loops, true);

        // Per loop: every track's note-ons (note, sample in the loop); the kick's and the
        // crash's apart.
        const int kickNote = project.getTrackPitch (0), crashNote = project.getTrackPitch (10);
        std::vector<std::set<std::pair<int, juce::int64>>> perLoop (loops), keptPerLoop (loops);
        for (const auto& [at, note] : player.noteOns)
        {
            const auto loop = (size_t) (at / (32 * generationStepSamples));
            if (loop >= perLoop.size())
                continue;
            const std::pair<int, juce::int64> hit { note, at % (32 * generationStepSamples) };
            perLoop[loop].insert (hit);
            if (note == kickNote || note == crashNote)
                keptPerLoop[loop].insert (hit);
        }
        ASSERT_FALSE (keptPerLoop[0].empty());
        std::vector<int> changes;
        for (int k = 1; k < loops; ++k)
        {
            if (perLoop[(size_t) k] != perLoop[(size_t) k - 1])
                changes.push_back (k);
            EXPECT_EQ (keptPerLoop[(size_t) k], keptPerLoop[0]) << "the held kick and the crash never mutate, loop " << k;
        }
        if (c.changes)
        {
            ASSERT_GE (changes.size(), 2u) << "the mutations change what plays";
            for (const int k : changes)
                EXPECT_EQ (k % 2, changes.front() % 2) << "a change only every second loop, not at loop " << k;
        }
        else
        {
            EXPECT_TRUE (changes.empty()) << "with every layer off a mutation plays the stored beat";
        }

        juce::MemoryBlock after;
        p->getStateInformation (after);
        EXPECT_EQ (before, after) << "the project's notes never change";
    }
}

TEST (ProcessorGeneration, SwitchingTheRandomiserOnPreparesAMutationAtOnce)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setStepActive (0, 0, true, true);
    // No audio thread takes commands here, so the queue counts what was sent.
    const auto queued = [&p] { return p->queuedCommandCount(); };
    struct Step
    {
        int delta, cycles;
        size_t mutations; // sent so far
    };
    const auto start = queued();
    for (const auto& step : { Step { 4, 4, 1 }, Step { -2, 2, 1 }, Step { -2, 0, 1 }, Step { 1, 1, 2 }, Step { 1, 2, 2 } })
    {
        project.stepRandomiserCycle (step.delta);
        ASSERT_EQ (project.getRandomiserCycle(), step.cycles);
        EXPECT_EQ (p->getScheduler().randomiserCycles.load(), step.cycles);
        EXPECT_EQ (queued() - start, step.mutations) << "after moving the cycles to " << step.cycles;
    }
}
} // namespace

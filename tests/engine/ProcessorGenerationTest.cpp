// Generate, vary and mutate through the real processor in this test process: the generator
// thread's result stored as one undo step, refused second starts, rolled locks and FX, the
// variation request, pad and range variations, and what the engine
// plays while the transport runs (observed as the MIDI of MIDI-routed tracks, which leaves the
// sequencer on the same samples as the engine notes).

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "generation/PatternRules.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

constexpr double rate = 48000.0;
constexpr int samplesPerStep = 6000; // a sixteenth at 120 bpm and 48 kHz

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

// Note-ons played from now on: (sample on the host timeline, note number).
struct Player
{
    GrovikAudioProcessor& p;
    TestPlayHead head;
    std::vector<std::pair<juce::int64, int>> noteOns;

    explicit Player (GrovikAudioProcessor& processor) : p (processor)
    {
        head.sampleRate = rate;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, 512);
    }

    ~Player()
    {
        p.releaseResources();
        p.setPlayHead (nullptr);
    }

    void play (double seconds, bool tickTimer = false)
    {
        juce::AudioBuffer<float> buffer (2, 500);
        const auto end = head.samplePosition + (juce::int64) (seconds * rate);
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
        const int generatedBefore = project.superTemporaryState.getProperty (grovik::keys::isBeatGenerated, 0);
        ASSERT_TRUE (isEmpty (padNotes (*p, 5)));

        ASSERT_TRUE (p->startBeatGeneration());
        EXPECT_TRUE (project.isEventGenerationRunning());
        EXPECT_EQ (project.getMessageLabel(), "Generating 12 tracks...");
        ASSERT_TRUE (waitForGeneration (*p));

        EXPECT_FALSE (project.isEventGenerationRunning());
        EXPECT_EQ ((int) project.superTemporaryState.getProperty (grovik::keys::isBeatGenerated, 0), generatedBefore + 1);
        EXPECT_EQ (project.getMessageLabel(), "");
        const auto beat = padNotes (*p, 5);
        EXPECT_FALSE (beat[0].empty());
        EXPECT_GE (std::count_if (beat.begin(), beat.end(), [] (const auto& t) { return ! t.empty(); }), 4);
        EXPECT_TRUE (holds (beat[10], 0)) << "the crash marks the start";
        for (int pad = 0; pad < 16; ++pad)
            if (pad != 5)
                EXPECT_TRUE (isEmpty (padNotes (*p, pad)));

        // The genre's marks.
        const juce::String genre (c.genre);
        if (genre == "Hip-Hop")
        {
            EXPECT_TRUE (beat[9].empty()) << "Hip-Hop clears the ride";
            EXPECT_LE (grovik::maxQuarterHitsPerBar (beat[0]), 1);
        }
        if (genre == "Drum'n'Bass")
            EXPECT_TRUE (beat[3].empty()) << "Drum'n'Bass clears the clap";
        if (genre == "Hip-Hop" || genre == "Drum'n'Bass")
            for (const auto& e : beat[0])
                if (e.step % 16 == 8)
                    EXPECT_FALSE (holds (beat[2], e.step)) << "beat three belongs to the snare: " << e.step;

        // One undo step: the empty pad comes back, and redo brings the same beat.
        ASSERT_TRUE (project.undoManager->undo());
        EXPECT_TRUE (isEmpty (padNotes (*p, 5)));
        ASSERT_TRUE (project.undoManager->redo());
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
    ASSERT_TRUE (project.undoManager->undo());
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
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    grovik::BeatNotes every2nd;
    for (int t = 0; t < 12; ++t)
        for (int s = 0; s < 128; s += 2)
            every2nd[(size_t) t].push_back ({ s, 0, 100, false, 2 });
    project.undoManager->beginNewTransaction ("Notes");
    project.storeBeatEvents (0, 32, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, {}, every2nd, {});
    project.setBeatStartBar (0, 2);
    project.setBeatEndBar (0, 5);
    project.setHeld (grovik::keys::heldTracks, 2, 12, true);
    rollEverything (project, 6);
    const auto notesBefore = padNotes (*p, 0);
    const auto undoBefore = project.undoManager->getUndoDescriptions();

    EXPECT_TRUE (p->startBeatGeneration());
    EXPECT_FALSE (p->isGenerationRunning()) << "no thread for locks and FX alone";
    EXPECT_EQ (project.getMessageLabel(), "");
    EXPECT_EQ (padNotes (*p, 0), notesBefore);
    EXPECT_EQ (project.undoManager->getUndoDescription(), "Generate");
    EXPECT_EQ (project.undoManager->getUndoDescriptions().size(), undoBefore.size() + 1) << "one step for both layers";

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
    EXPECT_GT (lockCount, 0);
    const auto lanes = project.getFxLanes (0);
    EXPECT_NE (lanes, grovik::FxLanes {});
    for (int row = 0; row < 4; ++row)
        for (int s = 0; s < 128; ++s)
            if (s < 32 || s >= 96)
                EXPECT_EQ (lanes.get (row, s), 0) << "FX only inside the loop";

    ASSERT_TRUE (project.undoManager->undo());
    EXPECT_EQ (project.getFxLanes (0), grovik::FxLanes {});
    EXPECT_EQ (project.getStepLocks (0), grovik::locks::Lane {});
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

    ASSERT_TRUE (project.undoManager->undo());
    EXPECT_TRUE (isEmpty (padNotes (*p, 0)));
    EXPECT_EQ (project.getStepLocks (0), grovik::locks::Lane {});
    EXPECT_EQ (project.getFxLanes (0), grovik::FxLanes {});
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
                EXPECT_EQ (g, index);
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
    EXPECT_EQ (project.undoManager->getUndoDescription(), "RandomiseBeat");
    auto varied = padNotes (*p, 0);
    EXPECT_NE (varied, generated);
    for (int t = 0; t < 12; ++t)
        if (t != 0 && t != 2)
            EXPECT_EQ (varied[(size_t) t], generated[(size_t) t]) << "track " << t;
    ASSERT_TRUE (project.undoManager->undo());
    EXPECT_EQ (padNotes (*p, 0), generated);

    // Range Vary on steps 20..39: nothing outside the range changes.
    changed = false;
    for (int i = 0; i < 20 && ! changed; ++i)
        changed = p->varyStepRange (3, 20, 40);
    ASSERT_TRUE (changed);
    EXPECT_EQ (project.undoManager->getUndoDescription(), "Vary");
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

TEST (ProcessorGeneration, WhileTheTransportPlaysTheNewBeatPlaysFromTheNextBarOnTheGrid)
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

    // From the next bar to the end of the beat's eight bars and into its repeat, the pad plays
    // exactly the stored notes on their samples.
    const juce::int64 nextBar = (generatedAt / (16 * samplesPerStep) + 1) * 16 * samplesPerStep;
    std::array<int, 12> trackNotes {};
    for (int t = 0; t < 12; ++t)
        trackNotes[(size_t) t] = project.getTrackPitch (t);
    for (const auto& problem : compareNoteOnsWithBeat (player.noteOns, beat, trackNotes, nextBar,
                                                       player.head.samplePosition - 16 * samplesPerStep, samplesPerStep))
        ADD_FAILURE() << problem;
}

TEST (ProcessorGeneration, TheRandomiserChangesWhatPlaysEverySecondLoopButNeverTheProject)
{
    ASSERT_TRUE (installFactorySamples());
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    setGenre (project, "Techno", 1);
    ASSERT_TRUE (p->startBeatGeneration());
    ASSERT_TRUE (waitForGeneration (*p));
    project.setBeatEndBar (0, 1); // a two-bar loop: 4 s
    routeAllTracksToMidi (project);
    project.setMutateLevel (0, 3); // strong note mutation; locks and FX mutate too
    project.setMutateLevel (1, 2);
    project.setMutateLevel (2, 2);

    project.stepRandomiserCycle (1);
    project.stepRandomiserCycle (1);
    ASSERT_EQ (project.getRandomiserCycle(), 2);

    Player player (*p);
    static_cast<juce::Timer&> (*p).timerCallback();
    juce::MemoryBlock before;
    p->getStateInformation (before);
    const int loops = 9;
    player.play (4.0 * loops, true);

    std::vector<std::set<std::pair<int, juce::int64>>> perLoop (loops);
    for (const auto& [at, note] : player.noteOns)
    {
        const auto loop = (size_t) (at / (32 * samplesPerStep));
        if (loop < perLoop.size())
            perLoop[loop].insert ({ note, at % (32 * samplesPerStep) });
    }
    std::vector<int> changes;
    for (int k = 1; k < loops; ++k)
        if (perLoop[(size_t) k] != perLoop[(size_t) k - 1])
            changes.push_back (k);
    ASSERT_GE (changes.size(), 2u) << "the mutations change what plays";
    for (const int k : changes)
        EXPECT_EQ (k % 2, changes.front() % 2) << "a change only every second loop, not at loop " << k;

    juce::MemoryBlock after;
    p->getStateInformation (after);
    EXPECT_EQ (before, after) << "the project's notes never change";
}
} // namespace

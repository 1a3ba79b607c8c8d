// Generated kits and re-rolls through the real processor: a sound folder written by the test is
// scanned on request, the kit is drawn from it and the factory samples as the sources allow, each
// change is one undo step, a re-roll never gives back the factory sample that plays, and a request
// without any source changes nothing.

#include "ProcessorTestSupport.h"
#include "MessageLoop.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/KitCandidates.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct KitGeneration : ::testing::Test
{
    std::unique_ptr<GrovikAudioProcessor> p;
    juce::File soundFolder;

    void SetUp() override
    {
        ASSERT_TRUE (installFactorySamples());
        p = std::make_unique<GrovikAudioProcessor>();
        soundFolder = juce::File (privateRoot()).getChildFile ("sound folders").getNonexistentChildFile ("drums", {}, false);
        ASSERT_TRUE (soundFolder.createDirectory());
        kit::seedThreadRandomForTesting (1234);
    }

    void TearDown() override
    {
        p.reset();
        soundFolder.deleteRecursively();
    }

    FactorySampleStore& store() { return p->getSampleStore(); }
    KitFolderService& folder() { return p->getKitFolderService(); }
    juce::UndoManager& undo() { return p->getProjectStateService().getUndoManager(); }
    int option (int track) { return store().sampleOption[(size_t) track]; }
    juce::String custom (int track) { return store().customPath[(size_t) track]; }
    juce::String kitText() { return kitContentText (*p->writeKitXml()); }

    juce::File addSound (const juce::String& relative, double hz)
    {
        const auto file = soundFolder.getChildFile (relative);
        EXPECT_TRUE (writeWavFile (file, decayingSine (hz)));
        return file;
    }

    void useSources (bool factory, bool external, bool onePack = false)
    {
        folder().useFactory = factory;
        folder().useExternal = external;
        folder().onePack = onePack;
        folder().setFolder (soundFolder.getFullPathName());
    }

    // Lets the message thread run until onDone has been called.
    static void waitFor (const std::optional<int>& done)
    {
        pumpUntil ([&done] { return done.has_value(); }, "the kit request's answer");
    }

    // A request whose answer comes at once (no scan to wait for): the value onDone got.
    template <typename Request>
    std::optional<int> answerAtOnce (Request request)
    {
        std::optional<int> done;
        request ([&done] (int n) { done = n; });
        return done;
    }
};

TEST_F (KitGeneration, AKitFromTheSoundFolderWaitsForTheScanAndIsOneUndoStep)
{
    const char* names[numTracks] = { "Kick 1.wav", "Rim 1.wav", "Snare \"Fat\".wav", "Clap 1.wav",
                                     "Hat Closed 1.wav", "Open Hat 1.wav", "Low Tom.wav", "Mid Tom.wav",
                                     "Hi Tom.wav", "Ride 1.wav", "Crash 1.wav", "Shaker 1.wav" };
    std::array<juce::File, numTracks> files;
    for (int t = 0; t < numTracks; ++t)
        files[(size_t) t] = addSound (juce::String ("PackA/") + names[t], 200.0 + 50.0 * t);
    addSound ("PackA/Chord Stab.wav", 440.0); // melodic material: never a drum

    useSources (false, true);
    p->selectTrackSampleOption (4, 3);
    folder().setLocked (4, true);
    const auto before = kitText();

    std::optional<int> done, dropped;
    {
        // Held, the result lock keeps the scan from handing over its results, so the second
        // request surely meets it running.
        const juce::ScopedLock hold (folder().getResultLock());
        p->generateKit ([&done] (int n) { done = n; });
        EXPECT_FALSE (done.has_value()); // waits for the scan it started
        EXPECT_TRUE (folder().isScanning());
        p->generateKit ([&dropped] (int n) { dropped = n; }); // dropped
    }
    waitFor (done);
    ASSERT_TRUE (done.has_value());
    EXPECT_EQ (*done, numTracks);
    drainMessages ("the scan's completion");
    EXPECT_FALSE (dropped.has_value());

    for (int t = 0; t < numTracks; ++t)
    {
        SCOPED_TRACE (t);
        if (t == 4)
        {
            EXPECT_EQ (option (t), 3); // locked
            continue;
        }
        EXPECT_EQ (option (t), 0);
        EXPECT_EQ (custom (t), files[(size_t) t].getFullPathName());
    }
    // The quoted name reaches the engine only through a converted copy (once the loader's
    // thread has written it, which on a busy machine can take a while).
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    const auto loadedSnare = store().getLoadedTablePath (2, store().currentSlot[2].load());
    EXPECT_TRUE (loadedSnare.isNotEmpty());
    EXPECT_FALSE (loadedSnare.containsChar ('"'));

    const auto after = kitText();
    EXPECT_EQ (undo().getUndoDescription(), "Generate kit");
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (kitText(), before);
    EXPECT_EQ (option (2), 1);
    EXPECT_NE (undo().getUndoDescription(), "Generate kit");
    ASSERT_TRUE (undo().redo());
    EXPECT_EQ (kitText(), after);

    // With the results kept, the next request answers at once; with one candidate per role and
    // no factory samples it draws the same kit, which records nothing.
    EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->generateKit (cb); }), -1);
    EXPECT_EQ (kitText(), after);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (kitText(), before);
}

TEST_F (KitGeneration, TheSourcesAndLocksDecideWhichTracksTakeWhat)
{
    const auto kick = addSound ("Kick.wav", 90.0);
    const auto snare = addSound ("Snare.wav", 900.0);

    const struct
    {
        const char* name;
        bool factory, external, onePack;
        bool folderKickAndSnare; // else every unlocked track plays a factory sample
        bool othersKeepTheirSample;
    } cases[] = {
        { "factory only", true, false, false, false, false },
        { "folder only", false, true, false, true, true },
        { "both, one pack", true, true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder().setLocked (7, true);
        for (int t = 0; t < numTracks; ++t)
            p->setTrackCustomSample (t, {});
        useSources (c.factory, c.external, c.onePack);

        std::optional<int> done;
        p->generateKit ([&done] (int n) { done = n; });
        waitFor (done);
        ASSERT_TRUE (done.has_value());
        // Only a usable folder is scanned; otherwise the answer comes at once.
        EXPECT_EQ (*done, c.external ? 2 : -1);
        EXPECT_EQ (folder().hasScanResults(), c.external);

        EXPECT_EQ (option (7), 0) << "a locked track keeps its sample";
        EXPECT_EQ (custom (7), juce::String());
        for (int t : { 0, 2 })
        {
            if (c.folderKickAndSnare)
            {
                EXPECT_EQ (option (t), 0);
                EXPECT_EQ (custom (t), (t == 0 ? kick : snare).getFullPathName());
            }
            else
            {
                EXPECT_GE (option (t), 1);
            }
        }
        for (int t : { 1, 3, 4, 5, 6, 8, 9, 10, 11 })
        {
            if (c.othersKeepTheirSample)
                EXPECT_EQ (option (t), 0) << t;
            else
                EXPECT_GE (option (t), 1) << t;
        }
    }

    // Both sources on without one pack: a track with a folder sample draws among its factory
    // samples and the folder's, so over many kits each source gets its turn.
    useSources (true, true, false);
    std::optional<int> scanned;
    p->generateKit ([&scanned] (int n) { scanned = n; });
    waitFor (scanned);
    int fromFolder = 0, fromFactory = 0;
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_EQ (answerAtOnce ([&] (auto cb) { p->generateKit (cb); }), -1);
        ++(option (0) == 0 ? fromFolder : fromFactory);
        if (option (0) == 0)
        {
            EXPECT_EQ (custom (0), kick.getFullPathName());
        }
    }
    EXPECT_GT (fromFolder, 0);
    EXPECT_GT (fromFactory, fromFolder); // five factory kicks against one folder kick

    // Every track locked: nothing changes and nothing is recorded.
    const auto description = undo().getUndoDescription();
    const auto before = kitText();
    for (int t = 0; t < numTracks; ++t)
        folder().setLocked (t, true);
    EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->generateKit (cb); }), -1);
    EXPECT_EQ (kitText(), before);
    EXPECT_EQ (undo().getUndoDescription(), description);
}

TEST_F (KitGeneration, AFactoryReRollNeverGivesBackTheSampleThatPlays)
{
    useSources (true, false);
    const int d = p->getFactoryOptionCount (5);
    ASSERT_GE (d, 3);

    // Locks hold generated kits and loads, not a track's own re-roll.
    folder().setLocked (5, true);
    p->selectTrackSampleOption (5, 2);
    const auto otherTrack = option (0);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i)
    {
        const int previous = option (5);
        ASSERT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (5, cb); }), -1);
        ASSERT_NE (option (5), previous);
        ASSERT_GE (option (5), 1);
        ASSERT_LE (option (5), d);
        ASSERT_EQ (undo().getUndoDescription(), "Re-roll O HAT");
        seen.insert (option (5));
    }
    EXPECT_EQ ((int) seen.size(), d);
    EXPECT_EQ (option (0), otherTrack);

    // Undo walks back through the re-rolls one at a time.
    const int last = option (5);
    ASSERT_TRUE (undo().undo());
    EXPECT_NE (option (5), last);

    // From a custom sample every factory sample may come.
    seen.clear();
    for (int i = 0; i < 100; ++i)
    {
        p->setTrackCustomSample (5, {});
        p->rerollTrackSample (5, {});
        seen.insert (option (5));
    }
    EXPECT_EQ ((int) seen.size(), d);

    // A sole factory sample that already plays is chosen again and nothing is recorded.
    store().factoryOptionCount[3] = 1;
    p->selectTrackSampleOption (3, 1);
    const auto description = undo().getUndoDescription();
    EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (3, cb); }), -1);
    EXPECT_EQ (option (3), 1);
    EXPECT_EQ (undo().getUndoDescription(), description);

    // A track outside the twelve is ignored without an answer.
    EXPECT_FALSE (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (12, cb); }).has_value());
    EXPECT_FALSE (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (-1, cb); }).has_value());
}

TEST_F (KitGeneration, AFolderReRollScansFirstThenSwapsWithinTheRoleAndKeepsTheOtherTracks)
{
    const auto snareA = addSound ("Snares/Snare A.wav", 500.0);
    const auto snareB = addSound ("Snares/Snare B.wav", 700.0);
    const auto kick = addSound ("Kick.wav", 80.0);
    useSources (false, true);
    p->selectTrackSampleOption (0, 2);
    p->selectTrackSampleOption (9, 4);

    std::optional<int> done;
    p->rerollTrackSample (2, [&done] (int n) { done = n; });
    EXPECT_FALSE (done.has_value());
    waitFor (done);
    ASSERT_TRUE (done.has_value());
    EXPECT_EQ (*done, 3); // placed sounds
    EXPECT_EQ (option (2), 0);
    ASSERT_TRUE (custom (2) == snareA.getFullPathName() || custom (2) == snareB.getFullPathName());
    EXPECT_EQ (undo().getUndoDescription(), "Re-roll SNARE");

    for (int i = 0; i < 6; ++i)
    {
        const auto previous = custom (2);
        ASSERT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (2, cb); }), -1);
        EXPECT_NE (custom (2), previous) << "the other snare is always taken";
        EXPECT_EQ (option (0), 2);
        EXPECT_EQ (option (9), 4);
    }

    // A sole candidate is picked again: the first time it changes the kick, then nothing.
    p->rerollTrackSample (0, {});
    EXPECT_EQ (custom (0), kick.getFullPathName());
    const auto description = undo().getUndoDescription();
    const auto before = kitText();
    EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (0, cb); }), -1);
    EXPECT_EQ (kitText(), before);
    EXPECT_EQ (undo().getUndoDescription(), description);
    EXPECT_EQ (option (9), 4);
}

// The scan places files by their names without reading them: a drawn file that is no sound (not
// audio, no frames, no bytes, a header claiming 30,000 channels) leaves its track's sample as it was, and the user
// is told which tracks kept theirs; the tracks with good files take them.
TEST_F (KitGeneration, AnUnplayableFileLeavesItsTrackAsItWasAndIsReported)
{
    const auto kick = addSound ("Kick.wav", 80.0);
    const auto notAudio = soundFolder.getChildFile ("Snare.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("these are not the drums you are looking for"));
    const auto noFrames = soundFolder.getChildFile ("Clap.wav");
    ASSERT_TRUE (writeWavFile (noFrames, juce::AudioBuffer<float> (1, 0)));
    const auto noBytes = soundFolder.getChildFile ("Ride.wav");
    ASSERT_TRUE (noBytes.create());
    // A header the loader would refuse: the check is the loader's own.
    const auto tooWide = soundFolder.getChildFile ("Hat.wav");
    ASSERT_TRUE (writeWavClaiming (tooWide, 30000, 44100, 16, 0xfffffff0u, 30000 * 2 * 2));

    useSources (false, true);
    for (const int t : { 0, 2, 3, 4, 9 })
        p->selectTrackSampleOption (t, 3);
    p->getProjectStateService().setMessageLabel ({});

    std::optional<int> done;
    p->generateKit ([&done] (int n) { done = n; });
    waitFor (done);
    ASSERT_TRUE (done.has_value());

    EXPECT_EQ (option (0), 0);
    EXPECT_EQ (custom (0), kick.getFullPathName());
    for (const int t : { 2, 3, 4, 9 })
    {
        SCOPED_TRACE (t);
        EXPECT_EQ (option (t), 3);
        EXPECT_TRUE (custom (t).isEmpty());
    }
    EXPECT_EQ (p->getProjectStateService().getMessageLabel(),
               "Error: unreadable sample for SNARE, CLAP, HAT, RIDE; kept the previous sound.");
    EXPECT_EQ (undo().getUndoDescription(), "Generate kit");

    // A re-roll that draws such a file keeps the track too, and says so.
    p->getProjectStateService().setMessageLabel ({});
    const auto before = kitText();
    EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (2, cb); }), -1);
    EXPECT_EQ (kitText(), before);
    EXPECT_EQ (p->getProjectStateService().getMessageLabel(), "Error: unreadable sample for SNARE; kept the previous sound.");
}

TEST_F (KitGeneration, WithoutAnySourceTheRequestIsRefusedAndNothingChanges)
{
    const struct
    {
        const char* name;
        bool factory, external, folderExists, factorySamplesInstalled;
        const char* warning;
    } cases[] = {
        { "no folder, factory off", false, true, false, true, "Choose a sound folder, or tick Factory." },
        { "external off, no factory samples", true, false, true, false, "Tick External to use the sound folder." },
        { "both sources off", false, false, true, true, "Tick External to use the sound folder." },
        { "folder usable", false, true, true, true, "" },
        { "factory samples", true, false, false, true, "" },
    };
    addSound ("Kick.wav", 100.0);
    const auto counts = store().factoryOptionCount;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder().useFactory = c.factory;
        folder().useExternal = c.external;
        folder().setFolder (c.folderExists ? soundFolder.getFullPathName() : soundFolder.getChildFile ("gone").getFullPathName());
        for (int t = 0; t < numTracks; ++t)
            store().factoryOptionCount[(size_t) t] = c.factorySamplesInstalled ? counts[(size_t) t] : 0;

        const bool refused = juce::String (c.warning).isNotEmpty();
        EXPECT_EQ (p->hasSampleSources(), ! refused);
        EXPECT_EQ (p->getSampleSourcesWarning(), juce::String (c.warning));
        if (! refused)
            continue;

        const auto before = kitText();
        const auto description = undo().getUndoDescription();
        EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->generateKit (cb); }), -1);
        for (int t = 0; t < numTracks; ++t)
            EXPECT_EQ (answerAtOnce ([&] (auto cb) { p->rerollTrackSample (t, cb); }), -1);
        EXPECT_FALSE (folder().isScanning());
        EXPECT_EQ (kitText(), before);
        EXPECT_EQ (undo().getUndoDescription(), description);
    }
    store().factoryOptionCount = counts;
}

TEST_F (KitGeneration, AProcessorClosedDuringTheScanIsNeverCalledBack)
{
    for (int i = 0; i < 50; ++i)
        addSound ("Pack/Perc " + juce::String (i) + ".wav", 300.0 + i);
    useSources (false, true);
    bool called = false;
    p->generateKit ([&called] (int) { called = true; });
    p.reset(); // joins the scan: whatever it posted is queued
    drainMessages ("what the stopped scan posted");
    EXPECT_FALSE (called);
}
} // namespace

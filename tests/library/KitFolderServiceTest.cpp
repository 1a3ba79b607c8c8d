// The sound-folder scan over folder trees made by the test, its thread and completion, and the
// "KitFolder" state element.

#include "library/KitFolderService.h"

#include "MessageLoop.h"
#include "TestEnvironment.h"
#include "WavFixture.h"
#include "WhileWaitingForAWriter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kit = grovik::kit;

namespace
{
using grovik::KitFolderService;
using namespace kit;

// A mono sine that dies away: 6.283185307179586 is two pi, and the level falls with exp(-4t).
// After 0.4 seconds, 17640 samples at the default rate, the amplitude has dropped from 0.8 to
// about 0.16.
juce::AudioBuffer<float> tone (double hz, double seconds, double rate = 44100.0)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (float) (0.8 * std::sin (6.283185307179586 * hz * i / rate) * std::exp (-4.0 * i / rate)));
    return audio;
}

// The seed makes the noise the same on each run, so a sound placed by its content does not change
// role between runs. 0.05 seconds are 2205 samples.
juce::AudioBuffer<float> whiteNoise (double seconds, unsigned seed, double rate = 44100.0)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> white (-0.7f, 0.7f);
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, white (random));
    return audio;
}

// Gives each test an empty tree of its own and helpers that take paths relative to it. A scan
// works on its own thread but reports through the message loop, so tests either pump that loop or
// deliberately hold it back.
class KitFolderScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name is part of the path, which keeps the trees of different tests apart.
        root = juce::File (juce::String (brindlex::test::privateRoot()))
                   .getChildFile ("kitscan")
                   .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left behind if it ended before TearDown.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File file (const juce::String& relative) const { return root.getChildFile (relative); }

    // A failed assertion in here returns from the helper alone: the test is marked as failed but
    // goes on.
    void textFile (const juce::String& relative, const juce::String& text) const
    {
        file (relative).getParentDirectory().createDirectory();
        ASSERT_TRUE (file (relative).replaceWithText (text));
    }

    // Enough for files that are placed by name, since those are not opened. That also keeps tests
    // with thousands of samples cheap.
    void emptyFile (const juce::String& relative) const { textFile (relative, {}); }

    void wav (const juce::String& relative, const juce::AudioBuffer<float>& audio) const
    {
        ASSERT_TRUE (brindlex::test::writeWavFile (file (relative), audio));
    }

    // symlink() does not create folders, so the one that holds the link has to exist already.
    void link (const juce::String& relative, const juce::File& target) const
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file (relative).getFullPathName().toRawUTF8()), 0);
    }

    // Runs a scan to its end and returns the count its completion reported (-1: never called).
    static int scanAndWait (KitFolderService& service)
    {
        // A completion reports a count of zero or more, so -1 can stand for no answer yet.
        int reported = -1;
        service.startScan ([&] (int placed) { reported = placed; });
        // The completion arrives as a message on this thread. Waiting without pumping would never
        // let it run.
        brindlex::test::pumpUntil ([&reported] { return reported >= 0; }, "the scan's completion");
        return reported;
    }

    // Returns a pointer into the given list, so the caller keeps the result lock for as long as it
    // uses the candidate.
    static const kit::SampleCandidate* find (const std::vector<kit::SampleCandidate>& list, const juce::File& f)
    {
        for (const auto& c : list)
            if (c.path == f.getFullPathName().toStdString())
                return &c;
        return nullptr;
    }

    juce::File root;
};

TEST_F (KitFolderScan, ATreeGivesRolesPacksAndCountsOfWhatWasSkipped)
{
    emptyFile ("kick.wav");                                // root files: a pack of their own
    emptyFile ("PackA/Kicks/BD_01.wav");                   // named: never opened
    emptyFile ("PackA/Loops/Drum Loop 120bpm.wav");        // excluded by name
    wav ("PackA/Toms/Tom 2.wav", tone (160.0, 0.4));       // named tom: read for its brightness
    wav ("PackA/misc/thump.wav", tone (55.0, 0.4));        // unnamed: placed by its sound
    wav ("PackB/misc/fizz.WAV", whiteNoise (0.05, 1));     // unnamed bright short noise
    textFile ("PackB/misc/broken.wav", "this is not audio at all");
    emptyFile ("PackB/misc/empty.wav");                    // zero bytes, unnamed
    wav ("PackB/misc/nothing.wav", juce::AudioBuffer<float> (1, 0)); // a WAV without samples
    // 4410 samples are a tenth of a second. A new AudioBuffer does not clear its samples, so
    // clear() is what makes this silence.
    juce::AudioBuffer<float> silence (1, 4410);
    silence.clear();
    wav ("PackB/misc/hush.wav", silence);
    textFile ("PackB/Toms/Tom 3.wav", "garbage"); // named tom, undecodable
    textFile ("PackB/readme.txt", "kick snare");   // not a sound file
    link ("PackB/misc/again", file ("PackB"));              // a cycle
    link ("PackB/up", root);                                // and another, to the top

    // Files written long before the scan: the files that are no audio are counted at once, not
    // looked at again as a file just emptied by a writer would be.
    const brindlex::test::TestWriterClock clock (brindlex::test::TestWriterClock::changesLongPast);
    // Atomic because the callback can run on the scan's thread while this thread reads the count.
    std::atomic<int> looks { 0 };
    const brindlex::test::WhileWaitingForAWriter counter ([&looks] (const juce::File&) { ++looks; });

    KitFolderService service;
    service.setFolder (root.getFullPathName());
    // Setting a folder does not scan it; results exist after a scan has finished.
    EXPECT_FALSE (service.hasScanResults());

    const int placed = scanAndWait (service);
    // The five are kick.wav, BD_01.wav, Tom 2.wav, thump.wav and fizz.WAV.
    EXPECT_EQ (placed, 5);
    EXPECT_TRUE (service.hasScanResults());
    EXPECT_EQ (looks.load(), 0) << "waited for a writer";

    const auto stats = service.getScanStats();
    EXPECT_EQ (stats.placed, 5);
    EXPECT_EQ (stats.excluded, 1);
    EXPECT_EQ (stats.unreadable, 3); // broken, empty, undecodable tom
    EXPECT_EQ (stats.silent, 2);     // no samples, silence
    // 5 placed + 1 excluded + 3 unreadable + 2 silent = 11. The text file is not counted, and a
    // link that was followed would raise the number by visiting files twice.
    EXPECT_EQ (stats.filesExamined, 11);
    EXPECT_FALSE (stats.reachedFileCap);

    // Held to the end of the test, because b and the pointers taken from it refer to the service's
    // own results.
    const juce::ScopedLock lock (service.getResultLock());
    const auto& b = service.getResultsLocked();
    EXPECT_EQ (b.packCount, 3);

    const auto* bd = find (b.roles[Kick], file ("PackA/Kicks/BD_01.wav"));
    const auto* thump = find (b.roles[Kick], file ("PackA/misc/thump.wav"));
    const auto* rootKick = find (b.roles[Kick], file ("kick.wav"));
    // The file name says tom but not which one, so it goes to the shared tom list instead of a
    // track.
    const auto* tom = find (b.roles[UnplacedTom], file ("PackA/Toms/Tom 2.wav"));
    const auto* fizz = find (b.roles[Hat], file ("PackB/misc/fizz.WAV"));
    ASSERT_TRUE (bd && thump && rootKick && tom && fizz);

    EXPECT_EQ (b.roles[Kick].size(), 3u);
    EXPECT_TRUE (bd->namedByFile);
    EXPECT_FALSE (thump->namedByFile);
    EXPECT_TRUE (tom->namedByFile);
    EXPECT_FALSE (fizz->namedByFile);
    // A kick placed by its name is not opened, so its brightness keeps the default.
    EXPECT_EQ (bd->brightness, 0.0);
    EXPECT_LT (tom->brightness, 0.0); // a low tone: darker than bright
    EXPECT_GT (fizz->brightness, 0.0);

    // Packs are numbered in walk order: PackA, PackB, then the root's own files.
    EXPECT_EQ (bd->packIndex, 0);
    EXPECT_EQ (thump->packIndex, 0);
    EXPECT_EQ (fizz->packIndex, 1);
    EXPECT_EQ (rootKick->packIndex, 2);
}

// Unnamed sounds are read to be placed, for no longer than the read limit, as long as their files
// hold: a compressed header that claims half a minute over a low thud is read for the thud, and
// a file longer than the limit is skipped unread.
TEST_F (KitFolderScan, AnUnnamedSoundIsReadForWhatItsFileHolds)
{
    const auto thud = file ("PackA/misc/thud.flac");
    thud.getParentDirectory().createDirectory();
    ASSERT_TRUE (brindlex::test::writeFlacFile (thud, tone (55.0, 0.4)));
    // The header now claims 11,520,000 frames at 384000 Hz, which is 30 seconds, while the file
    // holds 0.4 seconds of sound.
    ASSERT_TRUE (brindlex::test::claimInFlacHeader (thud, 384000, 30 * 384000));
    // One second over the limit. Its pitch is the same as the thud's, so its length is what keeps
    // it from being placed.
    wav ("PackA/misc/drone.wav", tone (55.0, KitFolderService::maxReadSeconds + 1.0));

    KitFolderService service;
    service.setFolder (root.getFullPathName());
    EXPECT_EQ (scanAndWait (service), 1);
    const auto stats = service.getScanStats();
    EXPECT_EQ (stats.placed, 1);
    // A file that is too long has a counter of its own and does not count as unreadable.
    EXPECT_EQ (stats.tooLong, 1);
    EXPECT_EQ (stats.unreadable, 0);

    const juce::ScopedLock lock (service.getResultLock());
    EXPECT_NE (find (service.getResultsLocked().roles[Kick], thud), nullptr) << "a low thud plays a kick";
}

// The same chained Ogg Vorbis file lying unnamed in a sound folder (its second stream mono where
// the first is stereo, its last page claiming no frames): the scan counts it unreadable, never
// reads it, and places the rest. Run in a process of its own, so a crash shows as this test failing.
TEST_F (KitFolderScan, AChainedOggThatChangesItsChannelsIsSkippedUnread)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which matters when threads exist. SetUp and the file writing below therefore run again
    // in the child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto chained = file ("PackA/misc/ghost.ogg");
    ASSERT_TRUE (brindlex::test::writeChainedOggVorbisFile (chained, brindlex::test::noiseBurst (2, 10000 / 44100.0), 44100.0,
                                                            brindlex::test::noiseBurst (1, 10000 / 44100.0), 44100.0));
    ASSERT_TRUE (brindlex::test::claimInOggLastPage (chained, 0));
    wav ("PackA/misc/thud.wav", tone (55.0, 0.4));

    // The exit code is the verdict: 0 for one placed and one unreadable file, 1 for anything else,
    // while a crash ends by a signal and does not match. std::_Exit leaves without running
    // destructors or flushing streams, hence the flush before it.
    EXPECT_EXIT (
        {
            KitFolderService service;
            service.setFolder (root.getFullPathName());
            const int placed = scanAndWait (service);
            const auto stats = service.getScanStats();
            std::fprintf (stderr, "placed %d, unreadable %d\n", placed, stats.unreadable);
            std::fflush (stderr);
            std::_Exit (placed == 1 && stats.placed == 1 && stats.unreadable == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST_F (KitFolderScan, TheWalkStopsAtTheFileCap)
{
    const int total = KitFolderService::maxFilesPerScan + 100;
    // Padding to five digits makes alphabetical order equal numerical order; without it "kick_10"
    // would sort before "kick_2".
    for (int i = 0; i < total; ++i)
        emptyFile ("Kicks/kick_" + juce::String (i).paddedLeft ('0', 5) + ".wav");

    KitFolderService service;
    service.setFolder (root.getFullPathName());
    EXPECT_EQ (scanAndWait (service), KitFolderService::maxFilesPerScan);

    const auto stats = service.getScanStats();
    EXPECT_TRUE (stats.reachedFileCap);
    // The 100 files beyond the cap are not counted as examined.
    EXPECT_EQ (stats.filesExamined, KitFolderService::maxFilesPerScan);

    const juce::ScopedLock lock (service.getResultLock());
    const auto& kicks = service.getResultsLocked().roles[Kick];
    // Stops the test before back() is called on an empty list.
    ASSERT_EQ ((int) kicks.size(), KitFolderService::maxFilesPerScan);
    // Numbering starts at 0, so with a cap of 6000 the last file kept is 5999. This holds because
    // the walk takes the files in name order.
    EXPECT_NE (kicks.back().path.find ("kick_05999.wav"), std::string::npos);
}

TEST_F (KitFolderScan, ASubfolderThatCannotBeListedCountsAsUnreadable)
{
    wav ("Open/thump.wav", tone (55.0, 0.4));
    emptyFile ("Locked/kick.wav");
    const auto locked = file ("Locked");
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    // Some users, root among them, can read a folder whatever its mode, and then there is nothing
    // to test. The mode is put back before skipping so that TearDown can remove the folder.
    if (::access (locked.getFullPathName().toRawUTF8(), R_OK) == 0)
    {
        ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
        GTEST_SKIP() << "this user reads folders whatever their permissions";
    }

    KitFolderService service;
    service.setFolder (root.getFullPathName());
    // The one placed file is thump.wav. The kick in the locked folder is never seen, and the scan
    // still completes.
    EXPECT_EQ (scanAndWait (service), 1);
    const auto stats = service.getScanStats();
    EXPECT_EQ (stats.unreadableFolders, 1);
    EXPECT_EQ (stats.placed, 1);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (KitFolderScan, AMissingFolderGivesEmptyResultsAndStillCompletes)
{
    emptyFile ("Snares/snare.wav");
    // The second path is relative. A Snares folder with a sample does exist under root, but the
    // service is not given its full path and finds nothing.
    for (const auto& folder : { root.getChildFile ("not-there").getFullPathName(), juce::String ("Snares") })
    {
        KitFolderService service;
        service.setFolder (folder);
        EXPECT_EQ (scanAndWait (service), 0) << folder;
        EXPECT_TRUE (service.hasScanResults());
        // Twelve tracks, 0 to 11, plus 12 for the unplaced toms.
        for (int role = 0; role < 13; ++role)
            EXPECT_EQ (service.getCandidateCount (role), 0);
        EXPECT_FALSE (service.pickReplacement (Snare, {}).has_value());
    }
}

TEST_F (KitFolderScan, AStoppedScanKeepsThePreviousResultsAndNeverCompletes)
{
    emptyFile ("Snares/snare.wav");
    KitFolderService service;
    service.setFolder (root.getFullPathName());
    // Gives the service results that the stopped scan could wrongly replace.
    ASSERT_EQ (scanAndWait (service), 1);

    // Makes the second scan long enough to be still running when stopScan is called straight after
    // startScan.
    for (int i = 0; i < 3000; ++i)
        emptyFile ("Kicks/kick" + juce::String (i) + ".wav");

    bool called = false;
    service.startScan ([&] (int) { called = true; });
    service.stopScan(); // joins the scan: whatever it posted is queued
    // Runs the queued messages, so a completion posted by mistake would set the flag before it is
    // checked.
    brindlex::test::drainMessages ("what the stopped scan posted");

    EXPECT_FALSE (called);
    EXPECT_TRUE (service.hasScanResults());
    EXPECT_EQ (service.getCandidateCount (Snare), 1);
    // The kicks were added after the first scan, so a count above zero would mean that part of the
    // stopped scan got through.
    EXPECT_EQ (service.getCandidateCount (Kick), 0);
    EXPECT_EQ (service.pickReplacement (Snare, {}), file ("Snares/snare.wav"));

    service.setFolder ({}); // a new folder drops the results
    EXPECT_FALSE (service.hasScanResults());
    EXPECT_EQ (service.getCandidateCount (Snare), 0);
}

TEST_F (KitFolderScan, ACompletionNeverReachesAServiceThatIsGone)
{
    emptyFile ("Snares/snare.wav");
    // Declared outside the block because it has to outlive the service: the queued message is run
    // after the service is destroyed.
    bool called = false;
    {
        KitFolderService service;
        service.setFolder (root.getFullPathName());
        service.startScan ([&] (int) { called = true; });
        // Waits without running messages, unlike scanAndWait. The scan is over but its completion
        // is still in the queue when the block ends.
        brindlex::test::waitUntil ([&service] { return ! service.isScanning(); }, "the scan's end");
        EXPECT_TRUE (service.hasScanResults()); // finished: its completion message is queued
    }
    brindlex::test::drainMessages ("the gone service's completion");
    EXPECT_FALSE (called);
}

TEST_F (KitFolderScan, OnlyTheLatestScanAnswers)
{
    emptyFile ("Snares/snare.wav");
    KitFolderService service;
    service.setFolder (root.getFullPathName());

    int firstCalls = 0;
    service.startScan ([&] (int) { ++firstCalls; });
    // The first scan has finished here but not been answered, since its message has not been run
    // yet.
    brindlex::test::waitUntil ([&service] { return ! service.isScanning(); }, "the first scan's end");
    EXPECT_EQ (scanAndWait (service), 1); // the second request replaced the first before it was answered
    // Runs what is left in the queue, so a late answer to the first request would still be
    // counted.
    brindlex::test::drainMessages ("the scans' completions");
    EXPECT_EQ (firstCalls, 0);
}

// --- Saved state ---------------------------------------------------------------------------

TEST_F (KitFolderScan, StateWritesItsAttributesInOrderAndReadsBack)
{
    KitFolderService written;
    written.setFolder (root.getFullPathName());
    // Locks at 0, 7 and 11 become the string 100000010001: one character per track, track 0 first.
    written.locks[0] = written.locks[7] = written.locks[11] = true;
    written.useFactory = false;
    written.onePack = true;

    juce::XmlElement parent ("State");
    written.writeState (parent);
    auto* element = parent.getChildByName ("KitFolder");
    ASSERT_NE (element, nullptr);
    // Comparing the whole text fixes the order of the attributes as well as their values. external
    // is 1 because the test left useExternal at its default.
    EXPECT_EQ (element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<KitFolder path=\"" + root.getFullPathName() + "\" locks=\"100000010001\" factory=\"0\" external=\"1\" onePack=\"1\"/>");

    // A second service starts from defaults, so the values that differ from them must have come
    // from the element.
    KitFolderService read;
    read.readState (element);
    EXPECT_EQ (read.getFolder(), root.getFullPathName());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (read.locks[(size_t) i], written.locks[(size_t) i]) << i;
    EXPECT_FALSE (read.useFactory);
    EXPECT_TRUE (read.useExternal);
    EXPECT_TRUE (read.onePack);
}

TEST_F (KitFolderScan, StateFromElsewhereIsReadSafely)
{
    struct Case
    {
        const char* xml;
        juce::String folder;
        const char* locks;
        bool factory, external, onePack;
    };
    // A short locks string leaves the remaining tracks unlocked, characters after the twelfth are
    // ignored, and anything but '1' means unlocked: "x1" locks track 1 alone. Missing flags take
    // their defaults. A folder that does not exist, a relative path or a Windows path gives no
    // folder.
    const Case cases[] {
        { "<KitFolder locks=\"1100\"/>", {}, "110000000000", true, true, false },
        { "<KitFolder factory=\"0\" external=\"0\"/>", {}, "000000000000", true, false, false },
        { "<KitFolder path=\"/no/such/folder/here\" locks=\"0000000000001111\"/>", {}, "000000000000", true, true, false },
        { "<KitFolder path=\"Samples/Drums\" locks=\"x1\"/>", {}, "010000000000", true, true, false }, // relative
        { "<KitFolder path=\"C:\\Users\\someone\\Drums\" onePack=\"1\"/>", {}, "000000000000", true, true, true },
    };

    for (const auto& c : cases)
    {
        KitFolderService service;
        // The service starts with a folder set and every track locked, so a value that readState
        // failed to reset would show up as left over.
        service.setFolder (root.getFullPathName());
        std::fill (std::begin (service.locks), std::end (service.locks), true);
        const auto element = juce::parseXML (c.xml);
        ASSERT_NE (element, nullptr);
        service.readState (element.get());

        juce::String locks;
        for (bool locked : service.locks)
            locks << (locked ? "1" : "0");
        EXPECT_EQ (service.getFolder(), c.folder) << c.xml;
        EXPECT_EQ (locks, c.locks) << c.xml;
        EXPECT_EQ (service.useFactory, c.factory) << c.xml;
        EXPECT_EQ (service.useExternal, c.external) << c.xml;
        EXPECT_EQ (service.onePack, c.onePack) << c.xml;
    }

    KitFolderService service; // no element: defaults, no folder
    service.setFolder (root.getFullPathName());
    // Both flags are moved away from their defaults first, so the checks below show that a null
    // element resets them.
    service.onePack = true;
    service.useFactory = false;
    service.readState (nullptr);
    EXPECT_TRUE (service.getFolder().isEmpty());
    EXPECT_TRUE (service.useFactory && service.useExternal);
    EXPECT_FALSE (service.onePack);
}
} // namespace

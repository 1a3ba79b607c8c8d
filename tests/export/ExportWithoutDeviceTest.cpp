// Exports from an instance whose live engine never ran (the Standalone without an audio device):
// the engine holds no samples, so an export reads each track's chosen file whole, as it is when
// the export is asked for, names that version in its signature, and fails with a reason the tile
// shows when a file cannot be played. Never silent, never cut short, while it says it finished.

#include "ExportTestSupport.h"

#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace
{
using namespace brindlex::test;
using grovik::AudioExportService;

// Where a lone hit on the loop's first step stops sounding: the frame after the last one of its
// first second above a hundredth of full scale (the track's filter rings on below that).
int endOfLoneHit (const juce::AudioBuffer<float>& audio)
{
    const int n = std::min (audio.getNumSamples(), 44100);
    for (int i = n - 1; i >= 0; --i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > 0.01f)
                return i + 1;
    return 0;
}

// A rig that no audio device ever prepares, with custom samples on some tracks and the factory
// kit's on others, each with notes in pad 1's one-bar loop.
struct NoDeviceRig : ExportRig
{
    juce::File folder = juce::File (privateRoot()).getChildFile ("no-device-samples");

    NoDeviceRig() : ExportRig (44100.0, false) { setLoop (0, 0, 0); }

    juce::File chooseCustom (int track, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        processor->setTrackCustomSample (track, file.getFullPathName());
        return file;
    }

    // The export's outcome: "" with its audio read back, or the kind and the reason.
    juce::String render (int track, WavContent& out, juce::File* file = nullptr)
    {
        const auto done = exportAndWait (0, track, false);
        if (done.kind != "finish")
            return done.kind + ": " + done.text;
        if (file != nullptr)
            *file = juce::File (done.text);
        return readWav (juce::File (done.text), out) ? "" : "unreadable";
    }

    juce::String stemName (int track) { return service->getExportFile (0, AudioExportService::stemTrackName (track, false), ".wav").getFileName(); }
};

constexpr int customWav = 0, customFlac = 1, customAt48k = 2;
constexpr int factoryTracks[] = { 3, 5 };
constexpr double hitSeconds = 0.2;

void expectHitLength (const WavContent& wav, double seconds, const juce::String& what)
{
    // A sample ends abruptly, its last frames far above the floor.
    const int end = endOfLoneHit (wav.audio);
    EXPECT_GE (end, (int) ((seconds - 0.005) * 44100)) << what << ": ends at frame " << end;
    EXPECT_LE (end, (int) ((seconds + 0.005) * 44100)) << what << ": ends at frame " << end;
}

TEST (ExportWithoutDevice, EachTrackPlaysItsChosenFileWholeAsItIsNowOrTheTileSaysWhy)
{
    NoDeviceRig rig;
    ASSERT_FALSE (rig.processor->getLiveEngine().started.load());
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto wavFile = rig.chooseCustom (customWav, "hit.wav", stereoHitBytes (wav, 220.0, hitSeconds, 44100.0));
    const auto flacFile = rig.chooseCustom (customFlac, "hit.flac", stereoHitBytes (flac, 260.0, hitSeconds, 44100.0));
    const auto file48k = rig.chooseCustom (customAt48k, "hit48k.wav", stereoHitBytes (wav, 300.0, hitSeconds, 48000.0));
    ASSERT_TRUE (rig.processor->waitForSampleLoads());
    for (const int t : { customWav, customFlac, customAt48k })
        rig.addNotes (0, t, { 0 });
    for (const int t : factoryTracks)
        rig.addNotes (0, t, { 4, 12 });

    // As chosen: every track sounds, each custom sample to its end.
    for (const int t : { customWav, customFlac, customAt48k })
    {
        WavContent stem;
        ASSERT_EQ (rig.render (t, stem), "") << "track " << t;
        expectHitLength (stem, hitSeconds, "track " + juce::String (t));
    }
    for (const int t : factoryTracks)
    {
        WavContent stem;
        ASSERT_EQ (rig.render (t, stem), "") << "track " << t;
        EXPECT_GT (stem.audio.getMagnitude (0, stem.audio.getNumSamples()), 0.05f) << "factory track " << t;
    }
    WavContent mix;
    ASSERT_EQ (rig.render (-1, mix), "");
    EXPECT_GT (mix.audio.getMagnitude (0, 4410), 0.05f);

    // A file changed since: the export plays it as it is now under a new name, or fails saying
    // why, and the mix with it.
    struct Change
    {
        const char* what;
        int track;
        std::function<bool()> change;
        double seconds;     // what then plays
        const char* reason; // or why nothing does
    };
    const Change changes[] = {
        { "WAV written over in place, longer", customWav,
          [&] { return writeOverInPlace (wavFile, stereoHitBytes (wav, 440.0, 0.35, 44100.0)); }, 0.35, nullptr },
        { "FLAC written over in place, shorter", customFlac,
          [&] { return writeOverInPlace (flacFile, stereoHitBytes (flac, 520.0, 0.1, 44100.0)); }, 0.1, nullptr },
        { "48 kHz WAV replaced by a longer file renamed over it", customAt48k, [&]
          {
              const auto next = file48k.getSiblingFile ("next.tmp");
              const auto bytes = stereoHitBytes (wav, 600.0, 0.3, 48000.0);
              return next.replaceWithData (bytes.getData(), bytes.getSize()) && next.moveFileTo (file48k);
          },
          0.3, nullptr },
        { "FLAC written over with text", customFlac, [&] { return flacFile.replaceWithText ("no audio here"); }, 0.0,
          AudioExportService::badSampleReason },
        { "FLAC deleted", customFlac, [&] { return flacFile.deleteFile(); }, 0.0, AudioExportService::missingSampleReason },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        const auto before = rig.stemName (c.track);
        ASSERT_TRUE (c.change());
        WavContent stem, mixAfter;
        juce::File stemFile;
        const auto outcome = rig.render (c.track, stem, &stemFile);
        const auto mixOutcome = rig.render (-1, mixAfter);
        if (c.reason != nullptr)
        {
            EXPECT_EQ (outcome, juce::String ("fail: ") + c.reason);
            EXPECT_EQ (mixOutcome, juce::String ("fail: ") + c.reason);
            continue;
        }
        ASSERT_EQ (outcome, "");
        EXPECT_NE (stemFile.getFileName(), before) << "the signature names the file as it is now";
        expectHitLength (stem, c.seconds, c.what);
        ASSERT_EQ (mixOutcome, "");
        EXPECT_GT (mixAfter.audio.getMagnitude (0, 4410), 0.05f);
    }
}

// A file written over after the export was asked for, before the export read it: the export
// fails rather than play another sound than its signature names, and the next one plays it.
TEST (ExportWithoutDevice, AFileChangedBeforeTheExportReadsItFailsAsChangedAndThenPlays)
{
    NoDeviceRig rig;
    juce::WavAudioFormat wav;
    const auto file = rig.chooseCustom (customWav, "changing.wav", stereoHitBytes (wav, 220.0, hitSeconds, 44100.0));
    ASSERT_TRUE (rig.processor->waitForSampleLoads());
    rig.addNotes (0, customWav, { 0 });

    {
        // The export waits for the sample loads' lock to read the file; meanwhile it changes.
        const juce::ScopedLock loads (rig.processor->getSampleLoader().getLoadLock());
        rig.service->requestAudioExport (0, customWav, false);
        ASSERT_TRUE (rig.service->isBusy());
        ASSERT_TRUE (writeOverInPlace (file, stereoHitBytes (wav, 330.0, 0.3, 44100.0)));
    }
    ASSERT_TRUE (runUntil ([&] { return rig.listener.count ("finish") + rig.listener.count ("fail") > 0; }));
    ASSERT_NE (rig.listener.last ("fail"), nullptr);
    EXPECT_EQ (rig.listener.last ("fail")->text, AudioExportService::changedSampleReason);

    WavContent stem;
    ASSERT_EQ (rig.render (customWav, stem), "");
    expectHitLength (stem, 0.3, "asked for again");
}

// Closed and opened again without a device, the session's kit still plays: the custom samples
// and the factory kit's, as before the close, and a file written over meanwhile as it is now.
TEST (ExportWithoutDevice, AReopenedSessionExportsItsKit)
{
    NoDeviceRig rig;
    juce::WavAudioFormat wav;
    const auto wavFile = rig.chooseCustom (customWav, "reopened.wav", stereoHitBytes (wav, 220.0, hitSeconds, 44100.0));
    rig.chooseCustom (customAt48k, "reopened48k.wav", stereoHitBytes (wav, 300.0, hitSeconds, 48000.0));
    ASSERT_TRUE (rig.processor->waitForSampleLoads());
    rig.addNotes (0, customWav, { 0 });
    rig.addNotes (0, customAt48k, { 8 });
    for (const int t : factoryTracks)
        rig.addNotes (0, t, { 4, 12 });

    // Each export's file is removed once read, so no earlier file answers the next request.
    const auto renderAndRemove = [&] (int track, WavContent& out)
    {
        juce::File file;
        const auto outcome = rig.render (track, out, &file);
        file.deleteFile();
        return outcome;
    };
    const int tracks[] = { -1, customWav, customAt48k, factoryTracks[0], factoryTracks[1] };
    std::vector<WavContent> before (std::size (tracks));
    for (size_t i = 0; i < std::size (tracks); ++i)
        ASSERT_EQ (renderAndRemove (tracks[i], before[i]), "") << "track " << tracks[i];

    rig.reopen();
    ASSERT_FALSE (rig.processor->getLiveEngine().started.load());
    for (size_t i = 0; i < std::size (tracks); ++i)
    {
        WavContent after;
        ASSERT_EQ (renderAndRemove (tracks[i], after), "") << "track " << tracks[i];
        EXPECT_GT (after.audio.getMagnitude (0, after.audio.getNumSamples()), 0.05f) << "track " << tracks[i];
        EXPECT_TRUE (sameAudio (before[i], after)) << "track " << tracks[i];
    }

    // Written over while the session was closed: opened again, it plays as it is now, whole.
    const juce::MemoryBlock state = [&]
    {
        juce::MemoryBlock block;
        rig.processor->getStateInformation (block);
        return block;
    }();
    rig.close();
    ASSERT_TRUE (writeOverInPlace (wavFile, stereoHitBytes (wav, 440.0, 0.35, 44100.0)));
    rig.open (state);
    WavContent longer;
    ASSERT_EQ (renderAndRemove (customWav, longer), "");
    expectHitLength (longer, 0.35, "written over while closed");
}
} // namespace

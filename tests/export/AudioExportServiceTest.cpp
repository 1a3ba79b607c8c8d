// The export service with the real processor and offline engine: exact loop lengths, 16-bit
// stereo files, cache hits, refusals, stems with and without sends, cancelling and destroying
// during a render, two instances at once, and MIDI files.

#include "ExportTestSupport.h"
#include "MessageLoop.h"

#include "engine/ExportScore.h"
#include "export/ExportAudioFiles.h"
#include "model/ProgramFolders.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace
{
using namespace brindlex::test;
using grovik::AudioExportService;

TEST (ExportNames, TempoTextAndFileNamesFollowTheirFormat)
{
    const std::pair<double, const char*> tempos[] = {
        { 120.0, "120" }, { 120.004, "120" }, { 97.5, "97.5" }, { 97.55, "97.55" }, { 120.1, "120.1" }, { 119.996, "120" },
    };
    for (const auto& [bpm, text] : tempos)
        EXPECT_EQ (AudioExportService::formatExportTempo (bpm), text) << bpm;

    EXPECT_EQ (AudioExportService::makeExportFileName (0, 120.0, "Mix", "3fa9c2", ".wav"), "Brindlex_Pad01_120bpm_Mix_3fa9c2.wav");
    EXPECT_EQ (AudioExportService::makeExportFileName (15, 97.5, AudioExportService::stemTrackName (0, false), "3fa9c2", ".wav"),
               "Brindlex_Pad16_97.5bpm_Kick-Dry_3fa9c2.wav");
    EXPECT_EQ (AudioExportService::makeExportFileName (2, 120.0, "", "3fa9c2", ".mid"), "Brindlex_Pad03_120bpm_3fa9c2.mid");
    EXPECT_EQ (AudioExportService::stemTrackName (5, true), "OpenHat");
    EXPECT_EQ (AudioExportService::stemTrackName (12, true), "Track");
    EXPECT_EQ (AudioExportService::stemTrackName (-1, false), "Track");

    // 64-bit FNV-1a and its 24-bit fold.
    EXPECT_EQ (AudioExportService::hashSignature (""), 0xcbf29ce484222325ULL);
    EXPECT_EQ (AudioExportService::hashSignature ("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ (AudioExportService::foldHashText (0xaf63dc4c8601ec8cULL), "dd0f69");
}

TEST (ExportTrim, PadsShortRendersAndFadesTheEndOfLongOnes)
{
    // 8 beats at 120 bpm and 44.1 kHz: 176400 samples.
    juce::AudioBuffer<float> shortOne (2, 170000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (shortOne.getWritePointer (c), 0.5f, 170000);
    AudioExportService::trimAndFade (shortOne, 44100.0, 8, 120.0);
    ASSERT_EQ (shortOne.getNumSamples(), 176400);
    EXPECT_FLOAT_EQ (shortOne.getSample (1, 169999), 0.5f); // no fade
    EXPECT_EQ (shortOne.getMagnitude (170000, 6400), 0.0f);

    juce::AudioBuffer<float> longOne (2, 180000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (longOne.getWritePointer (c), 1.0f, 180000);
    AudioExportService::trimAndFade (longOne, 44100.0, 8, 120.0);
    ASSERT_EQ (longOne.getNumSamples(), 176400);
    EXPECT_FLOAT_EQ (longOne.getSample (0, 176400 - 442), 1.0f);
    EXPECT_FLOAT_EQ (longOne.getSample (0, 176400 - 441), 1.0f);
    EXPECT_NEAR (longOne.getSample (1, 176399), 1.0f / 441.0f, 1e-5f);

    juce::AudioBuffer<float> odd (1, 100);
    AudioExportService::trimAndFade (odd, 44100.0, 8, 97.5);
    EXPECT_EQ (odd.getNumSamples(), (int) std::round (8 * 60 / 97.5 * 44100));
}

// A stream that takes `room` bytes in all and refuses the rest, or refuses to move back to
// complete the header: a disk that fills up while the file is written.
class FillingStream final : public juce::OutputStream
{
public:
    FillingStream (size_t roomBytes, bool refuseSeeks) : room (roomBytes), seeksRefused (refuseSeeks) {}

    void flush() override {}
    bool setPosition (juce::int64 p) override { return ! seeksRefused && target.setPosition (p); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t bytes) override
    {
        const auto taken = std::min (bytes, room - std::min (room, (size_t) target.getDataSize()));
        target.write (data, taken);
        return taken == bytes;
    }

    juce::MemoryOutputStream target;

private:
    size_t room;
    bool seeksRefused;
};

// The bytes of a 16-bit stereo WAV file's header, as written for no samples at all.
size_t wavHeaderBytes()
{
    juce::MemoryOutputStream header;
    EXPECT_TRUE (grovik::writeWav16 (header, juce::AudioBuffer<float> (2, 0), 44100.0));
    return header.getDataSize();
}

TEST (ExportWavFiles, AnyByteTheStreamRefusesFailsTheWrite)
{
    juce::AudioBuffer<float> audio (2, 44100);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.5f * std::sin (i * 0.05f + c));
    const size_t header = wavHeaderBytes();
    ASSERT_GE (header, 44u);
    const size_t wholeFile = header + 44100 * 4;

    struct Case
    {
        const char* name;
        size_t room;
        bool refuseSeeks;
        bool ok;
    };
    const Case cases[] {
        { "room for all of it", wholeFile + 1000, false, true },
        { "no room at all", 0, false, false },
        { "inside the header", header / 2, false, false },
        { "inside the samples", wholeFile / 2, false, false },
        { "one byte short", wholeFile - 1, false, false },
        { "the header cannot be completed", wholeFile + 1000, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FillingStream stream (c.room, c.refuseSeeks);
        EXPECT_EQ (grovik::writeWav16 (stream, audio, 44100.0), c.ok);
        if (c.ok)
        {
            EXPECT_EQ (stream.target.getDataSize(), wholeFile);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (stream.target.getMemoryBlock(), true), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 44100);
        }
    }
}

TEST (ExportWavFiles, AFileTheDiskCannotHoldFailsAndIsRemoved)
{
    // A file-size limit stands in for a full disk: writes past it fail with EFBIG, as they do for
    // any user (root included), where a full disk takes part of a write and then nothing.
    const juce::TemporaryFile temp (".wav");
    const auto file = temp.getFile();
    juce::AudioBuffer<float> audio (2, 44100 * 2);
    audio.clear();

    rlimit before {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    const bool written = grovik::writeWav16File (file, audio, 44100.0);
    setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_FALSE (file.exists()) << "a partial file stayed: " << file.getSize() << " bytes";

    EXPECT_TRUE (grovik::writeWav16File (file, audio, 44100.0)) << "with room, the same file is written";
    EXPECT_EQ (file.getSize(), (juce::int64) (wavHeaderBytes() + 44100 * 2 * 4));
}

TEST (ExportService, RefusesWhatItCannotExportWithItsReason)
{
    ExportRig rig;
    rig.addNotes (0, 2, { 4, 12 });
    rig.addNotes (1, 0, { 0 });
    rig.project().setTrackMuted (0, true);
    rig.addNotes (2, 3, { 40 }); // bar 2, outside the default loop of pad 2
    rig.setLoop (2, 0, 1);

    struct Case
    {
        int pad, track;
        const char* reason;
    };
    const Case cases[] = {
        { 16, -1, "Failed" }, { -1, -1, "Failed" }, { 0, 12, "Failed" }, { 0, -2, "Failed" },
        { 3, -1, "Empty" },   // nothing at all
        { 0, 0, "Empty" },    // a stem of a track without notes
        { 1, -1, "Muted" },   // the only notes are on a muted track
        { 2, -1, "Empty" },   // notes only outside the loop bars
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pad) + "/" + juce::String (c.track));
        const auto before = rig.listener.events.size();
        rig.service->requestAudioExport (c.pad, c.track, true);
        ASSERT_EQ (rig.listener.events.size(), before + 1); // answered before the call returns
        EXPECT_EQ (rig.listener.events.back().kind, "fail");
        EXPECT_EQ (rig.listener.events.back().text, c.reason);
        EXPECT_FALSE (rig.service->isBusy());
    }

    // A tempo of 0 never reaches a score.
    rig.processor->tempoBpm.store (0.0);
    rig.service->requestAudioExport (0, -1, true);
    EXPECT_EQ (rig.listener.events.back().text, "Failed");
    EXPECT_FALSE (rig.service->isBusy());
    rig.processor->tempoBpm.store (120.0);
}

TEST (ExportService, AMixOfTwoBarsIsExactlyTheirLengthIn16BitStereoAndIsThenCached)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 32, 40, 48, 56 });
    rig.addNotes (0, 2, { 36, 52 });
    rig.addNotes (0, 4, { 0, 2 }); // bar 0: outside the loop
    rig.setLoop (0, 2, 3);

    const auto done = rig.exportAndWait (0, -1);
    ASSERT_EQ (done.kind, "finish") << done.text;
    const juce::File file (done.text);
    EXPECT_TRUE (file.getFileName().startsWith ("Brindlex_Pad01_120bpm_Mix_"));
    EXPECT_EQ (file.getParentDirectory(), grovik::getExportsFolder());
    EXPECT_GE (rig.listener.count ("start"), 1);
    EXPECT_EQ (rig.listener.events.front().kind, "start");
    // "end" comes before the result.
    ASSERT_GE (rig.listener.events.size(), 3u);
    EXPECT_EQ (rig.listener.events[rig.listener.events.size() - 2].kind, "end");

    WavContent wav;
    ASSERT_TRUE (readWav (file, wav));
    EXPECT_EQ (wav.audio.getNumSamples(), 176400);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 16u);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_GT (rmsOf (wav.audio, 0, 176400), 0.005);
    // The kick on the loop's first step sounds at once.
    EXPECT_GT (wav.audio.getMagnitude (0, 0, 2205), 0.05f);
    // No part file is left behind.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.part*").size(), 0);

    // Unchanged: a cache hit reported before the call returns, nothing rendered.
    const auto before = rig.listener.events.size();
    rig.service->requestAudioExport (0, -1, true);
    ASSERT_EQ (rig.listener.events.size(), before + 1);
    EXPECT_EQ (rig.listener.events.back().kind, "finish");
    EXPECT_EQ (rig.listener.events.back().text, file.getFullPathName());
    EXPECT_FALSE (rig.service->isBusy());

    // Another tempo: another file of the matching length.
    rig.processor->tempoBpm.store (97.5);
    const auto slower = rig.exportAndWait (0, -1);
    ASSERT_EQ (slower.kind, "finish");
    EXPECT_TRUE (juce::File (slower.text).getFileName().startsWith ("Brindlex_Pad01_97.5bpm_Mix_"));
    ASSERT_TRUE (readWav (juce::File (slower.text), wav));
    EXPECT_EQ (wav.audio.getNumSamples(), (int) std::round (8 * 60 / 97.5 * 44100));
}

TEST (ExportService, AMixThatCannotTakeItsNameFailsAndLeavesNoPartFile)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0, 8 });
    const auto first = rig.exportAndWait (0, -1);
    ASSERT_EQ (first.kind, "finish") << first.text;

    // The same project exports to the same name; a folder now holds it.
    const juce::File target (first.text);
    ASSERT_TRUE (target.deleteFile());
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("keep.txt").replaceWithText ("x"));

    const auto second = rig.exportAndWait (0, -1);
    EXPECT_EQ (second.kind, "fail");
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.part*").size(), 0);
    EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
}

TEST (ExportService, TheHashFollowsEveryChangeOfTheProjectButNotThePad)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0 });
    const auto name = [&] (int pad) { return rig.service->getExportFile (pad, "Mix", ".wav").getFileName(); };
    const auto hashOf = [&] { return name (0).fromLastOccurrenceOf ("_", false, false); };

    const auto original = hashOf();
    EXPECT_EQ (name (5).fromLastOccurrenceOf ("_", false, false), original);

    rig.addNotes (7, 3, { 9 }); // another pad
    const auto afterEdit = hashOf();
    EXPECT_NE (afterEdit, original);

    rig.project().setTrackMuted (3, true);
    const auto afterMute = hashOf();
    EXPECT_NE (afterMute, afterEdit);

    rig.processor->tempoBpm.store (121.0);
    const auto afterTempo = hashOf();
    EXPECT_NE (afterTempo, afterMute);

    grovik::setParameterPlainValue (*rig.processor->getParameters().volume[2], -6.0f);
    EXPECT_NE (hashOf(), afterTempo);
}

TEST (ExportService, AFileOfTheRightNameIsReusedOnlyWhenItsSignatureMatches)
{
    ExportRig rig;
    rig.addNotes (0, 2, { 0, 8 });
    rig.setLoop (0, 0, 0);
    const auto file = rig.service->getExportFile (0, "Mix", ".wav");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("not audio from this project"));

    const auto done = rig.exportAndWait (0, -1);
    ASSERT_EQ (done.kind, "finish");
    EXPECT_EQ (rig.listener.count ("start"), 1); // rendered, not served
    WavContent wav;
    ASSERT_TRUE (readWav (file, wav));
    EXPECT_EQ (wav.audio.getNumSamples(), 88200);
}

TEST (ExportService, AStemWithoutSendsHasNoSendReturnsAndAMutedTrackStillRenders)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0 });
    rig.addNotes (0, 2, { 8 });
    rig.setLoop (0, 0, 1);
    // The kick feeds the reverb of send bus 2 fully.
    grovik::setParameterPlainValue (*rig.processor->getParameters().macroC[0], 1.0f);
    rig.project().setTrackMuted (0, true);

    const auto wet = rig.exportAndWait (0, 0, true);
    ASSERT_EQ (wet.kind, "finish") << wet.text;
    const auto dry = rig.exportAndWait (0, 0, false);
    ASSERT_EQ (dry.kind, "finish") << dry.text;
    EXPECT_TRUE (juce::File (wet.text).getFileName().contains ("_Kick_"));
    EXPECT_TRUE (juce::File (dry.text).getFileName().contains ("_Kick-Dry_"));
    EXPECT_EQ (rig.listener.count ("start"), 0); // stems are not mixes

    WavContent wetWav, dryWav;
    ASSERT_TRUE (readWav (juce::File (wet.text), wetWav));
    ASSERT_TRUE (readWav (juce::File (dry.text), dryWav));
    ASSERT_EQ (wetWav.audio.getNumSamples(), 176400);
    ASSERT_EQ (dryWav.audio.getNumSamples(), 176400);
    EXPECT_EQ (dryWav.bits, 16u);
    // Both start with the kick; long after it, only the send's reverb is left, and only with sends.
    EXPECT_GT (dryWav.audio.getMagnitude (0, 0, 4410), 0.05f);
    const int lateStart = (int) (2.5 * 44100), lateLength = (int) (1.4 * 44100);
    EXPECT_GT (rmsOf (wetWav.audio, lateStart, lateLength), 1.0e-3);
    EXPECT_LT (rmsOf (dryWav.audio, lateStart, lateLength), 1.0e-4);
    // The stem holds the kick alone: the snare on step 8 (1 s) is not in it.
    EXPECT_LT (dryWav.audio.getMagnitude (44100, 4410), 0.01f);
}

// An export renders each track's sample as the live engine holds it: a file written over,
// replaced or deleted since it was loaded plays its new sound (live and exported alike) only once
// it is loaded again.
TEST (ExportService, AnExportPlaysEachSampleAsItWasLoadedWhateverBecameOfItsFile)
{
    ExportRig rig;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    struct Change
    {
        const char* what;
        const char* extension;
        double rate; // of the file loaded (48 kHz is converted when loaded)
        std::function<bool (const juce::File&)> change;
    };
    const std::vector<Change> changes {
        { "WAV written over in place, longer", ".wav", 44100.0, [&] (const juce::File& f) { return writeOverInPlace (f, stereoHitBytes (wav, 660.0, 0.3, 44100.0)); } },
        { "WAV written over in place, shorter", ".wav", 44100.0, [&] (const juce::File& f) { return writeOverInPlace (f, stereoHitBytes (wav, 660.0, 0.12, 44100.0)); } },
        { "FLAC written over in place, longer", ".flac", 44100.0, [&] (const juce::File& f) { return writeOverInPlace (f, stereoHitBytes (flac, 660.0, 0.3, 44100.0)); } },
        { "WAV replaced by a file renamed over it", ".wav", 44100.0, [&] (const juce::File& f)
          {
              const auto next = f.getSiblingFile ("next.tmp");
              const auto bytes = stereoHitBytes (wav, 660.0, 0.3, 44100.0);
              return next.replaceWithData (bytes.getData(), bytes.getSize()) && next.moveFileTo (f);
          } },
        { "WAV written over with a FLAC file's bytes", ".wav", 44100.0, [&] (const juce::File& f) { return writeOverInPlace (f, stereoHitBytes (flac, 660.0, 0.3, 44100.0)); } },
        { "WAV deleted", ".wav", 44100.0, [] (const juce::File& f) { return f.deleteFile(); } },
        { "48 kHz WAV written over in place", ".wav", 48000.0, [&] (const juce::File& f) { return writeOverInPlace (f, stereoHitBytes (wav, 660.0, 0.3, 48000.0)); } },
    };

    const auto folder = juce::File (privateRoot()).getChildFile ("changing-samples");
    std::vector<juce::File> files;
    rig.setLoop (0, 0, 0);
    for (int t = 0; t < (int) changes.size(); ++t)
    {
        const auto& c = changes[(size_t) t];
        const auto file = folder.getChildFile ("sample" + juce::String (t) + c.extension);
        const auto bytes = juce::String (c.extension) == ".flac" ? stereoHitBytes (flac, 220.0 + 40.0 * t, 0.2, c.rate)
                                                                 : stereoHitBytes (wav, 220.0 + 40.0 * t, 0.2, c.rate);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        files.push_back (file);
        rig.processor->setTrackCustomSample (t, file.getFullPathName());
        rig.addNotes (0, t, { 0, 4, 8, 12 });
    }
    ASSERT_TRUE (rig.processor->waitForSampleLoads (brindlex::test::defaultWaitMs));
    for (int t = 0; t < (int) changes.size(); ++t)
        ASSERT_GT (rig.processor->getLiveEngine().sampleFrames[(size_t) t][(size_t) rig.processor->getSampleStore().currentSlot[(size_t) t].load()].load(), 0)
            << changes[(size_t) t].what;

    // Each export is rendered (its file removed, so no earlier file answers it) and read back.
    const auto render = [&] (int track, WavContent& out)
    {
        const auto done = rig.exportAndWait (0, track, false);
        if (done.kind != "finish")
            return done.kind + ": " + done.text;
        const juce::File file (done.text);
        const bool read = readWav (file, out);
        file.deleteFile();
        return juce::String (read ? "" : "unreadable");
    };
    std::vector<WavContent> before (changes.size());
    WavContent mixBefore;
    for (int t = 0; t < (int) changes.size(); ++t)
        ASSERT_EQ (render (t, before[(size_t) t]), "") << changes[(size_t) t].what;
    ASSERT_EQ (render (-1, mixBefore), "");
    ASSERT_GT (mixBefore.audio.getMagnitude (0, 0, mixBefore.audio.getNumSamples()), 0.05f);

    for (int t = 0; t < (int) changes.size(); ++t)
        ASSERT_TRUE (changes[(size_t) t].change (files[(size_t) t])) << changes[(size_t) t].what;

    for (int t = 0; t < (int) changes.size(); ++t)
    {
        WavContent after;
        ASSERT_EQ (render (t, after), "") << changes[(size_t) t].what;
        EXPECT_TRUE (sameAudio (before[(size_t) t], after)) << changes[(size_t) t].what;
    }
    WavContent mixAfter;
    ASSERT_EQ (render (-1, mixAfter), "");
    EXPECT_TRUE (sameAudio (mixBefore, mixAfter));

    // Loaded again, the file written over sounds as it is now, and the file of the earlier
    // export is not taken for it.
    const auto kept = rig.exportAndWait (0, 0, false);
    ASSERT_EQ (kept.kind, "finish");
    rig.processor->setTrackCustomSample (0, files[0].getFullPathName());
    ASSERT_TRUE (rig.processor->waitForSampleLoads (brindlex::test::defaultWaitMs));
    const auto reloaded = rig.exportAndWait (0, 0, false);
    ASSERT_EQ (reloaded.kind, "finish") << reloaded.text;
    EXPECT_NE (reloaded.text, kept.text);
    WavContent afterLoad;
    ASSERT_TRUE (readWav (juce::File (reloaded.text), afterLoad));
    EXPECT_FALSE (sameAudio (before[0], afterLoad));
    // The new file's hit lasts 0.3 s where the first one's ended at 0.2 s.
    const int lateStart = (int) (0.22 * 44100), lateLength = (int) (0.05 * 44100);
    EXPECT_GT (rmsOf (afterLoad.audio, lateStart, lateLength), 20.0 * rmsOf (before[0].audio, lateStart, lateLength))
        << rmsOf (afterLoad.audio, lateStart, lateLength) << " " << rmsOf (before[0].audio, lateStart, lateLength);
}

// The offline engine works in periods of several frames; a hit whose start falls inside one must
// sound from its own frame on and play its sample from its first frame, the same as a hit that
// starts a period. The kick on step 9 (1.125 s at 120 bpm) starts 76 frames into a period of 128.
TEST (ExportService, AHitInsideAnEnginePeriodStartsOnItsOwnFrameWithTheSampleFromItsStart)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0 });
    rig.addNotes (1, 0, { 9 });
    rig.setLoop (0, 0, 0);
    rig.setLoop (1, 0, 0);
    ASSERT_EQ (rig.processor->getTempo(), 120.0);

    const auto onDownbeat = rig.exportAndWait (0, 0, false);
    ASSERT_EQ (onDownbeat.kind, "finish") << onDownbeat.text;
    const auto inside = rig.exportAndWait (1, 0, false);
    ASSERT_EQ (inside.kind, "finish") << inside.text;
    WavContent a, b;
    ASSERT_TRUE (readWav (juce::File (onDownbeat.text), a));
    ASSERT_TRUE (readWav (juce::File (inside.text), b));
    ASSERT_EQ (a.audio.getNumSamples(), 88200);
    ASSERT_EQ (b.audio.getNumSamples(), 88200);

    const auto firstSounding = [] (const juce::AudioBuffer<float>& audio)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (audio.getSample (0, i) != 0.0f || audio.getSample (1, i) != 0.0f)
                return i;
        return -1;
    };
    const int hitFrame = (int) (1.125 * 44100); // 49612: the engine starts a note on its start's whole frame
    const int lead = firstSounding (a.audio);
    ASSERT_GE (lead, 0);
    ASSERT_LT (lead, 8);
    EXPECT_EQ (firstSounding (b.audio), hitFrame + lead);

    // From there on the two hits are the same, frame for frame (to the last bit of 16).
    const int compared = 8192;
    float worst = 0.0f;
    int worstFrame = -1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < compared; ++i)
        {
            const float d = std::abs (a.audio.getSample (c, i) - b.audio.getSample (c, hitFrame + i));
            if (d > worst)
            {
                worst = d;
                worstFrame = i;
            }
        }
    EXPECT_LE (worst, 1.5f / 32768.0f) << "at frame " << worstFrame << " of the hit";
    EXPECT_GT (a.audio.getMagnitude (0, compared), 0.05f);
}

// A hit ends its track's previous one with a short fade (a choke). Inside an engine period the
// fade begins on the new hit's own frame: until then the ride's first hit sounds as if alone.
TEST (ExportService, AHitInsideAnEnginePeriodChokesThePreviousOneFromItsOwnFrame)
{
    constexpr int ride = 9;
    ExportRig rig;
    rig.addNotes (0, ride, { 0 });
    rig.addNotes (1, ride, { 0, 9 });
    rig.setLoop (0, 0, 0);
    rig.setLoop (1, 0, 0);

    const auto alone = rig.exportAndWait (0, ride, false);
    ASSERT_EQ (alone.kind, "finish") << alone.text;
    const auto choked = rig.exportAndWait (1, ride, false);
    ASSERT_EQ (choked.kind, "finish") << choked.text;
    WavContent a, b;
    ASSERT_TRUE (readWav (juce::File (alone.text), a));
    ASSERT_TRUE (readWav (juce::File (choked.text), b));

    const int hitFrame = (int) (1.125 * 44100);
    // The first hit still rings when the second comes.
    ASSERT_GT (a.audio.getMagnitude (hitFrame - 1000, 1000), 0.01f);
    float before = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = hitFrame - 4096; i < hitFrame; ++i)
            before = std::max (before, std::abs (a.audio.getSample (c, i) - b.audio.getSample (c, i)));
    EXPECT_EQ (before, 0.0f);
    EXPECT_GT (b.audio.getMagnitude (hitFrame, 2205), 0.01f);
}

TEST (ExportService, CancellingDuringAMixRenderReportsOnlyItsEndAndTheFileIsThenCached)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0, 16, 32, 48, 64, 80, 96, 112 });
    rig.setLoop (0, 0, 7);
    rig.service->requestAudioExport (0, -1, true);
    rig.service->requestAudioExport (0, 0, true); // waiting: dropped by the cancel
    ASSERT_TRUE (rig.service->isBusy());
    rig.service->cancelPendingExports();

    ASSERT_TRUE (runUntil ([&] { return ! rig.service->isBusy(); }));
    EXPECT_EQ (rig.listener.count ("start"), 1);
    EXPECT_EQ (rig.listener.count ("end"), 1);
    EXPECT_EQ (rig.listener.count ("finish") + rig.listener.count ("fail"), 0);

    const auto again = rig.exportAndWait (0, -1);
    ASSERT_EQ (again.kind, "finish");
    EXPECT_EQ (rig.listener.count ("start"), 1); // a cache hit
}

TEST (ExportService, DestroyingTheServiceDuringARenderStopsItAndTheNextServiceExports)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 0, 16, 32, 48, 64, 80, 96, 112 });
    rig.setLoop (0, 0, 7);
    rig.service->requestAudioExport (0, -1, true);
    ASSERT_TRUE (rig.service->isBusy());
    // The render is under way (or, on a fast machine, already over).
    waitUntil ([&] { return rig.processor->getOfflineEngine().running.load() || ! rig.service->isThreadRunning(); },
               "the render under way");
    rig.service->removeListener (&rig.listener);
    rig.service.reset();

    rig.service = std::make_unique<AudioExportService> (*rig.processor, rig.project());
    rig.service->addListener (&rig.listener);
    const auto done = rig.exportAndWait (0, -1);
    ASSERT_EQ (done.kind, "finish") << done.text;
    WavContent wav;
    ASSERT_TRUE (readWav (juce::File (done.text), wav));
    EXPECT_EQ (wav.audio.getNumSamples(), 32 * 44100 / 2);
}

TEST (ExportService, TwoInstancesExportingAtOnceEachGetTheirOwnCorrectFile)
{
    ExportRig a, b;
    a.addNotes (0, 0, { 0 });
    b.addNotes (0, 0, { 8 });
    a.setLoop (0, 0, 0);
    b.setLoop (0, 0, 0);
    ASSERT_NE (a.service->getRenderRoot(), b.service->getRenderRoot());

    a.service->requestAudioExport (0, -1, true);
    b.service->requestAudioExport (0, -1, true);
    ASSERT_TRUE (runUntil ([&] { return a.listener.count ("finish") + a.listener.count ("fail") > 0
                                        && b.listener.count ("finish") + b.listener.count ("fail") > 0; }));
    ASSERT_NE (a.listener.last ("finish"), nullptr);
    ASSERT_NE (b.listener.last ("finish"), nullptr);
    const juce::File fileA (a.listener.last ("finish")->text), fileB (b.listener.last ("finish")->text);
    EXPECT_NE (fileA, fileB);

    // Each file holds its own instance's kick: on the bar's first step, or half a bar later.
    WavContent wavA, wavB;
    ASSERT_TRUE (readWav (fileA, wavA));
    ASSERT_TRUE (readWav (fileB, wavB));
    EXPECT_GT (wavA.audio.getMagnitude (0, 2205), 0.05f);
    EXPECT_LT (wavA.audio.getMagnitude (44100, 2205), 0.01f);
    EXPECT_LT (wavB.audio.getMagnitude (0, 2205), 0.01f);
    EXPECT_GT (wavB.audio.getMagnitude (44100, 2205), 0.05f);
}

TEST (ExportService, MidiExportWritesTheLoopsNotesWithGeneralMidiDrumNotes)
{
    ExportRig rig;
    rig.addNotes (0, 0, { 16, 24 });
    rig.addNotes (0, 2, { 20 });
    rig.addNotes (0, 4, { 18 });
    rig.project().setSelectedBeatSlot (0);
    rig.project().setStepVelocity (2, 20, 90);
    rig.setLoop (0, 1, 1);

    const auto path = rig.service->exportMidi (0);
    ASSERT_TRUE (path.isNotEmpty());
    const juce::File file (path);
    EXPECT_TRUE (file.getFileName().startsWith ("Brindlex_Pad01_120bpm_"));
    EXPECT_TRUE (file.getFileName().endsWith (".mid"));

    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 1);

    std::vector<std::tuple<double, int, int>> onsets; // tick, note, velocity
    const auto& track = *midi.getTrack (0);
    for (const auto* holder : track)
        if (holder->message.isNoteOn())
            onsets.emplace_back (holder->message.getTimeStamp(), holder->message.getNoteNumber(), holder->message.getVelocity());
    std::sort (onsets.begin(), onsets.end());
    // Kick 36, snare 38, closed hat 42; steps from the loop's first bar.
    const std::vector<std::tuple<double, int, int>> expected {
        { 0.0, 36, 100 }, { 480.0, 42, 100 }, { 960.0, 38, 90 }, { 1920.0, 36, 100 },
    };
    ASSERT_EQ (onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (std::get<0> (onsets[i]), std::get<0> (expected[i]));
        EXPECT_EQ (std::get<1> (onsets[i]), std::get<1> (expected[i]));
        EXPECT_EQ (std::get<2> (onsets[i]), std::get<2> (expected[i]));
    }

    // Unchanged: the same path without writing again (a new file would be stamped now).
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    const auto written = file.getLastModificationTime();
    EXPECT_EQ (rig.service->exportMidi (0), path);
    EXPECT_EQ (file.getLastModificationTime(), written);
    EXPECT_TRUE (rig.service->exportMidi (16).isEmpty());
    EXPECT_TRUE (rig.service->exportMidi (3).isEmpty()); // an empty pad
}
} // namespace

namespace
{
TEST (ExportService, TwoServicesOfOneProcessorTakeTurnsOnItsOfflineEngine)
{
    ExportRig rig (48000.0); // the host's rate does not change the file's
    rig.addNotes (0, 0, { 0, 4 });
    rig.addNotes (0, 2, { 8 });
    rig.setLoop (0, 0, 0);
    AudioExportService second (*rig.processor, rig.project());
    RecordingExportListener secondListener;
    second.addListener (&secondListener);

    rig.service->requestAudioExport (0, -1, true);
    second.requestAudioExport (0, 2, false);
    ASSERT_TRUE (runUntil ([&] { return rig.listener.count ("finish") + rig.listener.count ("fail") > 0
                                        && secondListener.count ("finish") + secondListener.count ("fail") > 0; }));
    ASSERT_NE (rig.listener.last ("finish"), nullptr);
    ASSERT_NE (secondListener.last ("finish"), nullptr);

    WavContent mix, stem;
    ASSERT_TRUE (readWav (juce::File (rig.listener.last ("finish")->text), mix));
    ASSERT_TRUE (readWav (juce::File (secondListener.last ("finish")->text), stem));
    EXPECT_EQ (mix.audio.getNumSamples(), 88200);
    EXPECT_EQ (stem.audio.getNumSamples(), 88200);
    EXPECT_EQ (mix.sampleRate, 44100.0);
    EXPECT_EQ (stem.sampleRate, 44100.0);
    EXPECT_GT (mix.audio.getMagnitude (0, 2205), 0.05f);  // the kick
    EXPECT_LT (stem.audio.getMagnitude (0, 2205), 0.01f); // the snare stem has no kick
    EXPECT_GT (stem.audio.getMagnitude (44100, 2205), 0.05f);
    second.removeListener (&secondListener);
}
} // namespace

namespace
{
TEST (ExportService, ARestoredPadWithRenderedAudioGetsItsWorkFiles)
{
    ExportRig rig;
    juce::AudioBuffer<float> audio (2, 4410);
    audio.clear();
    audio.setSample (0, 10, 0.5f);
    const auto rendered = rig.service->getRenderRoot().getSiblingFile ("rendered-pad-3.wav");
    ASSERT_TRUE (AudioExportService::writeWavFile (rendered, audio, 44100.0));

    rig.project().setRenderedBeatFile (3, rendered.getFullPathName());
    rig.project().setRenderedBeatFile (5, rendered.getSiblingFile ("missing.wav").getFullPathName());
    rig.service->onDidRestoreProjectState();

    const auto folder = rig.service->getBeatRenderFolder (3);
    ASSERT_TRUE (runUntil ([&] { return folder.getChildFile ("current.wav").existsAsFile(); }));
    EXPECT_EQ (folder.getChildFile ("original.wav").getSize(), rendered.getSize());
    EXPECT_FALSE (rig.service->getBeatRenderFolder (5).exists());

    // The instance's work folder goes with its service.
    const auto root = rig.service->getRenderRoot();
    rig.service->removeListener (&rig.listener);
    rig.service.reset();
    EXPECT_FALSE (root.exists());
    rendered.deleteFile();
}
} // namespace

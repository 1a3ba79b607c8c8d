// Kits in the processor: the kit body it captures and applies, kit loads with locks, regions and
// undo, the kit record and its "modified" test, and the factory kits against the factory samples.

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/KitFiles.h"
#include "library/PresetService.h"
#include "MessageLoop.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct KitProcessor : ::testing::Test
{
    std::unique_ptr<GrovikAudioProcessor> p;

    void SetUp() override
    {
        ASSERT_TRUE (installFactorySamples());
        p = std::make_unique<GrovikAudioProcessor>();
        for (int t = 0; t < numTracks; ++t)
            ASSERT_GE (p->getFactoryOptionCount (t), 5) << t;
    }

    ProcessorParameters& params() { return p->getParameters(); }
    FactorySampleStore& store() { return p->getSampleStore(); }
    ProjectStateService& project() { return p->getProjectStateService(); }
    juce::UndoManager& undo() { return project().getUndoManager(); }

    int option (int track) { return store().sampleOption[(size_t) track]; }
    juce::String optionName (int track, int n)
    {
        return juce::File (store().factoryOptionPath (track, n)).getFileNameWithoutExtension();
    }
    int optionNamed (int track, const juce::String& name)
    {
        for (int n = 1; n <= store().factoryOptionCount[(size_t) track]; ++n)
            if (optionName (track, n) == name)
                return n;
        return -1;
    }

    juce::File writeTone (const juce::String& name)
    {
        juce::AudioBuffer<float> audio (2, 4410);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (i * 0.05)), audio.setSample (1, i, audio.getSample (0, i));
        const auto file = juce::File (privateRoot()).getChildFile ("custom").getChildFile (name);
        EXPECT_TRUE (writeWavFile (file, audio));
        return file;
    }
};

TEST_F (KitProcessor, AFifoOrAnOverlongSampleNeitherBlocksNorReplacesTheTracksSample)
{
    const auto folder = juce::File (privateRoot()).getChildFile ("hostile");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("fifo.wav");
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A host state or kit naming a FIFO: opening it would wait for a writer for ever, inside the
    // engine start the host's prepareToPlay runs.
    p->setTrackCustomSample (0, fifo.getFullPathName());
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    p->prepareToPlay (44100.0, 512);
    EXPECT_EQ (p->getLiveEngine().sampleFrames[0][(size_t) store().currentSlot[0].load()].load(), 0);

    // 31 seconds (8 kHz, 8 bits, one channel: a small file) is past the cap.
    juce::AudioBuffer<float> longAudio (1, 31 * 8000);
    for (int i = 0; i < longAudio.getNumSamples(); ++i)
        longAudio.setSample (0, i, 0.25f * (float) std::sin (i * 0.3));
    const auto overlong = folder.getChildFile ("overlong.wav");
    ASSERT_TRUE (writeWavFile (overlong, longAudio, 8000.0, 8));
    const auto before = store().getLoadedTablePath (1, store().currentSlot[1].load());
    ASSERT_TRUE (before.isNotEmpty());

    p->setTrackCustomSample (1, overlong.getFullPathName());
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    EXPECT_EQ (store().getLoadedTablePath (1, store().currentSlot[1].load()), before);
    pumpUntil ([&] { return project().getMessageLabel().isNotEmpty(); }, "the refusal's message");
    EXPECT_EQ (project().getMessageLabel(), "Error: incompatible audio file format.");
    p->releaseResources();
}

// A kit loaded again reads each file it names as it is then: one written over since it was
// loaded plays as it is now (as its waveform shows it), one that is as it was is not read again.
TEST_F (KitProcessor, AKitLoadedAgainReadsTheFilesWrittenOverSinceItsLoadAndOnlyThose)
{
    p->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (p->isEngineReady());
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto stereoTone = [] (double hz, double seconds)
    {
        const auto mono = decayingSine (hz, seconds);
        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        for (int c = 0; c < 2; ++c)
            stereo.copyFrom (c, 0, mono, 0, 0, mono.getNumSamples());
        return stereo;
    };
    const auto folder = juce::File (privateRoot()).getChildFile ("kit-files");
    ASSERT_TRUE (folder.createDirectory());
    struct KitFile
    {
        juce::AudioFormat* format;
        juce::File file;
        bool writtenOver;
    };
    // A factory sample (named by the kit) among them, written over and put back afterwards.
    const int factoryTrack = 3;
    const juce::File factoryFile (store().factoryOptionPath (factoryTrack, 2));
    juce::MemoryBlock factoryBytes;
    ASSERT_TRUE (factoryFile.loadFileAsData (factoryBytes));
    const std::array<KitFile, 4> files { {
        { &wav, folder.getChildFile ("kick.wav"), true },
        { &aiff, folder.getChildFile ("snare.aiff"), false },
        { &flac, folder.getChildFile ("hat.flac"), true },
        { &wav, factoryFile, true },
    } };
    juce::XmlElement kitXml ("BrindlexKit");
    for (int t = 0; t < (int) files.size(); ++t)
    {
        auto* track = kitXml.createNewChildElement ("Track");
        track->setAttribute ("index", t);
        if (t == factoryTrack)
        {
            track->setAttribute ("sample", factoryFile.getFileNameWithoutExtension());
            continue;
        }
        const auto bytes = audioFileBytes (*files[(size_t) t].format, stereoTone (200.0 + 50.0 * t, 0.2), 44100.0, 16);
        ASSERT_TRUE (files[(size_t) t].file.replaceWithData (bytes.getData(), bytes.getSize()));
        track->setAttribute ("path", files[(size_t) t].file.getFullPathName());
    }

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto loadAndPlay = [&]
    {
        p->loadKit (kitXml, "Kit", false);
        ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
        drainMessages();
        for (int block = 0; block < 125; ++block)
        {
            midi.clear();
            p->processBlock (buffer, midi);
        }
    };
    const auto loadOf = [&] (int t) { return store().getLoadedTable (t, store().currentSlot[(size_t) t].load()).load; };
    // The live table holds the file's left channel at full scale (then its right).
    const auto playsFile = [&] (int t, const juce::File& file)
    {
        int frames = 0;
        const double* values = p->getLiveEngine().sampleValues (t, store().currentSlot[(size_t) t].load(), frames);
        std::unique_ptr<juce::AudioFormatReader> reader (p->getFormatManager().createReaderFor (file));
        if (values == nullptr || reader == nullptr || frames != (int) reader->lengthInSamples)
            return false;
        juce::AudioBuffer<float> audio (2, frames);
        reader->read (&audio, 0, frames, 0, true, true);
        const double gain = 1.0 / std::max (audio.getMagnitude (0, 0, frames), audio.getMagnitude (1, 0, frames));
        for (int i = 0; i < frames; ++i)
            if (std::abs (values[i] - gain * audio.getSample (0, i)) > 1.0e-6)
                return false;
        return true;
    };

    loadAndPlay();
    std::array<std::uint64_t, 4> firstLoads {};
    for (int t = 0; t < (int) files.size(); ++t)
    {
        ASSERT_TRUE (playsFile (t, files[(size_t) t].file)) << t;
        firstLoads[(size_t) t] = loadOf (t);
    }

    // Written over in place: the WAV longer, the FLAC and the factory WAV at the same length.
    for (int t = 0; t < (int) files.size(); ++t)
    {
        const auto& f = files[(size_t) t];
        if (f.writtenOver)
        {
            ASSERT_TRUE (writeOverInPlace (f.file, audioFileBytes (*f.format, stereoTone (700.0 + 30.0 * t, t == 0 ? 0.3 : 0.2), 44100.0, 16)));
        }
    }
    loadAndPlay();
    for (int t = 0; t < (int) files.size(); ++t)
    {
        EXPECT_TRUE (playsFile (t, files[(size_t) t].file)) << t;
        EXPECT_EQ (loadOf (t) != firstLoads[(size_t) t], files[(size_t) t].writtenOver) << t;
    }
    EXPECT_TRUE (writeOverInPlace (factoryFile, factoryBytes));
    p->releaseResources();
}

TEST_F (KitProcessor, CapturesEveryTracksSampleSettingsAndRegionAndTheSendBuses)
{
    p->selectTrackSampleOption (0, 2);
    const auto custom = writeTone ("Custom Kick.wav");
    p->setTrackCustomSample (1, custom.getFullPathName());
    store().sampleOption[2] = 99; // beyond the factory list
    setParameterPlainValue (*params().volume[3], -7.5f);
    project().setSampleRegion (3, { 0.25f, 0.75f, true, false }, true);

    const auto xml = p->writeKitXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrindlexKit");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    ASSERT_EQ (xml->getNumChildElements(), 13);

    auto track = [&] (int t) { return xml->getChildElement (t); };
    for (int t = 0; t < numTracks; ++t)
    {
        EXPECT_EQ (track (t)->getTagName(), "Track");
        EXPECT_EQ (track (t)->getIntAttribute ("index", -1), t);
        EXPECT_EQ (track (t)->getNumAttributes(), 1 + (t == 2 ? 0 : 1) + 29 + (t == 3 ? 1 : 0)) << t;
    }
    EXPECT_EQ (track (0)->getStringAttribute ("sample"), optionName (0, 2));
    EXPECT_EQ (track (0)->getStringAttribute ("sample"), "KICK_02_Boom");
    EXPECT_EQ (track (1)->getStringAttribute ("path"), custom.getFullPathName());
    EXPECT_FALSE (track (1)->hasAttribute ("sample"));
    EXPECT_FALSE (track (2)->hasAttribute ("sample") || track (2)->hasAttribute ("path"));
    EXPECT_EQ (track (3)->getStringAttribute ("region"), "0.250000 0.750000 1 0");
    EXPECT_EQ (track (3)->getDoubleAttribute ("volume"), -7.5);

    const auto* buses = xml->getChildElement (12);
    EXPECT_EQ (buses->getTagName(), "SendBuses");
    EXPECT_EQ (buses->getNumAttributes(), 30);
}

TEST_F (KitProcessor, ATrackTakesItsSampleFromSampleOrAnAbsolutePath)
{
    const auto tone = writeTone ("Tone.wav");
    const auto quoted = writeTone ("Say \"hi\".wav");
    const auto tight = optionNamed (0, "KICK_03_Tight");
    ASSERT_GT (tight, 1);

    const struct
    {
        const char* name;
        juce::String sample, path;
        int option;
        juce::String customPath;
    } cases[] = {
        { "exact sample", "KICK_03_Tight", {}, tight, {} },
        { "sample in another case", "kick_03_tight", {}, 1, {} },
        { "unknown sample", "KICK_99_Nothing", {}, 1, {} },
        { "sample wins over path", "KICK_03_Tight", tone.getFullPathName(), tight, {} },
        { "absolute path", {}, tone.getFullPathName(), 0, tone.getFullPathName() },
        { "relative path", {}, "Samples/Tone.wav", 0, {} },
        { "neither", {}, {}, 1, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        p->selectTrackSampleOption (0, 1);
        juce::XmlElement kitXml ("BrindlexKit");
        auto* track = kitXml.createNewChildElement ("track");
        track->setAttribute ("index", 0);
        if (c.sample.isNotEmpty())
            track->setAttribute ("sample", c.sample);
        if (c.path.isNotEmpty() || juce::String (c.name) == "relative path")
            track->setAttribute ("path", c.path);
        p->readKitXml (kitXml, false, false);
        EXPECT_EQ (option (0), c.option);
        if (c.option == 0)
        {
            EXPECT_EQ (store().customPath[0], c.customPath);
        }
    }

    // The loaded table of a custom path never names a path a score line cannot carry.
    juce::XmlElement kitXml ("BrindlexKit");
    auto* track = kitXml.createNewChildElement ("Track");
    track->setAttribute ("index", 5);
    track->setAttribute ("path", quoted.getFullPathName());
    p->readKitXml (kitXml, false, false);
    EXPECT_EQ (store().customPath[5], quoted.getFullPathName());
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    const auto loaded = store().getLoadedTablePath (5, store().currentSlot[5].load());
    EXPECT_TRUE (loaded.isNotEmpty());
    EXPECT_FALSE (loaded.containsChar ('"'));
}

TEST_F (KitProcessor, LoadingKeepsLockedTracksAndUndoRedoMovesEverything)
{
    // A project with its own sound before the load.
    p->selectTrackSampleOption (0, 4);
    p->selectTrackSampleOption (10, 2);
    setParameterPlainValue (*params().volume[0], -6.0f);
    setParameterPlainValue (*params().volume[2], -9.0f);
    project().setSampleRegion (10, { 0.1f, 0.5f, false, true }, true);
    project().setSampleRegion (2, { 0.2f, 0.9f, false, false }, true);
    const KitInfo earlier { "Mine", true, "<BrindlexKit/>" };
    p->setKitInfo (earlier);
    auto& folder = p->getKitFolderService();
    folder.setLocked (0, true);
    folder.setLocked (10, true);

    const auto beforeXml = p->writeKitXml();
    auto gremlin = factoryKit ("Gremlin");
    ASSERT_NE (gremlin, nullptr);
    p->loadKit (*gremlin, "Gremlin", false);

    auto expectBefore = [&]
    {
        EXPECT_EQ (option (2), 1);
        EXPECT_EQ (params().volume[2]->get(), -9.0f);
        EXPECT_EQ (project().getSampleRegion (2).toString(), "0.200000 0.900000 0 0");
        EXPECT_EQ (params().sendEffect[2]->getIndex(), 2);
        EXPECT_EQ (p->getKitInfo(), earlier);
        EXPECT_EQ (kitContentText (*p->writeKitXml()), kitContentText (*beforeXml));
    };
    auto expectLoaded = [&]
    {
        EXPECT_EQ (optionName (2, option (2)), "SNARE_05_Lofi");
        EXPECT_EQ (params().volume[2]->get(), -2.0f);
        EXPECT_TRUE (project().getSampleRegion (2).isDefault());
        EXPECT_EQ (params().sendEffect[2]->getIndex(), 4); // the buses follow the kit whatever the locks
        EXPECT_EQ (p->getKitInfo().name, "Gremlin");
        EXPECT_FALSE (p->getKitInfo().isUser);
        EXPECT_FALSE (p->isKitModified());
    };
    auto expectLockedTracksKept = [&]
    {
        EXPECT_EQ (option (0), 4);
        EXPECT_EQ (params().volume[0]->get(), -6.0f);
        EXPECT_EQ (option (10), 2);
        EXPECT_EQ (project().getSampleRegion (10).toString(), "0.100000 0.500000 0 1");
    };

    expectLoaded();
    expectLockedTracksKept();
    EXPECT_EQ (undo().getUndoDescription(), "Load kit Gremlin");

    ASSERT_TRUE (undo().undo());
    expectBefore();
    expectLockedTracksKept();

    ASSERT_TRUE (undo().redo());
    expectLoaded();
    expectLockedTracksKept();

    // Unlocked, the kit's own region reaches the crash; without regions it stays as it is.
    folder.setLocked (10, false);
    project().setSampleRegion (10, { 0.3f, 0.6f, false, false }, true);
    p->readKitXml (*gremlin, true, false);
    EXPECT_EQ (project().getSampleRegion (10).toString(), "0.300000 0.600000 0 0");
    p->readKitXml (*gremlin, true, true);
    EXPECT_EQ (project().getSampleRegion (10).toString(), "0.000000 0.750000 1 0");
}

TEST_F (KitProcessor, TheKitRecordTellsWhetherTheKitChangedSince)
{
    EXPECT_FALSE (p->isKitModified()); // no kit recorded

    auto tight = factoryKit ("TightCircuit");
    ASSERT_NE (tight, nullptr);
    p->loadKit (*tight, "TightCircuit", false);
    EXPECT_FALSE (p->isKitModified());

    // A re-roll-like change is one undo step; undoing it makes the kit unmodified again.
    const int other = option (0) == 1 ? 2 : 1;
    p->performKitChange ("Re-roll KICK", [&] { p->selectTrackSampleOption (0, other); });
    EXPECT_EQ (undo().getUndoDescription(), "Re-roll KICK");
    EXPECT_TRUE (p->isKitModified());
    EXPECT_EQ (p->getKitInfo().name, "TightCircuit");
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE (p->isKitModified());

    // A change that changes nothing records nothing.
    p->performKitChange ("Re-roll RIM", [] {});
    EXPECT_EQ (undo().getUndoDescription(), "Load kit TightCircuit");

    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "sound setting", [&] { setParameterPlainValue (*params().decay[4], 0.2f); } },
        { "region", [&] { project().setSampleRegion (6, { 0.5f, 1.0f, false, false }, true); } },
        { "send bus", [&] { setChoiceIndex (*params().sendEffect[0], 7); } },
        { "sample", [&] { p->selectTrackSampleOption (11, 5); } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        p->loadKit (*tight, "TightCircuit", false);
        EXPECT_FALSE (p->isKitModified());
        c.change();
        EXPECT_TRUE (p->isKitModified());
        p->markKitSaved ("My Circuit");
        EXPECT_FALSE (p->isKitModified());
        EXPECT_EQ (p->getKitInfo().name, "My Circuit");
        EXPECT_TRUE (p->getKitInfo().isUser);
    }
}

// Undo puts back the values the kit replaced bit for bit, defaults included (a frequency such as
// 100 Hz that no host value of a logarithmic range reaches exactly came back a step of float
// precision off), so a saved kit does not read as modified after undoing a load over it.
TEST_F (KitProcessor, UndoingAKitLoadRestoresEveryValueExactly)
{
    for (const auto& entry : kit::listKits())
    {
        if (! entry.isFactory)
            continue;
        SCOPED_TRACE (entry.name);
        const auto xml = kit::loadKitXml (entry);
        ASSERT_NE (xml, nullptr);

        // A fresh project's sound (every setting at its default), saved as a user kit.
        p = std::make_unique<GrovikAudioProcessor>();
        p->markKitSaved ("Mine");
        const auto saved = kitContentText (*p->writeKitXml());

        p->loadKit (*xml, entry.name, false);
        const auto loaded = kitContentText (*p->writeKitXml());
        ASSERT_NE (loaded, saved);

        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (kitContentText (*p->writeKitXml()), saved);
        EXPECT_FALSE (p->isKitModified());
        EXPECT_EQ (params().eqBands[0].freq[0]->get(), 100.0f);
        EXPECT_EQ (params().bellFreq[3]->get(), 1000.0f);

        ASSERT_TRUE (undo().redo());
        EXPECT_EQ (kitContentText (*p->writeKitXml()), loaded);
        EXPECT_FALSE (p->isKitModified());

        // And from one kit to another and back.
        p->markKitSaved ("Mine too");
        p->loadKit (*factoryKit (entry.name == "LowMass" ? "TightCircuit" : "LowMass"), "Other", false);
        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (kitContentText (*p->writeKitXml()), loaded);
        EXPECT_FALSE (p->isKitModified());
    }
}

// The host's state call can read the record on its own thread while the message thread replaces
// it: the reader sees one whole record, never one kit's name with another kit's content.
TEST_F (KitProcessor, TheKitRecordIsReadWholeFromAnotherThread)
{
    const KitInfo records[] = {
        { "Short", false, "<BrindlexKit version=\"1\"/>" },
        { juce::String::repeatedString ("Long name ", 40), true,
          "<BrindlexKit version=\"1\">" + juce::String::repeatedString ("<Track index=\"0\" sample=\"KICK_01\"/>", 200)
              + "</BrindlexKit>" },
    };
    p->setKitInfo (records[0]);

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    std::thread reader ([&]
    {
        while (! stop.load())
        {
            const auto info = p->getKitInfo();
            if (! (info == records[0] || info == records[1]))
                torn.fetch_add (1);
            reads.fetch_add (1);
        }
    });
    for (int i = 0; i < 20000 || reads.load() < 1000; ++i)
        p->setKitInfo (records[i % 2]);
    stop.store (true);
    reader.join();

    EXPECT_EQ (torn.load(), 0);
}

TEST_F (KitProcessor, AKitWithoutBodyOnlyResetsTheSendBuses)
{
    setChoiceIndex (*params().sendEffect[0], 9);
    setParameterPlainValue (*params().sendVolume[1], -12.0f);
    setParameterPlainValue (*params().volume[0], -3.0f);
    p->selectTrackSampleOption (0, 3);

    p->readKitXml (juce::XmlElement ("BrindlexKit"), true, true);
    EXPECT_EQ (params().sendEffect[0]->getIndex(), 0);
    EXPECT_EQ (params().sendVolume[1]->get(), 0.0f);
    EXPECT_EQ (params().volume[0]->get(), -3.0f);
    EXPECT_EQ (option (0), 3);
}

TEST_F (KitProcessor, EachFactoryKitNamesAFactorySampleOnEveryTrackAndTheKitsDiffer)
{
    juce::StringArray contents, kicks;
    for (const auto& entry : kit::listKits())
    {
        if (! entry.isFactory)
            continue;
        SCOPED_TRACE (entry.name);
        const auto xml = kit::loadKitXml (entry);
        ASSERT_NE (xml, nullptr);

        int tracks = 0;
        for (const auto* track : xml->getChildWithTagNameIterator ("Track"))
        {
            ++tracks;
            const int t = track->getIntAttribute ("index", -1);
            ASSERT_TRUE (isValidTrack (t));
            EXPECT_FALSE (track->hasAttribute ("path"));
            EXPECT_GT (optionNamed (t, track->getStringAttribute ("sample")), 0) << track->getStringAttribute ("sample");
        }
        EXPECT_EQ (tracks, numTracks);
        EXPECT_NE (xml->getChildByName ("SendBuses"), nullptr);

        p->loadKit (*xml, entry.name, false);
        for (const auto* track : xml->getChildWithTagNameIterator ("Track"))
        {
            const int t = track->getIntAttribute ("index");
            EXPECT_EQ (optionName (t, option (t)), track->getStringAttribute ("sample"));
        }
        EXPECT_FALSE (p->isKitModified());
        contents.add (p->getKitInfo().savedContent);
        kicks.add (optionName (0, option (0)));
    }
    ASSERT_EQ (contents.size(), 3);
    contents.removeDuplicates (false);
    kicks.removeDuplicates (false);
    EXPECT_EQ (contents.size(), 3);
    EXPECT_EQ (kicks.size(), 3);
}

// A preset chosen in the editor changes the kit the way a kit load does: its samples are read on
// the sample loader's thread, so the editor never waits for the files. A host restores its
// project before it plays, so a host state's samples are in place when the call returns, and a
// preset's reads still on their way never land over them.
TEST_F (KitProcessor, APresetsSamplesLoadAlongsideAndAHostStatesBeforeTheCallReturns)
{
    p->prepareToPlay (48000.0, 128);
    ASSERT_TRUE (p->isEngineReady());
    auto& presets = project().getPresetService();
    const auto names = presets.getFactoryPresetNames();
    ASSERT_GE (names.size(), 3);
    const auto chosenPaths = [this]
    {
        std::array<juce::String, numTracks> paths;
        for (int t = 0; t < numTracks; ++t)
            paths[(size_t) t] = option (t) == 0 ? store().customPath[(size_t) t] : store().factoryOptionPath (t, option (t));
        return paths;
    };
    const auto loadedPaths = [this]
    {
        std::array<juce::String, numTracks> paths;
        for (int t = 0; t < numTracks; ++t)
            paths[(size_t) t] = store().getLoadedTablePath (t, store().currentSlot[(size_t) t].load());
        return paths;
    };
    // A third of a second: the engine's clock passes the time for which the tables the last load
    // replaced stay reserved, so the next load finds free ones.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto play = [&]
    {
        for (int block = 0; block < 125; ++block)
        {
            midi.clear();
            p->processBlock (buffer, midi);
        }
    };

    presets.loadPreset (1, names[1]);
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    const auto first = chosenPaths();
    EXPECT_EQ (loadedPaths(), first) << "every track plays the preset's choice once the loads are done";
    juce::MemoryBlock state;
    p->getStateInformation (state);
    play();

    presets.loadPreset (2, names[2]);
    ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
    ASSERT_NE (chosenPaths(), first) << "the two presets choose different samples";
    EXPECT_EQ (loadedPaths(), chosenPaths());
    play();

    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (chosenPaths(), first);
    EXPECT_EQ (loadedPaths(), first) << "no wait: the host state's samples are loaded before the call returns";
    play();

    // The host restores while a preset's samples are still being read. Both kits cannot have
    // tables at once, so some of the host's samples wait for the preset's tables to come free;
    // what plays in the end is the host's kit, and a preset read still on its way never lands
    // over it.
    for (int round = 0; round < 3; ++round)
    {
        presets.loadPreset (2, names[2]);
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (chosenPaths(), first) << round;
        pumpUntil ([&]
                   {
                       midi.clear();
                       p->processBlock (buffer, midi);
                       return p->waitForSampleLoads (0) && loadedPaths() == first;
                   },
                   "the host state's kit in every track, round " + std::to_string (round));
        play();
        p->retryPendingSampleLoads();
        ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
        EXPECT_EQ (loadedPaths(), first) << round;
    }
    p->releaseResources();
}

// What the heap holds in use, in its arenas and in the blocks it mapped on its own.
double heapInUseMegabytes()
{
    const auto info = ::mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A kit load puts its samples into tables the running engine already has: loading kit after
// kit (a musician browsing while the host plays) leaves the heap where the first load left it.
TEST_F (KitProcessor, KitLoadsKeepNoMemoryOnceTheFirstHasLoaded)
{
    std::vector<std::unique_ptr<juce::XmlElement>> kits;
    for (const auto& entry : kit::listKits())
        if (entry.isFactory)
            kits.push_back (kit::loadKitXml (entry));
    ASSERT_EQ (kits.size(), 3u);
    p->prepareToPlay (48000.0, 128);
    ASSERT_TRUE (p->isEngineReady());
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    const auto load = [&] (int n)
    {
        p->loadKit (*kits[(size_t) n % kits.size()], "Kit", false);
        ASSERT_TRUE (p->waitForSampleLoads (brindlex::test::defaultWaitMs));
        drainMessages();
        // Each load is an undo step that keeps both kits' settings: not what is measured here.
        undo().clearUndoHistory();
        // A third of a second: the engine's clock passes the quarter second for which the tables
        // the last kit replaced stay reserved.
        for (int block = 0; block < 125; ++block)
        {
            midi.clear();
            p->processBlock (buffer, midi);
        }
    };
    load (0);
    const double afterOne = heapInUseMegabytes();
    for (int n = 1; n <= 100; ++n)
        load (n);
    const double afterHundred = heapInUseMegabytes();
    // The last kit's samples are the ones loaded.
    for (int t = 0; t < numTracks; ++t)
        EXPECT_EQ (store().getLoadedTablePath (t, store().currentSlot[(size_t) t].load()), store().factoryOptionPath (t, option (t))) << t;
    EXPECT_LT (afterHundred - afterOne, 10.0) << afterOne << " MB in use after one kit load, " << afterHundred << " after 101";
    p->releaseResources();
}
} // namespace

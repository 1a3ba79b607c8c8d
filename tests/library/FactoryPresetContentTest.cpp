// The thirteen factory presets as a musician meets them: each loads through the preset service
// into the real processor under its table name, holds beats of its genre on the pads it fills
// with a factory kit, saves again without drift, and sounds through the engine and in a VST3
// host. The authoring tool that wrote them writes the same bytes again.

#include "../engine/Vst3HostSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/TrackSoundSettings.h"
#include "generation/PatternRules.h"
#include "library/KitFiles.h"
#include "library/PresetService.h"
#include "model/EmbeddedResources.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

const char* const tableNames[] = {
    "Default",        "Hip-Hop Beats",  "Techno Beats",       "Drum'n'Bass Beats",  "Hip-Hop Song 1",
    "Hip-Hop Song 2", "Hip-Hop Song 3", "Techno Song 1",      "Techno Song 2",      "Techno Song 3",
    "Drum'n'Bass Song 1", "Drum'n'Bass Song 2", "Drum'n'Bass Song 3",
};

const char* const sectionNames[] = { "Intro", "Verse A", "Verse B", "Chorus A", "Chorus B",
                                     "Chorus C", "Break", "Fill", "Outro" };
constexpr int numSections = 9;

juce::String genreOf (const juce::String& presetName)
{
    for (const char* genre : { "Hip-Hop", "Techno", "Drum'n'Bass" })
        if (presetName.startsWith (genre))
            return genre;
    return {};
}

juce::String factoryText (int index)
{
    const auto& row = grovik::getFactoryPresetTable()[(size_t) index];
    return grovik::loadSealedResourceAsString (row.sealedData, row.size);
}

// A processor with the factory preset loaded the way the editor's preset buttons load it.
std::unique_ptr<GrovikAudioProcessor> loadFactory (int index)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    p->getProjectStateService().getPresetService().loadPreset (index, tableNames[index]);
    return p;
}

grovik::BeatNotes notesOf (GrovikAudioProcessor& p, int pad)
{
    return p.getProjectStateService().getBeatSlot (pad)->events;
}

int countNotes (const grovik::BeatNotes& beat)
{
    int n = 0;
    for (const auto& track : beat)
        n += (int) track.size();
    return n;
}

std::set<int> tracksPlaying (const grovik::BeatNotes& beat)
{
    std::set<int> tracks;
    for (int t = 0; t < 12; ++t)
        if (! beat[(size_t) t].empty())
            tracks.insert (t);
    return tracks;
}

bool hasAnyLock (const grovik::locks::Lane& lane)
{
    return std::any_of (lane.begin(), lane.end(), [] (std::uint8_t b) { return b != 0; });
}

bool hasAnyFx (const grovik::FxLanes& lanes)
{
    for (int row = 0; row < grovik::numFxRows; ++row)
        for (int s = 0; s < 128; ++s)
            if (lanes.get (row, s) != 0)
                return true;
    return false;
}

// The factory preset loaded with its name's genre in the prompt, so a Generate continues in it.
std::unique_ptr<GrovikAudioProcessor> loadFactoryInItsGenre (int index)
{
    auto p = loadFactory (index);
    auto& project = p->getProjectStateService();
    EXPECT_EQ (project.getPromptGenre (project.getSelectedPromptId()), genreOf (tableNames[index]));
    return p;
}

size_t countDistinct (const std::vector<grovik::BeatNotes>& beats)
{
    std::vector<grovik::BeatNotes> distinct;
    for (const auto& beat : beats)
        if (std::find (distinct.begin(), distinct.end(), beat) == distinct.end())
            distinct.push_back (beat);
    return distinct.size();
}

int countNotesInLoop (const grovik::BeatNotes& beat, std::pair<int, int> loopBars)
{
    int n = 0;
    for (const auto& track : beat)
        for (const auto& e : track)
            n += e.step / 16 >= loopBars.first && e.step / 16 <= loopBars.second ? 1 : 0;
    return n;
}

// The marks every whole beat of the genre carries.
void expectGenreMarks (const juce::String& genre, const grovik::BeatNotes& beat, const std::string& context)
{
    using namespace grovik::trackNumbers;
    if (genre == "Hip-Hop")
    {
        EXPECT_TRUE (beat[ride].empty()) << context << ": no ride in a whole Hip-Hop beat";
        EXPECT_LE (grovik::maxQuarterHitsPerBar (beat[kick]), 1) << context;
    }
    if (genre == "Techno")
        for (int s = 0; s < 128; s += 4)
        {
            EXPECT_TRUE (std::any_of (beat[kick].begin(), beat[kick].end(), [s] (const auto& e) { return e.step == s; }))
                << context << ": four to the floor misses step " << s;
        }
    if (genre == "Drum'n'Bass")
    {
        EXPECT_TRUE (beat[clap].empty()) << context << ": no clap in a whole Drum'n'Bass beat";
    }
}

TEST (FactoryPresets, LoadInTableOrderWithAFactoryKitAndSaveAgainWithoutDrift)
{
    ASSERT_TRUE (installFactorySamples());
    ASSERT_EQ (grovik::getFactoryPresetTable().size(), std::size (tableNames));

    std::set<juce::String> factoryKits;
    for (const auto& entry : grovik::kit::listKits())
        if (entry.isFactory)
            factoryKits.insert (entry.name);
    ASSERT_EQ (factoryKits.size(), 3u);

    for (int i = 0; i < (int) std::size (tableNames); ++i)
    {
        SCOPED_TRACE (tableNames[i]);
        EXPECT_EQ (juce::String (grovik::getFactoryPresetTable()[(size_t) i].name), tableNames[i]);

        const auto text = factoryText (i);
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("ProjectVersion"), "2");
        EXPECT_FALSE (xml->hasAttribute ("projectUUID")) << "each instance makes its own identity";
        ASSERT_NE (xml->getChildByName ("KitFolder"), nullptr);
        EXPECT_EQ (xml->getChildByName ("KitFolder")->getStringAttribute ("path"), "");

        auto p = loadFactory (i);
        auto& project = p->getProjectStateService();
        auto& presets = project.getPresetService();
        EXPECT_EQ (presets.presetNameValue.toString(), tableNames[i]);
        EXPECT_FALSE (project.getUndoManager().canUndo());

        // Every track plays a factory sample; every preset but the fresh one names a factory kit
        // that it holds unchanged.
        for (int t = 0; t < 12; ++t)
            EXPECT_GE (p->getSampleStore().sampleOption[(size_t) t], 1) << "track " << t;
        const auto kit = p->getKitInfo();
        if (i == 0)
            EXPECT_EQ (kit.name, "");
        else
        {
            EXPECT_EQ (factoryKits.count (kit.name), 1u) << kit.name;
            EXPECT_FALSE (kit.isUser);
            EXPECT_FALSE (p->isKitModified());
        }

        // Saved again untouched, the preset is the same file.
        ASSERT_TRUE (presets.savePreset (tableNames[i]));
        const auto again = presets.presetFolder.getChildFile (juce::String (tableNames[i]) + ".rvlpreset");
        EXPECT_EQ (again.loadFileAsString(), text);
        again.deleteFile();
    }
}

TEST (FactoryPresets, DefaultIsWhatANewInstanceStartsWith)
{
    ASSERT_TRUE (installFactorySamples());
    auto fresh = std::make_unique<GrovikAudioProcessor>();
    // Loaded over an edited project, "Default" brings back a new instance's project and sound.
    auto loaded = loadFactory (1);
    loaded->getProjectStateService().getPresetService().loadPreset (0, "Default");

    auto& project = loaded->getProjectStateService();
    auto& freshProject = fresh->getProjectStateService();
    EXPECT_EQ (project.getPromptGenre (0), freshProject.getPromptGenre (0));
    EXPECT_EQ (project.getPromptDensityLevel (0), freshProject.getPromptDensityLevel (0));
    for (int pad = 0; pad < 16; ++pad)
    {
        EXPECT_EQ (countNotes (notesOf (*loaded, pad)), 0) << "pad " << pad + 1;
        EXPECT_EQ (project.getPadName (pad), "");
        EXPECT_EQ (project.getLoopBars (pad), freshProject.getLoopBars (pad));
    }
    for (int t = 0; t < 12; ++t)
    {
        EXPECT_EQ (loaded->getSampleStore().sampleOption[(size_t) t], fresh->getSampleStore().sampleOption[(size_t) t]);
        EXPECT_EQ (project.isTrackSwingOn (t), freshProject.isTrackSwingOn (t));
    }
    EXPECT_EQ (loaded->getKitInfo().name, "");
    for (int i = 0; i < grovik::ProcessorParameters::numParameters; ++i)
    {
        auto* a = loaded->getParameters().parameterAt (i);
        EXPECT_EQ (a->getValue(), fresh->getParameters().parameterAt (i)->getValue()) << a->getName (40);
    }
}

TEST (FactoryPresets, BeatsPresetsHoldSixteenDistinctBeatsOfTheirGenreRisingInDensity)
{
    ASSERT_TRUE (installFactorySamples());
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE (tableNames[i]);
        const auto genre = genreOf (tableNames[i]);
        auto p = loadFactoryInItsGenre (i);
        auto& project = p->getProjectStateService();

        std::vector<grovik::BeatNotes> beats;
        int previous = 0;
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto context = "pad " + std::to_string (pad + 1);
            const auto beat = notesOf (*p, pad);
            beats.push_back (beat);
            EXPECT_GE (tracksPlaying (beat).size(), 4u) << context;
            EXPECT_GE (countNotes (beat), previous) << context;
            previous = countNotes (beat);
            expectGenreMarks (genre, beat, context);
            EXPECT_EQ (project.getLoopBars (pad), std::make_pair (0, 7)) << context;
            // A bank of beats: notes only, no locks or FX lanes.
            EXPECT_FALSE (hasAnyLock (project.getStepLocks (pad))) << context;
            EXPECT_FALSE (hasAnyFx (project.getFxLanes (pad))) << context;
        }
        EXPECT_EQ (countDistinct (beats), 16u);
        EXPECT_GT (countNotes (notesOf (*p, 15)), 2 * countNotes (notesOf (*p, 0))) << "the bank grows busy";
    }
}

TEST (FactoryPresets, SongPresetsHoldTheirSectionsWithLocksAndFxLanes)
{
    ASSERT_TRUE (installFactorySamples());
    // Tracks a section may use; the others stay silent in it.
    using namespace grovik::trackNumbers;
    const std::map<juce::String, std::set<int>> sparseSections {
        { "Intro", { kick, hat, openHat, cabasa, crash } },
        { "Break", { kick, rim, hat, openHat, ride, cabasa } },
        { "Outro", { kick, snare, hat, ride, crash } },
    };

    for (int i = 4; i < 13; ++i)
    {
        SCOPED_TRACE (tableNames[i]);
        const auto genre = genreOf (tableNames[i]);
        auto p = loadFactoryInItsGenre (i);
        auto& project = p->getProjectStateService();

        std::vector<grovik::BeatNotes> beats;
        std::map<juce::String, int> notes;
        bool anyLocks = false, anyFx = false;
        std::set<int> padNotes;
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto beat = notesOf (*p, pad);
            padNotes.insert (project.getPadNote (pad));
            if (pad >= numSections)
            {
                EXPECT_EQ (countNotes (beat), 0) << "pad " << pad + 1 << " is left free";
                continue;
            }
            const juce::String section = sectionNames[pad];
            SCOPED_TRACE (section);
            EXPECT_EQ (project.getPadName (pad), section);
            EXPECT_GT (countNotes (beat), 0);
            beats.push_back (beat);
            notes[section] = countNotes (beat);
            anyLocks = anyLocks || hasAnyLock (project.getStepLocks (pad));
            anyFx = anyFx || hasAnyFx (project.getFxLanes (pad));

            if (auto sparse = sparseSections.find (section); sparse != sparseSections.end())
                for (int t : tracksPlaying (beat))
                {
                    EXPECT_EQ (sparse->second.count (t), 1u) << "track " << t;
                }
            if (section.startsWith ("Verse") || section.startsWith ("Chorus"))
            {
                EXPECT_GE (tracksPlaying (beat).size(), 4u);
                expectGenreMarks (genre, beat, section.toStdString());
            }
            const auto loop = project.getLoopBars (pad);
            EXPECT_EQ (loop, section == "Fill" ? std::make_pair (7, 7) : std::make_pair (0, 7));
            EXPECT_GT (countNotesInLoop (beat, loop), 0) << "the loop plays";
        }
        EXPECT_EQ (countDistinct (beats), (size_t) numSections);
        EXPECT_EQ (padNotes.size(), 16u) << "each section answers to its own pad note";
        EXPECT_GT (notes["Chorus C"], notes["Intro"]);
        EXPECT_GT (notes["Chorus A"], notes["Break"]);
        EXPECT_TRUE (anyLocks) << "a song's sections move their sounds with locks";
        EXPECT_TRUE (anyFx) << "a song's sections play FX lanes";
    }
}

// Each section of a song, played by the own transport: its RMS level over its first two bars of
// loop, in dBFS (both channels).
std::vector<double> sectionLevels (int presetIndex)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480, blocks = 400; // 4 s: two bars at 120 bpm
    auto p = loadFactory (presetIndex);
    auto& project = p->getProjectStateService();
    project.setSyncEnabled (false);
    p->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    std::vector<double> levels;
    for (int pad = 0; pad < numSections; ++pad)
    {
        p->transportPlaying.store (false);
        for (int b = 0; b < 50; ++b) // the previous section's tails ring out
            p->processBlock (buffer, midi);
        // The host's "Pad" parameter switches the playing pad, as a DAW's automation does.
        grovik::setParameterPlainValue (*p->getParameters().pad, (float) (pad + 1));
        p->processBlock (buffer, midi);
        // The processor's timer hands the project to the audio side.
        pumpTimerTicks (grovik::GrovikAudioProcessor::timerIntervalMs, 2, "the pad switch");
        p->transportPlaying.store (true);
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            p->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
        }
        levels.push_back (10.0 * std::log10 (std::max (1.0e-20, sum / (2.0 * block * blocks))));
    }
    p->releaseResources();
    return levels;
}

// A break is quieter than a chorus, but a producer who switches to it must still hear the song:
// every section lies within about 10 dB of the song's loudest.
TEST (FactoryPresets, SongSectionsStayWithinTenDecibelsOfTheLoudest)
{
    ASSERT_TRUE (installFactorySamples());
    for (int i = 4; i < 13; ++i)
    {
        const auto levels = sectionLevels (i);
        const double loudest = *std::max_element (levels.begin(), levels.end());
        juce::String shown;
        for (int s = 0; s < numSections; ++s)
            shown << sectionNames[s] << " " << juce::String (levels[(size_t) s], 1) << "  ";
        SCOPED_TRACE (juce::String (tableNames[i]) + ": " + shown);
        std::cout << tableNames[i] << ": " << shown << std::endl;
        for (int s = 0; s < numSections; ++s)
            EXPECT_GE (levels[(size_t) s], loudest - 10.5) << sectionNames[s];
    }
}

// A host that restores a factory preset's text as its saved state plays its first pad through the
// engine: the sound is finite and starts on the downbeat, every hit heard lies in a step that
// holds a note (swing and nudges move a note inside its step, never out of it), and with every
// track sending MIDI instead, and no swing, each note of the pad comes on its step's first sample.
// "Default", a new instance's empty project, stays silent.
TEST (FactoryPresets, AVst3HostPlaysEachPresetsFirstPadOnTheGrid)
{
    ASSERT_TRUE (installFactorySamples());
    constexpr double rate = 48000.0, seconds = 2.5;
    constexpr int samplesPerStep = 6000; // a sixteenth at 120 bpm
    for (int i = 0; i < (int) std::size (tableNames); ++i)
    {
        SCOPED_TRACE (tableNames[i]);
        grovik::BeatNotes beat;
        std::array<int, 12> trackNotes {};
        {
            auto p = loadFactory (i);
            beat = notesOf (*p, 0);
            for (int t = 0; t < 12; ++t)
                trackNotes[(size_t) t] = p->getProjectStateService().getTrackPitch (t);
        }
        std::set<int> noteSteps;
        for (const auto& track : beat)
            for (const auto& e : track)
                noteSteps.insert (e.step);

        auto asMidi = juce::parseXML (factoryText (i));
        ASSERT_NE (asMidi, nullptr);
        asMidi->setAttribute ("swing", 0.0);
        asMidi->setAttribute ("midiPlayback", "1");
        for (int t = 0; t < 12; ++t)
            asMidi->getChildByName ("TrackMidiRoutings")->setAttribute ("TrackMidiRouting" + juce::String (t), 1);

        for (const bool midi : { false, true })
        {
            if (midi && i == 0)
                break;
            const auto text = (midi ? asMidi->toString() : factoryText (i)).toStdString();
            const auto hosted = playStateInHost (juce::MemoryBlock (text.data(), text.size()), rate, { 512, 333 }, seconds);
            ASSERT_TRUE (hosted.error.isEmpty()) << hosted.error;
            const auto& r = hosted.rendered;

            if (midi)
            {
                std::vector<std::pair<juce::int64, int>> noteOns;
                for (const auto& [at, message] : r.midi)
                    if (message.isNoteOn())
                        noteOns.emplace_back (at, message.getNoteNumber());
                EXPECT_FALSE (noteOns.empty());
                for (const auto& problem : compareNoteOnsWithBeat (noteOns, beat, trackNotes, 0,
                                                                   (juce::int64) (seconds * rate), samplesPerStep))
                    ADD_FAILURE() << problem;
                continue;
            }

            EXPECT_TRUE (r.allFinite);
            float peak = 0.0f;
            for (float x : r.mono)
                peak = std::max (peak, std::abs (x));
            EXPECT_LT (peak, 4.0f);
            if (i == 0)
            {
                EXPECT_LT (peak, 1.0e-4f) << "a new instance's empty pads are silent";
                continue;
            }
            EXPECT_GT (peak, 0.05f);
            const auto onsets = onsetSeconds (r, rate, hosted.latency);
            ASSERT_FALSE (onsets.empty()) << "silent";
            EXPECT_GE (onsets.front(), 0.0);
            EXPECT_LT (onsets.front(), 0.001) << "the downbeat starts the bar";
            for (double t : onsets)
            {
                const int step = (int) std::floor (t * rate / samplesPerStep + 1.0e-3);
                EXPECT_EQ (noteSteps.count (step % 128), 1u) << "a hit at " << t << " s lies in step " << step
                                                             << ", which holds no note";
            }
        }
    }
}

// The authoring tool, run again, writes exactly the committed presets.
TEST (FactoryPresets, TheAuthoringToolWritesTheCommittedFilesAgain)
{
    const auto folder = juce::File (privateRoot()).getChildFile ("presetgen-output");
    folder.deleteRecursively();
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { BRINDLEX_PRESETGEN_PATH, folder.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (240000));
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const auto committed = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("resources/presets");
    for (const char* name : tableNames)
    {
        const auto file = juce::String (name) + ".rvlpreset";
        SCOPED_TRACE (file);
        ASSERT_TRUE (folder.getChildFile (file).existsAsFile());
        EXPECT_TRUE (folder.getChildFile (file).hasIdenticalContentTo (committed.getChildFile (file)))
            << "run brindlex_presetgen resources/presets after changing what it makes";
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), (int) std::size (tableNames));
    folder.deleteRecursively();
}
} // namespace

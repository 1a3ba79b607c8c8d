#pragma once

// What the processor and host tests share: factory samples installed into the test's shared data
// folder, host states made by the project service, a play head, and onset detection.

#include "MessageLoop.h"
#include "TestEnvironment.h"

#include "library/KitFiles.h"
#include "model/ProjectStateService.h"
#include "model/ProgramFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brindlex::test
{
inline void setState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A factory kit's XML by its name (null when there is none of that name).
inline std::unique_ptr<juce::XmlElement> factoryKit (const juce::String& name)
{
    for (const auto& e : grovik::kit::listKits())
        if (e.isFactory && e.name == name)
            return grovik::kit::loadKitXml (e);
    return {};
}

// Runs the built sample generator into the shared "Samples" folder unless the folder already
// holds its sounds (checked on every call: a test that cleared the folder earlier in this
// process must not leave the next one playing silence).
inline bool installFactorySamples()
{
    const auto folder = grovik::getFactorySamplesFolder();
    if (folder == juce::File())
        return false;
    if (folder.getChildFile ("KICK").getNumberOfChildFiles (juce::File::findFiles, "*.wav") > 0)
        return true;
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, folder.getFullPathName() }))
        return false;
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
}

struct BeatSpec
{
    // pad -> track -> steps (0..127) that hold a note
    std::map<int, std::map<int, std::vector<int>>> notes;
    bool midiMode = false;
    bool syncEnabled = true;
    std::map<int, int> midiRoutedTracks; // track -> channel
};

// The service's project as the processor's host state (its XML text).
inline juce::MemoryBlock saveHostState (grovik::ProjectStateService& service)
{
    juce::MemoryBlock block;
    if (auto xml = service.createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

// A host state (the processor's XML text) holding the beats, made through the project service.
inline juce::MemoryBlock makeHostState (const BeatSpec& wanted)
{
    auto service = grovik::ProjectStateService::create (nullptr);
    for (const auto& [pad, tracks] : wanted.notes)
    {
        service->setSelectedBeatSlot (pad);
        for (const auto& [track, steps] : tracks)
            for (int step : steps)
                service->setStepActive (track, step, true, true);
    }
    service->setSelectedBeatSlot (0);
    service->setMidiModeEnabled (wanted.midiMode);
    service->setSyncEnabled (wanted.syncEnabled);
    for (const auto& [track, channel] : wanted.midiRoutedTracks)
    {
        service->setTrackMidiRouting (track, true);
        service->setTrackMidiChannel (track, channel);
    }
    return saveHostState (*service);
}

// Steps s, s + 16, ... through all eight bars.
inline std::vector<int> everyBar (std::initializer_list<int> stepsInBar)
{
    std::vector<int> steps;
    for (int bar = 0; bar < 8; ++bar)
        for (int s : stepsInBar)
            steps.push_back (bar * 16 + s);
    return steps;
}

// A host transport: plays from 0 at a fixed tempo, advanced by the test after each block.
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double sampleRate = 48000.0;
    juce::int64 samplePosition = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

// Sample positions where a new hit starts: the first sample whose magnitude rises well above a
// decaying envelope of what came before (so the tail of the previous hit does not hide it), at
// most one onset per `minimumGap` samples.
inline std::vector<juce::int64> findOnsets (const std::vector<float>& mono, double sampleRate, float floor = 0.01f)
{
    std::vector<juce::int64> onsets;
    const double decay = std::pow (0.5, 1.0 / (0.005 * sampleRate)); // halves in 5 ms
    const auto minimumGap = (juce::int64) (0.05 * sampleRate);
    // Compared with the envelope as it was 10 ms earlier, so a hit that rises over a few samples
    // is still seen as one jump.
    const auto lag = (size_t) (0.01 * sampleRate);
    std::vector<double> envelope (mono.size(), 0.0);
    double e = 0.0;
    for (size_t i = 0; i < mono.size(); ++i)
    {
        const double m = std::abs (mono[i]);
        const double before = i >= lag ? envelope[i - lag] : 0.0;
        if (m > 4.0 * before + floor && (onsets.empty() || (juce::int64) i - onsets.back() >= minimumGap))
            onsets.push_back ((juce::int64) i);
        e = std::max (m, e * decay);
        envelope[i] = e;
    }
    return onsets;
}
// Lets the message thread run until the processor's Generate has finished.
template <typename Processor>
bool waitForGeneration (Processor& p, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return pumpUntil ([&p] { return ! p.isGenerationRunning(); }, "the Generate to finish", defaultWaitMs, file, line);
}

// Compares the note-ons heard in samples [from, to) with a beat whose tracks send the given MIDI
// notes: every note-on must be a note of the beat, on its step's first sample (a ratchet's or a
// nudged note's strokes fall inside its step), and every note on the grid must be heard. The
// beat repeats every 128 steps from sample 0. Returns one line per mismatch.
inline std::vector<std::string> compareNoteOnsWithBeat (const std::vector<std::pair<juce::int64, int>>& noteOns,
                                                        const grovik::BeatNotes& beat, const std::array<int, 12>& trackNotes,
                                                        juce::int64 from, juce::int64 to, juce::int64 samplesPerStep)
{
    std::vector<std::string> problems;
    std::set<std::pair<int, juce::int64>> heard;
    for (const auto& [at, note] : noteOns)
    {
        if (at < from || at >= to)
            continue;
        const auto track = (int) (std::find (trackNotes.begin(), trackNotes.end(), note) - trackNotes.begin());
        const int step = (int) ((at / samplesPerStep) % 128);
        if (track >= 12)
        {
            problems.push_back ("note " + std::to_string (note) + " is no track's");
            continue;
        }
        const auto& notes = beat[(size_t) track];
        const auto e = std::find_if (notes.begin(), notes.end(), [step] (const grovik::BeatEventV3& n) { return n.step == step; });
        if (e == notes.end())
            problems.push_back ("track " + std::to_string (track) + " played step " + std::to_string (step) + ", which it does not hold");
        else if (at % samplesPerStep == 0)
            heard.insert ({ track, at / samplesPerStep });
        else if (! e->hasRatchet && e->nudge == 0)
            problems.push_back ("track " + std::to_string (track) + " off the grid at step " + std::to_string (step));
    }
    for (int t = 0; t < 12; ++t)
        for (const auto& e : beat[(size_t) t])
            for (auto s = (from + samplesPerStep - 1) / samplesPerStep; s * samplesPerStep < to; ++s)
                if (s % 128 == e.step && e.nudge == 0 && heard.count ({ t, s }) == 0)
                    problems.push_back ("track " + std::to_string (t) + " step " + std::to_string (e.step) + " not heard at "
                                        + std::to_string (s));
    return problems;
}
} // namespace brindlex::test

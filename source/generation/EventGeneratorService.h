#pragma once

#include "generation/BeatLibrary.h"
#include "generation/GenerationTypes.h"
#include "generation/PatternPipeline.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <random>
#include <vector>

namespace grovik
{
// The worker thread that fills one pad with a new beat from the built-in beat library for each
// Generate. The processor writes the request (or calls startGeneration), the thread builds the
// result and triggers the owner's asynchronous update; the owner reads the result on the
// message thread.
class EventGeneratorService : public juce::Thread
{
public:
    static constexpr const char* missingLibraryMessage = "The beat library is missing.";
    static constexpr int stopTimeoutMs = 4000;

    // Loads the embedded library; the generator is seeded from the system's random device.
    explicit EventGeneratorService (juce::AsyncUpdater* owner);

    // Loads the given library text and seeds the generator with `seed`, so that a run repeats.
    EventGeneratorService (juce::AsyncUpdater* owner, const juce::String& libraryText, std::uint32_t seed);

    ~EventGeneratorService() override;

    // Seeds the generator again, so the runs that follow repeat; never while a run draws.
    void reseed (std::uint32_t seed) { random.seed (seed); }

    void run() override;

    // Waits for a previous run to end (its thread may still be finishing after its result was
    // handed over), then writes the request and starts a run. False when the previous run did
    // not end in time or the thread could not start: nothing runs and the caller clears its
    // running flag.
    bool startGeneration (const GenerationRequest& newRequest);

    // One run's work on the request, the library, the picker and the generator.
    GenerationResult generate();

    const BeatLibrary& getLibrary() const noexcept { return library; }
    // The recent entry picks, read by the library's authoring tools to see which entries a run used.
    const EntryPicker& getPicker() const noexcept { return picker; }

    // Written before a run starts, read by the run.
    GenerationRequest request;
    // The last run's result; read by the owner after the asynchronous update.
    GenerationResult result;

private:
    void loadLibrary (const juce::String& text);

    juce::AsyncUpdater* owner = nullptr;
    BeatLibrary library;
    EntryPicker picker;
    std::mt19937 random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventGeneratorService)
};

// The notes of each track as {step, nudge, velocity} triples, in list order.
LegacyBeatEvents toLegacyTrackEvents (const GeneratedTracks& tracks);

// The last rules of a run: the crash marks step 0 (and maybe 64), the kick never ratchets, an
// open hat silences the hat on its step, ratcheted snare and clap runs rise to their last note.
void finaliseGeneratedTracks (GeneratedTracks& tracks);

// Rescales each track so that its loudest note reaches the track's peak velocity; a track whose
// notes are all at 0 takes the peak. Results stay in 1..127.
void scaleGeneratedVelocities (GeneratedTracks& tracks);

// Varies the target tracks of every generated beat once more with a generator seeded by `seed`.
void varyGeneratedTracks (GenerationResult& result, const std::vector<int>& targetTracks, int seed);
} // namespace grovik

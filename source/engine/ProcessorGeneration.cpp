// The processor's side of everything that makes notes by algorithm: Generate on the generator's
// worker thread and its result stored as one undo step, rolled locks and FX lanes, the pad and
// step-range variations, and the randomiser's mutations, which only ever reach playback.

#include "engine/GrovikAudioProcessor.h"

#include "engine/PlaybackCommands.h"
#include "engine/SnapshotPosting.h"
#include "generation/EventGeneratorService.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"
#include "model/ProjectTree.h"

#include <algorithm>

namespace grovik
{
namespace
{
juce::String generatingMessage (size_t trackCount)
{
    return "Generating " + juce::String ((int) trackCount) + (trackCount == 1 ? " track..." : " tracks...");
}

BeatLists notesOf (const ProjectStateService& project, int slot)
{
    BeatLists lists;
    if (const auto* beat = project.getBeatSlot (slot))
        for (int t = 0; t < numTracks; ++t)
            lists[(size_t) t] = beat->events[(size_t) t];
    return lists;
}

// Whether any track that a range Vary may change (selected, or all when none is, and not held)
// has a note on steps startStep..endStep-1 of the pad.
bool rangeHoldsVariableNotes (const ProjectStateService& project, int slot, int startStep, int endStep)
{
    const auto* beat = project.getBeatSlot (slot);
    if (beat == nullptr)
        return false;
    const auto held = project.getHeldTracks();
    for (const int t : project.getSelectedTracks())
        if (isValidTrack (t) && ! held[(size_t) t])
            for (const auto& e : beat->events[(size_t) t])
                if (e.step >= startStep && e.step < endStep)
                    return true;
    return false;
}

// Applied to the stored kick: the generated kicks on beat three that the pad's snare also hits
// are removed; the kick's other notes are left alone.
StepEditOp makeBeatThreeOp (std::vector<BeatEventV3> snare, std::vector<BeatEventV3> generatedKick)
{
    return [snare = std::move (snare), generatedKick = std::move (generatedKick)] (std::vector<BeatEventV3>& notes,
                                                                                  const std::vector<int>&, int track)
    {
        if (track != 0)
            return;
        auto kept = generatedKick;
        removeBeatThreeCollisions (kept, snare);
        auto isStep = [] (const std::vector<BeatEventV3>& list, int step) {
            return std::any_of (list.begin(), list.end(), [step] (const BeatEventV3& e) { return e.step == step; });
        };
        notes.erase (std::remove_if (notes.begin(), notes.end(),
                                     [&] (const BeatEventV3& e) { return isStep (generatedKick, e.step) && ! isStep (kept, e.step); }),
                     notes.end());
    };
}
} // namespace

EventGeneratorService& GrovikAudioProcessor::getGenerator() noexcept
{
    return *generator;
}

void GrovikAudioProcessor::seedAlgorithms (std::uint32_t seed)
{
    jassert (! generationInFlight);
    // Three streams from one seed, so a Generate that draws more never shifts the rolls.
    std::seed_seq streams { seed, 0x42726478u };
    std::array<std::uint32_t, 3> seeds {};
    streams.generate (seeds.begin(), seeds.end());
    generator->reseed (seeds[0]);
    randomGenerator.seed (seeds[1]);
    rollSeeds.seed (seeds[2]);
}

TrackLockBases GrovikAudioProcessor::buildBaseLockValues() const
{
    TrackLockBases base {};
    for (int t = 0; t < numTracks; ++t)
        base[(size_t) t] = parameters.table.trackLockValues (t);
    return base;
}

bool GrovikAudioProcessor::startBeatGeneration()
{
    // One Generate at a time: the request and the result are shared with the worker without a
    // lock, so a second start while one runs is refused rather than racing it.
    if (generationInFlight)
        return false;

    auto& project = *projectState;
    if (project.refuseLockedPad (project.getSelectedBeatSlot(), "Generate"))
        return false;
    generationLayers = project.getGenerationLayers();
    if ((generationLayers & 1) == 0)
    {
        rollLocksAndFx (project.getSelectedBeatSlot(), true);
        generationLayers = 0;
        return true;
    }

    GenerationRequest request;
    request.beatSlot = project.getSelectedBeatSlot();
    request.targetTracks = project.getGenerationTargetTracks();
    request.genreIndex = project.getSelectedGenreIndex();
    const int prompt = project.getSelectedPromptId();
    request.densityLevel = project.getPromptDensityLevel (prompt);
    request.tensionLevel = project.getPromptIntensityLevel (prompt);

    project.setMessageLabel (generatingMessage (request.targetTracks.size()));
    project.setEventGenerationRunning (true, false);
    generationInFlight = true;

    if (! generator->startGeneration (request))
    {
        // The worker could not start: nothing runs, so nothing may stay marked as running.
        generationInFlight = false;
        generationLayers = 0;
        project.setEventGenerationRunning (false, false);
        project.setMessageLabel (generationFailedMessage);
        return false;
    }
    return true;
}

void GrovikAudioProcessor::handleAsyncUpdate()
{
    if (! generationInFlight)
        return;

    auto& project = *projectState;
    auto result = generator->result;
    project.getUndoManager().beginNewTransaction();

    // The tracks to store: the project's targets now, but only those the worker generated (a
    // track unheld while it ran has no generated notes and must keep its own).
    std::vector<int> targets;
    for (const int t : project.getGenerationTargetTracks())
        if (std::find (result.targetTracks.begin(), result.targetTracks.end(), t) != result.targetTracks.end())
            targets.push_back (t);

    if (project.countSelectedTracks() > 0)
        varyGeneratedTracks (result, targets, (int) randomGenerator());

    const bool kickTargeted = std::find (targets.begin(), targets.end(), 0) != targets.end();
    int lockedPad = -1;
    for (const auto& slotBeat : result.slotBeats)
    {
        const int pad = slotBeat.beatSlot;
        // A pad locked while the generator ran keeps its beat.
        if (project.isPadLocked (pad))
        {
            lockedPad = pad;
            continue;
        }
        if (! targets.empty())
            project.storeBeatEvents (pad, result.durationInBeats, targets, result.legacyTracks, slotBeat.tracks,
                                     result.stepSelections);
        if (result.beatThreeRule && kickTargeted)
        {
            TrackStepSelection steps;
            for (int s = 0; s < numSteps; ++s)
                steps[0].add (s);
            const auto* stored = project.getBeatSlot (pad);
            project.applyStepOperation ("Generate", steps,
                                        makeBeatThreeOp (stored != nullptr ? stored->events[2] : TrackNotes {}, slotBeat.tracks[0]),
                                        false, pad);
        }
        rollLocksAndFx (pad, false);
    }

    generationLayers = 0;
    generationInFlight = false;
    project.setEventGenerationRunning (false, true);
    if (lockedPad >= 0)
        project.showRefusal ("Pad " + juce::String (lockedPad + 1) + " is locked: Generate leaves it unchanged.", lockedPad);
    else
        project.setMessageLabel (result.message);
}

void GrovikAudioProcessor::rollLocksAndFx (int slot, bool newTransaction)
{
    auto& project = *projectState;
    const auto base = buildBaseLockValues();
    project.generateLocksAndFx (slot, generationLayers, (std::uint32_t) rollSeeds(), base, newTransaction,
                                levelAmount (project.getGenerationLevel (1, false)), levelAmount (project.getGenerationLevel (1, true)),
                                levelAmount (project.getGenerationLevel (2, false)), levelAmount (project.getGenerationLevel (2, true)));
}

VariationRequest GrovikAudioProcessor::buildVariationRequest (int slot, int level)
{
    auto& project = *projectState;
    VariationRequest r;
    const int genre = std::clamp (project.getSelectedGenreIndex(), 0, numGenres - 1);
    for (auto& g : r.groupGenre)
        g = genre <= genreDrumNBass ? genre : draw::uniformInt (randomGenerator, 0, 5);
    r.level = level;
    const auto [start, end] = project.getLoopBars (slot);
    r.startBar = start;
    r.barCount = end - start + 1;
    const auto held = project.getHeldTracks();
    std::copy (held.begin(), held.end(), std::begin (r.heldTracks));

    const int density = project.getPromptDensityLevel (project.getSelectedPromptId());
    if (genre == genreHipHop)
        r.hatInterval = density == 1 ? 1 : (density == 2 ? 2 : 4);
    else if (genre == genreDrumNBass)
        r.hatInterval = density == 1 ? 1 : 2;
    r.noHatGrid = r.hatInterval == 0;
    r.hipHop = genre == genreHipHop;
    r.maxSnareRun = r.hipHop ? 8 : 0;
    r.beatThreeRule = genre == genreHipHop || genre == genreDrumNBass;
    r.dnb = genre == genreDrumNBass;
    return r;
}

bool GrovikAudioProcessor::varySelectedTracks (int slot, VariationRequest request, BeatNotes& varied)
{
    // Only the selected tracks (all twelve when none is) may change.
    const auto selected = projectState->getSelectedTracks();
    for (int t = 0; t < numTracks; ++t)
        if (std::find (selected.begin(), selected.end(), t) == selected.end())
            request.heldTracks[t] = true;

    const auto previous = notesOf (*projectState, slot);
    varied = generateBeatVariation (generator->getLibrary(), previous, request, randomGenerator);
    return varied != previous;
}

bool GrovikAudioProcessor::varyBeatSlot (int slot, int level)
{
    BeatNotes varied;
    if (! isValidPad (slot) || projectState->refuseLockedPad (slot, "Vary")
        || ! varySelectedTracks (slot, buildVariationRequest (slot, level), varied))
        return false;
    projectState->applyRandomisedBeat (slot, varied);
    return true;
}

bool GrovikAudioProcessor::varyStepRange (int level, int startStep, int endStep)
{
    const int slot = projectState->getSelectedBeatSlot();
    if (projectState->refuseLockedPad (slot, "Vary"))
        return false;
    auto request = buildVariationRequest (slot, level);
    request.startBar = startStep / 16;
    request.barCount = (endStep + 15) / 16 - startStep / 16;
    // A variation rewrites a few figures of the range's bars, most often near a bar's end, so a
    // short range may lie beside every one of them: fresh variations are drawn until one reaches
    // into the range. The user hears of it when none does.
    for (int attempt = 0; attempt < rangeVariationAttempts; ++attempt)
    {
        BeatNotes varied;
        if (! varySelectedTracks (slot, request, varied))
            break; // nothing in the bars can vary at all
        if (projectState->varySteps (projectState->getSelectedTracks(), startStep, endStep, varied))
            return true;
    }
    // The line says what happened: the range had no note to vary, or no variation changed it.
    projectState->showRefusal (rangeHoldsVariableNotes (*projectState, slot, startStep, endStep) ? varyNoChangeMessage
                                                                                                 : nothingToVaryMessage,
                               slot);
    return false;
}

void GrovikAudioProcessor::mutateBeatSlot (int slot)
{
    auto& project = *projectState;
    if (! isValidPad (slot))
        return;
    const auto [startBar, endBar] = project.getLoopBars (slot);
    const int notesLevel = project.getMutateLevel (0);
    const int locksLevel = project.getMutateLevel (1);
    const int fxLevel = project.getMutateLevel (2);

    // The project is never changed: every mutation goes to playback only.
    BeatNotes notes {};
    {
        const auto previous = notesOf (project, slot);
        const auto mutated = notesLevel < 0 ? previous
                                            : generateBeatVariation (generator->getLibrary(), previous,
                                                                     buildVariationRequest (slot, notesLevel), randomGenerator);
        for (int t = 0; t < numTracks; ++t)
            notes[(size_t) t] = mutated[(size_t) t];
    }

    const auto loopLocks = std::make_unique<locks::Lane> (
        locksLevel < 0 ? project.getLoopStepLocks (slot)
                       : project.buildMutatedLocks (slot, (std::uint32_t) randomGenerator(), locksLevel, buildBaseLockValues(), &notes));

    const auto swing = project.getSwingSettings();
    PadPlaybackInputs inputs;
    inputs.notes = &notes;
    inputs.startBar = startBar;
    inputs.endBar = endBar;
    inputs.swingAmount = swing.amount;
    for (int t = 0; t < numTracks; ++t)
        inputs.trackSwingOn[(size_t) t] = swing.trackSwingOn[t];
    inputs.loopLocks = loopLocks.get();
    auto snapshot = buildPadSnapshot (inputs);

    const int loopStart = startBar * stepsPerBar;
    const int loopLength = (endBar - startBar + 1) * stepsPerBar;
    if (fxLevel >= 0)
    {
        const auto rack = project.getFxRack();
        FxLanes lanes;
        mutateFxLanes (lanes, project.getFxLanes (slot), loopStart, loopLength, (std::uint32_t) randomGenerator(), fxLevel,
                       rack.rowFx, project.getHeldFxRows(), project.getSelectedGenreIndex() == genreDrumNBass);
        snapshot->hasOwnFxLanes = true;
        snapshot->fxWindow = FxLaneWindow (lanes, rack, loopStart, loopLength);
    }

    EngineCommand command;
    command.type = EngineCommandType::SetMutationSnapshot;
    command.slot = slot;
    command.length = snapshot->lengthBeats;
    command.mutationSnapshot = snapshot.release();
    queueEngineCommand (command);
}
} // namespace grovik

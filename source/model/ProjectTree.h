#pragma once

#include "model/TrackVocabulary.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace grovik
{
// Node types of the project trees.
namespace nodes
{
constexpr const char* state = "State";
constexpr const char* projectState = "ProjectState";
constexpr const char* temporaryProjectState = "TemporaryProjectState";
constexpr const char* superTemporaryProjectState = "SuperTemporaryProjectState";
constexpr const char* prompts = "Prompts";           // > Prompt<N>
constexpr const char* trackPitches = "TrackPitches";
constexpr const char* trackMidiRoutings = "TrackMidiRoutings";
constexpr const char* beats = "Beats";               // > Beat<N> > "Tracks" > Track<T>
constexpr const char* tracks = "Tracks";
constexpr const char* trackSwings = "TrackSwings";
constexpr const char* padNames = "PadNames";
constexpr const char* fxLanes = "FXLanes";
constexpr const char* fxRack = "FXRack";
constexpr const char* sampleRegions = "SampleRegions";
constexpr const char* stepLocks = "StepLocks";
constexpr const char* lockSlots = "LockSlots";
constexpr const char* beatMappings = "BeatMappingsKey"; // > 16 x "beat", written at save
constexpr const char* beatMapping = "beat";
// Left by older projects: "RenderedBeats" is dropped on load, "PadTrims" is read and kept.
constexpr const char* renderedBeats = "RenderedBeats";
constexpr const char* padTrims = "PadTrims";
} // namespace nodes

// Property keys. Indexed keys (Beat<N>, Track<T>, TrackPitch<N>...) come from the key builders.
namespace keys
{
// "ProjectState"
constexpr const char* isSyncEnabled = "IsSyncEnabled";
constexpr const char* projectVersion = "ProjectVersion";
constexpr const char* projectUUID = "projectUUID";
constexpr const char* presetName = "presetName";
constexpr const char* midiMode = "MidiModeKey"; // also in "TemporaryProjectState"
constexpr const char* promptCount = "PromptCount";
constexpr const char* beatCount = "BeatCount"; // also on every Beat<N>
constexpr const char* padLayers = "PadLayers";
constexpr const char* heldTracks = "HeldTracks";
constexpr const char* heldFxRows = "HeldFXRows";
constexpr const char* heldLockParams = "HeldLockParams";

// Prompt<N>
constexpr const char* promptGenre = "PromptGenre";
constexpr const char* promptTemperature = "PromptTemperature";
constexpr const char* durationInBeats = "DurationInBeats";
constexpr const char* promptComplexityLevel = "PromptComplexityLevel";
constexpr const char* promptDensityLevel = "PromptDensityLevel";
constexpr const char* promptIntensityLevel = "PromptIntensityLevel";
constexpr const char* locksDensityLevel = "LocksDensityLevel";
constexpr const char* locksTensionLevel = "LocksTensionLevel";
constexpr const char* fxDensityLevel = "FXDensityLevel";
constexpr const char* fxTensionLevel = "FXTensionLevel";

// Beat<N>
constexpr const char* startBeat = "StartBeatKey";
constexpr const char* endBeat = "EndBeatKey";
constexpr const char* beatPitch = "BeatPitchKey";

// Track<T> of a beat
constexpr const char* trackEvents = "TrackEvents";
constexpr const char* trackEventsV3 = "TrackEventsV3";

// "beat" children of "BeatMappingsKey"
constexpr const char* mappingIndex = "index";
constexpr const char* mappingMidiPitch = "midiPitch";
constexpr const char* mappingIsLocked = "isLocked";

// "TemporaryProjectState"
constexpr const char* selectedPad = "SelectedGeneratedBeatSlotID";
constexpr const char* selectedPrompt = "SelectedPromptBeatID";
constexpr const char* isInSoloMode = "IsInSoloMode";
constexpr const char* randomiserCycle = "RandomiserCycleKey";
constexpr const char* randomiserAmount = "RandomiserAmountKey";
constexpr const char* mutateNotesOff = "MutateNotesOff";
constexpr const char* mutateLocksLevel = "MutateLocksLevel";
constexpr const char* mutateFxLevel = "MutateFXLevel";
constexpr const char* isMidiPlaybackEnabled = "IsMidiPlaybackEnabled";
constexpr const char* isTooltipEnabled = "IsTooltipEnabled";

// Track<T> of "TemporaryProjectState" > "Tracks"
constexpr const char* isTrackSelected = "IsTrackSelected";
constexpr const char* isTrackMute = "IsTrackMute";
constexpr const char* isTrackSolo = "IsTrackSolo";

// "SuperTemporaryProjectState"
constexpr const char* isEventGenerationRunning = "IsEventGenerationRunning";
constexpr const char* isBeatGenerated = "IsBeatGeneratedKey";
constexpr const char* messageLabel = "MessageLabel";
constexpr const char* selectedBeatEditorBar = "SelectedBeatEditorBarID";

// "PadTrims": "t" followed by the pad index, gain trim in dB
constexpr const char* padTrimPrefix = "t";
} // namespace keys

// Default values of the trees.
namespace defaults
{
constexpr bool isSyncEnabled = true;
constexpr int projectVersion = 2;
constexpr const char* presetName = "Default";
constexpr bool midiMode = false;
constexpr int promptCount = 1;
constexpr int projectBeatCount = numPads; // "BeatCount" of "ProjectState": the number of pads
constexpr int padLayers = layerAll;
constexpr int heldMask = 0;

constexpr const char* promptGenre = "Hip-Hop";
constexpr double promptTemperature = 0.0;
constexpr int durationInBeats = defaultBeatCount;
constexpr int promptComplexityLevel = 1;
constexpr int promptDensityLevel = levelHigh;
constexpr int promptIntensityLevel = levelLow;
constexpr int generationLevel = levelLow; // locks and FX levels when absent

constexpr std::array<int, numTracks> trackPitches { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 };
constexpr int trackMidiRouting = 0; // 0 = sound engine, 1 = MIDI
constexpr int trackMidiChannel = 1;

constexpr int beatLengthInBeats = defaultBeatCount; // "BeatCount" of a Beat<N>
constexpr int startBar = 0;
constexpr int endBar = numBars - 1;
constexpr int firstPadNote = 36; // pad N plays note 36 + N

constexpr int selectedPad = 0;
constexpr int selectedPrompt = 0;
constexpr bool isInSoloMode = false;
constexpr int randomiserCycle = 0;
constexpr double randomiserAmount = (double) 0.01f; // a single-precision 0.01, widened
constexpr bool mutateNotesOff = false;
constexpr int mutateLocksLevel = 0;
constexpr int mutateFxLevel = 0;
constexpr bool isMidiPlaybackEnabled = false;
constexpr bool isTooltipEnabled = false;

constexpr bool trackSwing = true; // every track swings while "TrackSwings" does not exist
} // namespace defaults

// A new project identity: 32 lower-case hexadecimal digits, no dashes.
juce::String makeProjectUuid();

// Default trees, properties set in the order in which the saved XML writes them.
juce::ValueTree makeDefaultSuperTemporaryProjectState();
juce::ValueTree makeDefaultTemporaryProjectState();
juce::ValueTree makeDefaultPrompt();
juce::ValueTree makeDefaultTrackPitches();
juce::ValueTree makeDefaultTrackMidiRoutings();
juce::ValueTree makeDefaultBeat (int pad);
juce::ValueTree makeDefaultBeats();
juce::ValueTree makeDefaultProjectState (const juce::String& uuid = makeProjectUuid());
// A copy of `tree` whose properties come in the order `reference` (the default tree of its type)
// sets them, then any others by name, and the same for each child against the reference's child
// of its type; children keep their order. What a tree is written as then depends on its values
// only, never on the order in which an instance happened to set them.
juce::ValueTree copyInReferenceOrder (const juce::ValueTree& tree, const juce::ValueTree& reference);
// "State" holding the given "ProjectState" as its only child.
juce::ValueTree makeStateRoot (const juce::ValueTree& projectState);

// Readers. Values read back from XML are text, so every reader converts through juce::var and
// never looks at the stored type.
int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback);
bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);
double readDouble (const juce::ValueTree& tree, const juce::Identifier& key, double fallback);
juce::String readString (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& fallback = {});

// The generation layer mask of "ProjectState": 7 when absent, clamped to 0..7.
int readPadLayers (const juce::ValueTree& projectState);
// "HeldTracks", "HeldFXRows" or "HeldLockParams": 0 when absent.
int readHeldMask (const juce::ValueTree& projectState, const juce::Identifier& key);
// Whether a track swings: true for every track until "TrackSwings" exists, then its flag
// (false when missing).
bool readTrackSwing (const juce::ValueTree& projectState, int track);
// "PromptGenre" of a Prompt<N> tree, with genres no longer offered read as "Mixed".
juce::String readPromptGenre (const juce::ValueTree& prompt);
} // namespace grovik

#pragma once

#include "engine/EngineMessages.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace grovik
{
class Csound;
class CsoundEngine;
class ProcessorParameters;
class TrackChannelTable;
struct LfoSlotSettings;
struct FxLanes;
struct FxRackState;

//==============================================================================
// The compiled text and its options.

// Live options: the program pulls the output itself, so the null audio and MIDI modules are used.
// "-d": without it the engine draws every new table for a display nobody sees, reading the whole
// table while it holds the lock its period also takes, so a kit change stalled the audio thread for
// several milliseconds per large sample. "--sample-accurate": the sequencer starts every note on
// its own frame inside the period (liveEventStartSeconds).
// The live period ("--ksmps") is chosen from the host's block (livePeriodForBlock);
// `livePeriodFrames` is the shortest, for engines started without a host.
constexpr int livePeriodFrames = 32;
juce::String liveCsoundOptions (int periodFrames = livePeriodFrames);

// The live period for a host that asks for at most `maximumBlockSize` frames at `hostSampleRate`:
// the longest of 32, 64 and 128 engine frames that is no more than a quarter longer than such a
// block. Every period pays the fixed work of every running instrument (always-on stages, buses,
// each voice's control code), so 128 frames cost about a fifth less than 32 for the same sound;
// but a block pays for every period it starts, notes' set-up included, so a period much longer
// than the block would pile several blocks' work into one of them.
int livePeriodForBlock (double hostSampleRate, int maximumBlockSize) noexcept;
constexpr const char* csoundOptionsPlaceholder = "{{CSOPTIONS}}";

// Instruments that run for the whole performance, in the order the live score starts them (the
// final output stage, 230, comes last).
constexpr std::array<int, 16> alwaysOnInstruments { 20, 99, 100, 201, 202, 203, 211, 212,
                                                    213, 214, 221, 222, 223, 224, 225, 230 };
constexpr double alwaysOnSeconds = 1000000.0;
// The three send buses among them.
constexpr std::array<int, 3> sendBusInstruments { 201, 202, 203 };

// The stored orchestra template (complete up to its open score section), as UTF-8 text.
juce::String loadOrchestraTemplate();

// `templateText` with every options placeholder replaced by `options`.
juce::String fillCsdOptions (const juce::String& templateText, const juce::String& options);
// The stored orchestra with its placeholder replaced.
juce::String fillCsdOptions (const juce::String& options);

// template-with-live-options + the live score + the closing tags.
juce::String buildLiveCsd (const juce::String& templateText, int periodFrames = livePeriodFrames);
juce::String buildLiveCsd (int periodFrames = livePeriodFrames);

// Passes an options text to the engine one option per call (several in one call are unreliable).
// Returns false when the engine refused any of them.
bool applyCsoundOptions (Csound& csound, const juce::String& options);

struct EngineStartResult
{
    bool ok = false;
    juce::String error; // "Fatal: Csound compilation failed" or "Fatal: Csound could not start"
};

// Where an engine start spends its time, in milliseconds of wall clock (for the benchmark and
// for anyone asking why a host waits): the stages in the order they run.
struct EngineStartStages
{
    double text = 0;        // the orchestra text: unsealed and filled in
    double reset = 0;       // waiting for the audio thread and resetting the instance
    double compile = 0;     // parsing and compiling the orchestra
    double start = 0;       // starting it: the orchestra's global code, which builds the instances
    double tables = 0;      // every track's sample into its table
    double warmUp = 0;      // the periods that set up voices and effects before the first block
    double total() const { return text + reset + compile + start + tables + warmUp; }
};

// Compiles and starts the live engine for a host rate: waits until the engine is idle, resets it,
// prepares the resampling state, compiles `csdText` with the live options, starts it and records
// its period size and channels. Logs what the processor's engine start logs. Does not set
// `running`: the audio thread does that when the engine-started command reaches it.
// Never called on the audio thread.
EngineStartResult startLiveEngine (CsoundEngine& engine, const juce::String& csdText, double hostSampleRate,
                                   int periodFrames = livePeriodFrames, EngineStartStages* stages = nullptr);

// A started live engine made ready to play again from a clean state without compiling it anew
// (a host re-activating the plug-in at the same rate): every note, choke and FX-lane voice ends
// at once, the always-on effects and output stages start again with empty memories, every
// table slot is free, and the render step starts afresh. The engine must be stopped (not `running`). Never on the audio
// thread.
void resumeLiveEngine (CsoundEngine& engine, double hostSampleRate);

// Instances a started engine creates before its first period, so the notes, chokes and FX-lane
// effects of a performance reuse them instead of building them inside a period on the audio
// thread (the first choke instance alone cost most of a host block): per instrument, how many.
// A voice instance costs milliseconds to build, so the voices get the two a track's hit and the
// fading hit it chokes need, no more.
constexpr int preallocatedChokes = 16;
constexpr int preallocatedVoicesPerTrack = 2;
constexpr int preallocatedPerFxLane = 2;
// The orchestra text that creates them (global code, run once when the engine starts).
std::string instancePreallocationText();
// A CSD text with that global code added at the end of its orchestra (unchanged when it has no
// orchestra section).
juce::String withInstancePreallocation (const juce::String& csdText);

//==============================================================================
// Control channels.

constexpr int channelsPerTrack = 28;
constexpr int channelTracks = 12;

// Channel words of a track's 28 control channels, in the order the audio block sends them.
constexpr std::array<const char*, channelsPerTrack> trackChannelWords {
    "volume", "delay", "pan", "pitch", "macroA", "macroB", "macroC", "decay", "djfilter", "reso",
    "crush", "driveMode", "attack", "bellfreq", "bellgain", "bellq", "lsfreq", "lsgain", "lsq",
    "pkfreq", "pkgain", "pkq", "hsfreq", "hsgain", "hsq", "phfreq", "phgain", "phq"
};

using TrackChannelNames = std::array<std::array<std::string, channelsPerTrack>, channelTracks>;

// word + track number 1..12 for every track and word; built once so the audio thread never
// builds text.
void buildTrackChannelNames (TrackChannelNames& names);

// Finds the pointers of every channel the audio block writes (after a start, off the audio
// thread), so the block writes them without looking names up.
void resolveChannelPointers (CsoundEngine& engine);

// The orchestra's table of track values: what its voices read of each track channel (track x 28 +
// word, track 1..12), found through the channel "trackValuesTable"; nullptr when it has none.
constexpr int trackValuesTableSize = (channelTracks + 1) * channelsPerTrack;
double* findTrackValuesTable (Csound& csound);
// Writes one channel through its pointer (by name when it has none).
void writeChannel (CsoundEngine& engine, double* pointer, const char* name, double value) noexcept;

// Global channels the audio block writes every block.
constexpr std::array<const char*, 6> globalChannelNames { "eqtap", "eqbypass", "tempo",
                                                         "lfoLive", "lfoBeat", "lfoPatternBeats" };

constexpr int sendBusCount = 3;
constexpr int channelsPerSendBus = 11;
// Bus 1's eleven names, then bus 2's, then bus 3's.
constexpr std::array<const char*, sendBusCount * channelsPerSendBus> sendBusChannelNames {
    "sendtype1", "senda1", "sendb1", "sendtypeb1", "sendab1", "sendbb1", "sendkeepb1", "sendlc1", "sendhc1", "sendvol1", "sendvolb1",
    "sendtype2", "senda2", "sendb2", "sendtypeb2", "sendab2", "sendbb2", "sendkeepb2", "sendlc2", "sendhc2", "sendvol2", "sendvolb2",
    "sendtype3", "senda3", "sendb3", "sendtypeb3", "sendab3", "sendbb3", "sendkeepb3", "sendlc3", "sendhc3", "sendvol3", "sendvolb3"
};

constexpr int lfoCount = 8;
constexpr int channelsPerLfo = 5;
constexpr std::array<const char*, lfoCount * channelsPerLfo> lfoChannelNames {
    "lfoShape1", "lfoRate1", "lfoDepth1", "lfoTrack1", "lfoTarget1",
    "lfoShape2", "lfoRate2", "lfoDepth2", "lfoTrack2", "lfoTarget2",
    "lfoShape3", "lfoRate3", "lfoDepth3", "lfoTrack3", "lfoTarget3",
    "lfoShape4", "lfoRate4", "lfoDepth4", "lfoTrack4", "lfoTarget4",
    "lfoShape5", "lfoRate5", "lfoDepth5", "lfoTrack5", "lfoTarget5",
    "lfoShape6", "lfoRate6", "lfoDepth6", "lfoTrack6", "lfoTarget6",
    "lfoShape7", "lfoRate7", "lfoDepth7", "lfoTrack7", "lfoTarget7",
    "lfoShape8", "lfoRate8", "lfoDepth8", "lfoTrack8", "lfoTarget8"
};

// The audio channel the orchestra writes with the EQ-tapped track's signal.
constexpr const char* eqTapOutChannel = "eqtapout";

// One send bus as its host parameters give it. Choices are indices; the slot-B choice counts
// "Off" as 0, so effect k is choice k + 1.
struct SendBusSettingsInput
{
    int effect = 0;
    float a = 0.0f, b = 0.0f;
    int slotEffectChoice = 0;
    float slotA = 0.0f, slotB = 0.0f;
    float lowCut = 0.0f, highCut = 1.0f;
    float volumeDb = 0.0f, slotVolumeDb = 0.0f;
};

// Bus 0..2 read from the host parameters.
SendBusSettingsInput sendBusSettings (const ProcessorParameters& parameters, int bus);

// The eleven channel values of one bus, in the order of its names.
std::array<double, channelsPerSendBus> sendBusChannelValues (const SendBusSettingsInput& bus);

// Whether slot A (0) or B (1) of a bus holds an effect that uses the slot's long lines.
bool sendSlotUsesLines (const SendBusSettingsInput& bus, int slotInBus) noexcept;

// Writes the 33 send-bus channels (bus 1, 2, 3) from the host parameters. With
// `onlyWithLinesMapped` (the audio thread's), a slot that would start an effect whose lines are
// not mapped yet keeps its type and controls as they are until a later call, and the result is
// false; the bus's cuts, volumes and other slot go through.
bool pushSendBusChannels (const ProcessorParameters& parameters, CsoundEngine& engine, bool onlyWithLinesMapped = false);

// Maps the lines of every send slot whose effect in the host parameters uses them (off the audio
// thread; slots already mapped cost nothing).
void mapSendLinesInUse (const ProcessorParameters& parameters, CsoundEngine& engine);

// The five channel values of one LFO, in the order of its names.
std::array<double, channelsPerLfo> lfoChannelValues (const LfoSlotSettings& lfo);
// Writes the 40 LFO channels (LFO 1..8) from the host parameters.
void pushLfoChannels (const ProcessorParameters& parameters, CsoundEngine& engine);

// For each channel word (in trackChannelWords order), the matching value of a TrackChannelValues
// record.
extern const std::array<int, channelsPerTrack> trackChannelRecordIndex;

// Writes the 12 x 28 per-track channels from the table, with the names built beforehand.
void pushTrackChannels (const TrackChannelTable& table, const TrackChannelNames& names, CsoundEngine& engine);

//==============================================================================
// Numeric events (sent synchronously with the engine's event call; audio or export thread).

constexpr int chokeInstrument = 1;
constexpr int firstVoiceInstrument = 2;
constexpr int fxStopInstrument = 209;
constexpr std::array<int, 9> fxLaneInstruments { 205, 206, 207, 208, 215, 216, 217, 218, 219 };
constexpr int fxLeadFrames = 352;

// A note's fields: instrument, start, duration, velocity, table, five of region, fifteen locks and
// the other tracks it chokes (p26, a bit per track: 1 << track).
constexpr int notePFieldCount = 26;
constexpr int fxLanePFieldCount = 12;
using NotePFields = std::array<double, notePFieldCount>;
using FxLanePFields = std::array<double, fxLanePFieldCount>;

// The FX-lane instrument of an effect type (clamped into 0..8).
int fxInstrumentForType (int fxType) noexcept;

// The sample table of a track's slot: track x 8 + slot + 1.
constexpr int sampleTableNumber (int track, int slot) noexcept { return track * 8 + slot + 1; }

// Region frames as the note takes them: start, end, reverse, loop, reserved (all 0: whole sample).
using RegionFrameValues = std::array<double, 5>;

NotePFields makeNoteEvent (int track, double durationSeconds, int velocity, int table,
                           const RegionFrameValues& region, const std::array<float, 15>& lockValues) noexcept;

// p12 of a live FX-lane event sent ahead of its step: 352 engine frames as whole host samples.
double liveFxLeadSeconds (double hostSampleRate) noexcept;

FxLanePFields makeFxLaneEvent (int fxType, double startTime, double stepDuration, int runLength,
                               bool continues, int preset, const std::array<float, 5>& params,
                               double leadSeconds) noexcept;

// `startSeconds` is the event's p2: 0 starts it with the engine's next period; the live
// sequencer's exact starts give a start inside that period (liveEventStartSeconds).
int sendChokeEvent (CsoundEngine& engine, int track, double startSeconds = 0.0) noexcept;
int sendFxStopEvent (CsoundEngine& engine, double startSeconds = 0.0) noexcept;
int sendNoteEvent (CsoundEngine& engine, const NotePFields& pfields) noexcept;
int sendFxLaneEvent (CsoundEngine& engine, const FxLanePFields& pfields) noexcept;

// Plays one note of a track as the sequencer does: nothing when the duration is not above 0 (no
// sample in the table); otherwise records the voice and sends the note (tagged when `tag` is
// 1..maxVoiceTag), one event: as it starts, the note chokes its own track's older voices and those
// of every other track in the same choke group (0 = none). Returns whether the note was sent.
bool sendTrackNote (CsoundEngine& engine, int track, int slot, double durationSeconds, int velocity,
                    const RegionFrameValues& region, const std::array<float, 15>& lockValues,
                    const std::array<int, 12>& chokeGroups, double startSeconds = 0.0, int tag = 0) noexcept;

// A note started ahead of the host block it belongs to carries a tag 1..maxVoiceTag as the
// fraction of its instrument number, so that one voice can be released on its own when that block
// does not play it. Tags are reused in turn: the newest voice with a tag is the one released.
constexpr int maxVoiceTag = 9999;
double taggedVoiceInstrument (int track, int tag) noexcept;

// Releases the newest voice whose instrument number is exactly `instrument` (a tagged voice): it
// fades over its short release from the start of the engine's next period.
int sendVoiceReleaseEvent (CsoundEngine& engine, double instrument, double startSeconds = 0.0) noexcept;

// Stops every FX-lane effect, then chokes every track whose region loops (those would otherwise
// sound on after the transport stops).
void stopAllVoices (CsoundEngine& engine, const std::array<bool, 12>& trackLoops, double startSeconds = 0.0) noexcept;

// The p2 of a real-time event that must start `frame` frames into the engine's next period (0 up
// to a few periods on). With sample-accurate starts the engine takes an event into the period
// nearest its start, counting from the end of the period it last performed: half a frame after
// one period less than the frame lands every frame exactly.
double liveEventStartSeconds (int frame, int ksmps) noexcept;

// The FX-lane events of one step: nothing when step < 0, step >= length or the rack is muted;
// otherwise one event per row that is on and holds a value 1..4 at the step, with its preset's
// parameters, run length (within `length` and step 127) and continuation flag. Each event goes
// to `send` (a callable taking const FxLanePFields&). Returns the number of events.
template <typename Sender>
int sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int length, int step,
                      double stepSeconds, double leadSeconds, Sender&& send);

// The same, sent to an engine as numeric events.
int sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int length, int step,
                      double stepSeconds, double leadSeconds, CsoundEngine& engine) noexcept;

//==============================================================================
// Text score lines. Builders never let outside text change what a line does: they refuse
// (return false, leave `out` empty) rather than write it.

// "f N 0 0 1 \"path\" 0 0 0": refused for a table outside 1..96, an empty or relative path, a
// path holding a double quote, a backslash or a control character, or a line too long.
bool buildTableLoadLine (int table, const juce::String& path, ScoreLine& out);

// "i 1 0 0.01 N": chokes a track's voices before an audition.
bool buildAuditionChokeLine (int track, ScoreLine& out);

// "i N 0 dur 1.0 table s e r l x", fifteen " 0" lock fields and a " 0" for no other track to choke
// (fewer if the line would not fit).
bool buildAuditionNoteLine (int track, double durationSeconds, int table,
                            const RegionFrameValues& region, ScoreLine& out);

// Plays a track's current sample now (message thread): queues a choke of the track's voices,
// records the voice and queues the audition note for the sample in `slot`, with the region's
// frames. Returns false when a line could not be queued (a full queue drops it).
bool queueAudition (CsoundEngine& engine, int track, int slot, bool fullDefaultRegion, bool loops,
                    const RegionFrameValues& region);

// How long an audition plays: 1 s with no sample; 2 s for a looping region; the region's frames
// for a partial one; the whole sample otherwise.
double auditionDurationSeconds (int frames, bool fullDefaultRegion, bool loops, const RegionFrameValues& region) noexcept;

// The export form of an FX-lane event: start = step x stepBeats, moved earlier by the lead when
// 0 < lead <= start (p12 then 352 / 44100, else 0). Appends one line ending in a newline.
void appendFxScoreEvent (juce::String& out, int step, int fxType, int runLength, bool tie,
                         int preset, const std::array<float, 5>& params, double stepBeats, double leadBeats);
} // namespace grovik

#include "model/FxModel.h"

namespace grovik
{
template <typename Sender>
int sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int length, int step,
                      double stepSeconds, double leadSeconds, Sender&& send)
{
    return forEachFxStepEvent (lanes, rack, length, step, [&] (const FxStepEvent& e) {
        const int type = juce::jlimit (0, numFxTypes - 1, e.fxType);
        send (makeFxLaneEvent (type, 0.0, stepSeconds, e.runLength, e.tie, e.value, e.params, leadSeconds));
    });
}
} // namespace grovik

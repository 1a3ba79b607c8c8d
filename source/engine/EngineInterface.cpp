/*
 * Builds what a Csound instance is started with and everything sent to it while it runs: orchestra
 * text and options, control-channel values, note and effect events, and score lines. A live start
 * runs in a fixed order: reset, options, compile, start, sample tables, channel pointers, and only
 * then is the engine marked started. Channel values are first worked out as plain arrays by
 * functions that need no engine, then written through the pointers found at the start, or by name
 * where a pointer is null. Sequenced notes and effects go straight to the instance as numeric
 * events, while auditions travel as text through the engine's score-line queue. Both routes must
 * fill an instrument's fields in the same order, so a changed field has to change in each.
 */
#include "engine/EngineInterface.h"

#include "engine/CsoundEngine.h"
#include "engine/HeldFreeBlocks.h"
#include "engine/ParameterText.h"
#include "engine/ProcessorParameters.h"
#include "engine/SendEffects.h"
#include "engine/TrackSoundSettings.h"
#include "model/EmbeddedResources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace grovik
{
namespace
{
// A number as score text: fixed-point whatever the C locale says, and never "nan" or "inf",
// which the score reader would misread.
std::string scoreNumber (double value, int decimals)
{
    return formatFixed (std::isfinite (value) ? value : 0.0, decimals);
}

void appendInt (std::string& s, long long v) { s += std::to_string (v); }

// Takes only text shorter than `capacity`, which leaves a byte for the terminating zero. On
// failure the line is left empty rather than cut short, so half a statement can't reach the score
// reader.
bool copyIntoLine (const std::string& text, ScoreLine& out)
{
    out.text[0] = '\0';
    if (text.size() >= static_cast<size_t> (ScoreLine::capacity))
        return false;
    std::memcpy (out.text, text.c_str(), text.size() + 1);
    return true;
}
} // namespace

//==============================================================================
juce::String loadOrchestraTemplate()
{
    int size = 0;
    const auto* data = getNamedResource ("score_csd_sealed", size);
    if (data == nullptr || size <= 0)
        return {};
    return loadSealedResourceAsString (data, size);
}

// Replaces every occurrence of the placeholder; a text without one comes back unchanged.
juce::String fillCsdOptions (const juce::String& templateText, const juce::String& options)
{
    return templateText.replace (csoundOptionsPlaceholder, options);
}

juce::String fillCsdOptions (const juce::String& options)
{
    return fillCsdOptions (loadOrchestraTemplate(), options);
}

// Used twice in a start: buildLiveCsd puts it in the text, and startLiveEngine sets the same
// options one by one. applyCsoundOptions splits at white space, so no single option may contain a
// space. Both uses should be given the same period.
juce::String liveCsoundOptions (int periodFrames)
{
    return "-odac -+rtaudio=null -+rtmidi=null -b128 -B128 --ksmps=" + juce::String (periodFrames) + " --sample-accurate -d";
}

// Picks the longest period that is at most a quarter longer than the host's block, measured in
// engine frames. A block of 128 at 48000 Hz is 117.6 engine frames, times 1.25 is 147, so 128
// fits; a block of 64 gives 58.8 and 73.5, so 64 is taken. Shorter blocks, and a rate or block
// size that is zero, negative or not a number, get the default period.
int livePeriodForBlock (double hostSampleRate, int maximumBlockSize) noexcept
{
    if (! (hostSampleRate > 0.0) || maximumBlockSize <= 0)
        return livePeriodFrames;
    const double blockEngineFrames = maximumBlockSize * (double) CsoundEngine::engineRate / hostSampleRate;
    for (const int period : { 128, 64 })
        if (period <= blockEngineFrames * 1.25)
            return period;
    return livePeriodFrames;
}

// The score and both closing tags are appended here, so the template must end inside its open
// score section. Each always-on instrument gets one line starting at 0; the last is written apart
// because the newline before the closing "e" ends it. An empty template still yields this tail,
// without any orchestra.
juce::String buildLiveCsd (const juce::String& templateText, int periodFrames)
{
    std::string score = "\n";
    for (size_t i = 0; i + 1 < alwaysOnInstruments.size(); ++i)
        score += "i" + std::to_string (alwaysOnInstruments[i]) + " 0 1000000\n";
    score += "i" + std::to_string (alwaysOnInstruments.back()) + " 0 1000000";
    score += "\ne\n";

    juce::String text = templateText.isEmpty() ? juce::String() : fillCsdOptions (templateText, liveCsoundOptions (periodFrames));
    text << juce::String (score) << "</CsScore>\n</CsoundSynthesizer>\n";
    return text;
}

// The first result is kept for the whole process, an empty one included: a failed load is not
// tried again.
juce::String buildLiveCsd (int periodFrames)
{
    // Unsealed and inflated once per process: every engine start (each instance's prepare, each
    // restart) builds its text from the same stored orchestra.
    static const juce::String stored = loadOrchestraTemplate();
    return buildLiveCsd (stored, periodFrames);
}

// SetOption stands before `&& ok` so that the options after a refused one are still set. Returns
// false when at least one was refused.
bool applyCsoundOptions (Csound& csound, const juce::String& options)
{
    bool ok = true;
    for (const auto& option : juce::StringArray::fromTokens (options, " \t\r\n", {}))
        if (option.isNotEmpty())
            ok = (csound.SetOption (option.toRawUTF8()) == 0) && ok;
    return ok;
}

namespace
{
// More blocks of a table's size than a host's freed instances leave in one heap.
constexpr int heldBlocksAtMost = 64;

// Writes fields that are not atomic, so no thread may be rendering: both callers first wait until
// the engine is idle. At a host rate of 48000 the ratio is 0.91875; at 44100 it is 1 and
// resampling is off. `needsPerform` makes the render step begin with a new period instead of
// reading on in the old one.
void resetRenderState (CsoundEngine& engine, double hostSampleRate)
{
    engine.resampleRatio = hostSampleRate > 0.0 ? CsoundEngine::engineRate / hostSampleRate : 1.0;
    engine.resampling = std::abs (engine.resampleRatio - 1.0) > 1e-9;
    engine.resamplePhase = 0.0;
    engine.needsPerform = true;
    engine.previousFrame[0] = engine.previousFrame[1] = 0.0f;
    engine.nextFrame[0] = engine.nextFrame[1] = 0.0f;
    engine.frameInPeriod.store (0);
}
} // namespace

// Brings a compiled engine back to silence without compiling again, for a start at an unchanged
// rate. It waits for the current period to end, so it must not run on the audio thread, and it
// leaves `running` false: performStep does nothing until that is set elsewhere.
void resumeLiveEngine (CsoundEngine& engine, double hostSampleRate)
{
    engine.stopWhenIdle();

    engine.csound.KillInstances (chokeInstrument);
    for (int t = 0; t < channelTracks; ++t)
        engine.csound.KillInstances (firstVoiceInstrument + t);
    for (const int instrument : fxLaneInstruments)
        engine.csound.KillInstances (instrument);
    engine.csound.KillInstances (fxStopInstrument);

    // The always-on chain starts afresh too, so no send-effect tail or filter memory of the
    // earlier performance reaches the first block. (Instrument 20 only keeps the tempo: it runs
    // on.)
    for (const int instrument : alwaysOnInstruments)
    {
        if (instrument == 20)
            continue;
        // Without this, the event below would start a second copy of the instrument beside the
        // running one.
        engine.csound.KillInstances (instrument);
        const double event[] = { (double) instrument, 0.0, alwaysOnSeconds };
        engine.csound.Event ('i', event, 3, 0);
    }

    // No voice reads any table now.
    const auto clock = engine.framesPerformed.load();
    // The engine clock is not set back here, so ends still ahead of it would keep their tables
    // looking busy. With the clock at 300000, an end at 500000 becomes 300000, while one at 200000
    // has passed and stays.
    for (auto& track : engine.voiceEnds)
        for (auto& end : track)
            end.store (std::min (end.load(), clock));

    resetRenderState (engine, hostSampleRate);
}

// Message thread only, since it resets the instance. On failure `error` says which step failed,
// the instance is reset again and `started` stays false. On success `running` is still not set, so
// no period is performed until the engine-started command is applied.
EngineStartResult startLiveEngine (CsoundEngine& engine, const juce::String& csdText, double hostSampleRate, int periodFrames,
                                   EngineStartStages* stages)
{
    EngineStartResult result;
    EngineStartStages ignored;
    auto& times = stages != nullptr ? *stages : ignored;
    auto stageStart = juce::Time::getMillisecondCounterHiRes();
    const auto endStage = [&stageStart] (double& stage)
    {
        // Adds to the stage instead of setting it, because `start` is ended twice: once after the
        // sample tables and once after the pointers and the pool are found.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        stage += now - stageStart;
        stageStart = now;
    };

    // Has to come before the render state is touched: until the engine is idle, the audio thread
    // may still be reading those fields.
    engine.resetWhenIdle();
    resetRenderState (engine, hostSampleRate);

    // Without this, a period with the live options sleeps to real time.
    engine.csound.SetHostImplementedAudioIO (true);
    // Set afresh at each start, since a reset drops the instance's options, and before the
    // compile, which fixes the period length. A refused option does not stop the start.
    applyCsoundOptions (engine.csound, liveCsoundOptions (periodFrames));
    endStage (times.reset);

    // The instances are built by the orchestra's own global code when the engine starts, not by
    // a second compile: the library's parser takes a process-wide lock that other instances
    // preparing at the same time would wait on while this one builds them.
    if (engine.csound.CompileCSD (withInstancePreallocation (csdText).toRawUTF8(), 1, 0) != 0)
    {
        result.error = "Fatal: Csound compilation failed";
        juce::Logger::outputDebugString (result.error);
        engine.csound.Reset(); // a failed start is never followed by a period
        return result;
    }
    endStage (times.compile);

    if (engine.csound.Start() != 0)
    {
        result.error = "Fatal: Csound could not start";
        juce::Logger::outputDebugString (result.error);
        engine.csound.Reset();
        return result;
    }
    {
        // The sample tables are made apart, in a compile of their own lines, so that only they
        // are kept from the memory the allocator holds free (see HeldFreeBlocks): the engine's
        // other memory takes it as before.
        const HeldFreeBlocks held (CsoundEngine::samplePoolTableBytes, heldBlocksAtMost);
        // A refusal is only logged and the start goes on: findSamplePool then finds no tables and
        // the tracks stay silent, while the rest of the engine works.
        if (engine.csound.CompileOrc (CsoundEngine::samplePoolText().c_str()) != 0)
            juce::Logger::outputDebugString ("The engine refused its sample tables");
    }
    endStage (times.start);

    // Notes start on their own frames; the instances are already built (2, not an export's 1).
    engine.csound.SetControlChannel ("exactStarts", 2.0);

    juce::Logger::outputDebugString ("Csound compiled successfully");
    // Read back from the instance rather than copied from `periodFrames`, so event start times are
    // reckoned with the period really in force.
    engine.ksmps = engine.csound.GetKsmps();
    juce::Logger::outputDebugString ("Csound samples per control cycle: " + juce::String (engine.ksmps));
    engine.frameInPeriod.store (0);
    engine.channels = 2;
    resolveChannelPointers (engine);
    engine.started.store (true);
    if (! engine.findSamplePool())
        juce::Logger::outputDebugString ("The orchestra has no sample tables: tracks stay silent");
    // Reached only by a start that succeeded, so failed attempts do not count as a rebuilt engine.
    engine.starts.fetch_add (1);
    endStage (times.start);
    result.ok = true;
    return result;
}

// One "prealloc" statement for each instrument played by events: the choke, the twelve tracks'
// voices, the effect lanes and the effect stop. Csound then makes these instances ahead of time,
// so a note started on the audio thread finds one ready up to the given count.
std::string instancePreallocationText()
{
    std::string text;
    const auto add = [&text] (int instrument, int count)
    {
        text += "prealloc " + std::to_string (instrument) + ", " + std::to_string (count) + "\n";
    };
    add (chokeInstrument, preallocatedChokes);
    for (int t = 0; t < channelTracks; ++t)
        add (firstVoiceInstrument + t, preallocatedVoicesPerTrack);
    for (const int instrument : fxLaneInstruments)
        add (instrument, preallocatedPerFxLane);
    add (fxStopInstrument, preallocatedPerFxLane);
    return text;
}

// Inserts the statements just before the last closing tag, after all the instrument definitions
// they name. A text without that tag is returned unchanged.
juce::String withInstancePreallocation (const juce::String& csdText)
{
    const auto end = csdText.lastIndexOf ("</CsInstruments>");
    if (end < 0)
        return csdText;
    return csdText.substring (0, end) + juce::String (instancePreallocationText()) + csdText.substring (end);
}

// Run after the instance has started and before it performs: a reset invalidates the pointers, so
// every start must find them again. A channel whose pointer comes back null still works, because
// writeChannel then goes by name.
void resolveChannelPointers (CsoundEngine& engine)
{
    auto& csound = engine.csound;
    auto& pointers = engine.channelPointers;
    TrackChannelNames names;
    buildTrackChannelNames (names);
    for (size_t t = 0; t < names.size(); ++t)
        for (size_t w = 0; w < names[t].size(); ++w)
            pointers.tracks[t][w] = csound.GetControlChannelPointer (names[t][w].c_str());
    // The name lists bound these loops, so the pointer arrays in CsoundEngine must be at least as
    // long as the lists.
    for (size_t i = 0; i < sendBusChannelNames.size(); ++i)
        pointers.sendBuses[i] = csound.GetControlChannelPointer (sendBusChannelNames[i]);
    for (size_t i = 0; i < lfoChannelNames.size(); ++i)
        pointers.lfos[i] = csound.GetControlChannelPointer (lfoChannelNames[i]);
    for (size_t i = 0; i < globalChannelNames.size(); ++i)
        pointers.globals[i] = csound.GetControlChannelPointer (globalChannelNames[i]);
    pointers.trackValues = findTrackValuesTable (csound);
    // Makes the first period copy the whole table of track values, even if no channel has been
    // written by then.
    engine.markChannelsWritten();
}

// The orchestra announces its table's number in a control channel. A missing channel, a number
// below 1 or any other size gives nullptr. The size check guards the copying: by trackValueIndex
// the last value, track 11 word 27, sits at 12 x 28 + 27 = 363, and a shorter table would be
// written past its end.
double* findTrackValuesTable (Csound& csound)
{
    bool ok = false;
    const double number = csound.GetControlChannel ("trackValuesTable", &ok);
    double* values = nullptr;
    if (! ok || number < 1.0 || csound.GetTable ((int) number, &values) != trackValuesTableSize)
        return nullptr;
    return values;
}

// Neither way marks the channels as written. A caller that writes track channels must call
// markChannelsWritten afterwards, as pushTrackChannels does, or the voices keep reading the older
// values.
void writeChannel (CsoundEngine& engine, double* pointer, const char* name, double value) noexcept
{
    if (pointer != nullptr)
        Csound::WriteControlChannel (pointer, value);
    else
        engine.csound.SetControlChannel (name, value);
}

//==============================================================================
void buildTrackChannelNames (TrackChannelNames& names)
{
    // Tracks count from 0 here but from 1 in the channel names, so track 11's names end in 12.
    for (int t = 0; t < channelTracks; ++t)
        for (int w = 0; w < channelsPerTrack; ++w)
            names[static_cast<size_t> (t)][static_cast<size_t> (w)] =
                std::string (trackChannelWords[static_cast<size_t> (w)]) + std::to_string (t + 1);
}

// Takes a bus number outside the range as the nearest valid one, so -1 reads bus 0.
SendBusSettingsInput sendBusSettings (const ProcessorParameters& p, int bus)
{
    const auto n = static_cast<size_t> (juce::jlimit (0, sendBusCount - 1, bus));
    SendBusSettingsInput s;
    s.effect = p.sendEffect[n]->getIndex();
    s.a = p.sendA[n]->get();
    s.b = p.sendB[n]->get();
    // Unlike `effect`, which is an effect's index itself, this choice has "none" at 0, and effect
    // k is choice k + 1.
    s.slotEffectChoice = p.sendSlotEffect[n]->getIndex();
    s.slotA = p.sendSlotA[n]->get();
    s.slotB = p.sendSlotB[n]->get();
    s.lowCut = p.sendLowCut[n]->get();
    s.highCut = p.sendHighCut[n]->get();
    s.volumeDb = p.sendVolume[n]->get();
    s.slotVolumeDb = p.sendSlotVolume[n]->get();
    return s;
}

// The order of the eleven values is relied on by pushSendBusChannels: 0 to 2 are the first slot, 3
// to 5 the second, 6 the keep flag, 7 and 8 the cuts, 9 and 10 the volumes. The second slot's code
// is sent plus one, so that 0 can mean an empty slot.
std::array<double, channelsPerSendBus> sendBusChannelValues (const SendBusSettingsInput& bus)
{
    const auto a = sendEffectToEngine (bus.effect, bus.a, bus.b);
    // Choice 0 gives -1, an empty slot; choices 1 to 16 give effects 0 to 15. Anything beyond
    // counts as empty too.
    const int k = bus.slotEffectChoice - 1;
    const bool slotOn = k >= 0 && k <= 15;
    SendEffectEngineValues b;
    if (slotOn)
        b = sendEffectToEngine (k, bus.slotA, bus.slotB);
    // Grit, Lo-fi and Ring mod in the second slot replace the first slot's sound rather than
    // joining it.
    const bool keep = slotOn && k != sendEffectGrit && k != sendEffectLoFi && k != sendEffectRingMod;

    return { a.code, a.p1, a.p2,
             slotOn ? b.code + 1.0 : 0.0, slotOn ? b.p1 : 0.0, slotOn ? b.p2 : 0.0,
             keep ? 1.0 : 0.0,
             static_cast<double> (lowCutHz (bus.lowCut)), static_cast<double> (highCutHz (bus.highCut)),
             static_cast<double> (bus.volumeDb), static_cast<double> (bus.slotVolumeDb) };
}

static_assert (CsoundEngine::sendSlots == 2 * sendBusCount, "two slots per send bus");

// Slot 0 always has an effect, so its index is asked directly; the second slot's choice is first
// checked for "none" and then lowered by one.
bool sendSlotUsesLines (const SendBusSettingsInput& bus, int slotInBus) noexcept
{
    if (slotInBus == 0)
        return sendEffectUsesLines (bus.effect);
    return bus.slotEffectChoice > 0 && sendEffectUsesLines (bus.slotEffectChoice - 1);
}

// With `onlyWithLinesMapped`, a slot whose effect needs delay lines that are not mapped yet keeps
// its former effect, so the audio thread never starts an effect on untouched pages. False means at
// least one slot was held and its new values are still to be pushed. Without the flag everything
// is written and the result is true.
bool pushSendBusChannels (const ProcessorParameters& parameters, CsoundEngine& engine, bool onlyWithLinesMapped)
{
    bool all = true;
    for (int n = 0; n < sendBusCount; ++n)
    {
        const auto settings = sendBusSettings (parameters, n);
        std::array<bool, 2> held {};
        if (onlyWithLinesMapped)
            for (int slot = 0; slot < 2; ++slot)
                held[(size_t) slot] = sendSlotUsesLines (settings, slot) && ! engine.sendSlotLinesMapped (2 * n + slot);
        all = all && ! held[0] && ! held[1];
        const auto values = sendBusChannelValues (settings);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // A held slot keeps its type and controls (slot B its keep flag too, which follows
            // its type); the cuts and the volumes never wait.
            if ((i < 3 && held[0]) || (i >= 3 && i < 7 && held[1]))
                continue;
            // For bus 2 and value 9, its volume, this is 2 x 11 + 9 = 31 of the 33 channels.
            const auto k = static_cast<size_t> (n) * channelsPerSendBus + i;
            writeChannel (engine, engine.channelPointers.sendBuses[k], sendBusChannelNames[k], values[i]);
        }
    }
    return all;
}

// The other half of the holding in pushSendBusChannels: once the lines are mapped here, a held
// slot's values go through at the next push. It takes a lock and touches whole lines, so it
// belongs on any thread but the audio thread. Slots already mapped are not mapped again.
void mapSendLinesInUse (const ProcessorParameters& parameters, CsoundEngine& engine)
{
    for (int n = 0; n < sendBusCount; ++n)
    {
        const auto settings = sendBusSettings (parameters, n);
        for (int slot = 0; slot < 2; ++slot)
            if (sendSlotUsesLines (settings, slot))
                engine.mapSendSlotLines (2 * n + slot);
    }
}

// An index outside the list takes the nearest rate; index 3 gives 2.0. Tracks 0 to 11 become the
// orchestra's 1 to 12, and any other value becomes 0, which names no track.
std::array<double, channelsPerLfo> lfoChannelValues (const LfoSlotSettings& lfo)
{
    static constexpr double rates[] = { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };
    const int rateIndex = juce::jlimit (0, 7, lfo.rateIndex);
    const int track = (lfo.track >= 0 && lfo.track <= 11) ? lfo.track + 1 : 0;
    return { static_cast<double> (lfo.shape), rates[rateIndex], static_cast<double> (lfo.depth),
             static_cast<double> (track), static_cast<double> (lfo.target) };
}

void pushLfoChannels (const ProcessorParameters& parameters, CsoundEngine& engine)
{
    for (int k = 0; k < lfoCount; ++k)
    {
        const auto values = lfoChannelValues (parameters.lfoSlotSettings (k));
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Slot 2's value 3, its track, lands at 2 x 5 + 3 = 13.
            const auto j = static_cast<size_t> (k) * channelsPerLfo + i;
            writeChannel (engine, engine.channelPointers.lfos[j], lfoChannelNames[j], values[i]);
        }
    }
}

// For each channel word, where its value sits in a track's record. The order must match
// trackChannelWords entry for entry: a swap still compiles but sends values to the wrong channels.
// EQ band b starts at word 16 + 3b, so band 2 at 22.
const std::array<int, channelsPerTrack> trackChannelRecordIndex {
    TrackChannelValues::volume, TrackChannelValues::filter, TrackChannelValues::pan,
    TrackChannelValues::pitch, TrackChannelValues::macroA, TrackChannelValues::macroB,
    TrackChannelValues::macroC, TrackChannelValues::decay, TrackChannelValues::djFilter,
    TrackChannelValues::resonance, TrackChannelValues::crush, TrackChannelValues::driveMode,
    TrackChannelValues::attack, TrackChannelValues::bellFreq, TrackChannelValues::bellGain,
    TrackChannelValues::bellQ,
    TrackChannelValues::eqFreq (0), TrackChannelValues::eqGain (0), TrackChannelValues::eqQ (0),
    TrackChannelValues::eqFreq (1), TrackChannelValues::eqGain (1), TrackChannelValues::eqQ (1),
    TrackChannelValues::eqFreq (2), TrackChannelValues::eqGain (2), TrackChannelValues::eqQ (2),
    TrackChannelValues::eqFreq (3), TrackChannelValues::eqGain (3), TrackChannelValues::eqQ (3)
};

// Writes all 12 x 28 values whether they changed or not. The names serve only where a pointer is
// null.
void pushTrackChannels (const TrackChannelTable& table, const TrackChannelNames& names, CsoundEngine& engine)
{
    for (size_t t = 0; t < static_cast<size_t> (channelTracks); ++t)
        for (size_t w = 0; w < static_cast<size_t> (channelsPerTrack); ++w)
            writeChannel (engine, engine.channelPointers.tracks[t][w], names[t][w].c_str(),
                          table[static_cast<int> (t)].get (trackChannelRecordIndex[w]));
    // Only the track channels reach the voices through the table of track values: the transport
    // and bus channels written every block leave it alone.
    engine.markChannelsWritten();
}

//==============================================================================
int fxInstrumentForType (int fxType) noexcept
{
    // A type outside 0 to 8 takes the nearest lane's instrument instead of reading past the list.
    return fxLaneInstruments[static_cast<size_t> (juce::jlimit (0, 8, fxType))];
}

// Indexes count from 0, so p[4], the table, is Csound's p5. The region fills the fields from 5 and
// the fifteen locks those from 10. The last field, the other tracks to choke, stays 0 here, and
// the start is 0: sendTrackNote fills in both. Velocity 127 gives 1.0.
NotePFields makeNoteEvent (int track, double durationSeconds, int velocity, int table,
                           const RegionFrameValues& region, const std::array<float, 15>& lockValues) noexcept
{
    NotePFields p {};
    p[0] = track + firstVoiceInstrument;
    p[1] = 0.0;
    p[2] = durationSeconds;
    p[3] = velocity / 127.0;
    p[4] = table;
    for (size_t i = 0; i < region.size(); ++i)
        p[5 + i] = region[i];
    for (size_t i = 0; i < lockValues.size(); ++i)
        p[10 + i] = lockValues[i];
    return p;
}

// The lead rounded to a whole number of host samples, so that a lane event moved ahead by it still
// falls on a host sample. An unusable rate gives no lead.
double liveFxLeadSeconds (double hostSampleRate) noexcept
{
    if (! (hostSampleRate > 0.0))
        return 0.0;
    const double hostSamples = std::round (hostSampleRate * fxLeadFrames / CsoundEngine::engineRate);
    return hostSamples / hostSampleRate;
}

// Twelve fields: the five parameters take 6 to 10 and the lead is last. appendFxScoreEvent writes
// the same order as text.
FxLanePFields makeFxLaneEvent (int fxType, double startTime, double stepDuration, int runLength,
                               bool continues, int preset, const std::array<float, 5>& params,
                               double leadSeconds) noexcept
{
    FxLanePFields p {};
    p[0] = fxInstrumentForType (fxType);
    p[1] = startTime;
    p[2] = stepDuration;
    p[3] = runLength;
    p[4] = continues ? 1.0 : 0.0;
    p[5] = preset;
    for (size_t i = 0; i < params.size(); ++i)
        p[6 + i] = params[i];
    p[11] = leadSeconds;
    return p;
}

int sendChokeEvent (CsoundEngine& engine, int track, double startSeconds) noexcept
{
    // All five of the choke's fields (no voice to release): an event short of the fields its
    // instrument reads makes the engine format a warning on every note.
    const double p[5] = { chokeInstrument, startSeconds, 0.01, static_cast<double> (track + firstVoiceInstrument), 0.0 };
    return engine.csound.Event ('i', p, 5, 0);
}

// Csound takes the whole part as the instrument and the fraction as a tag on the instance. The
// fraction stays below 1 even for the largest tag, so a tag can't spill into the next track's
// instrument. Tag 0 leaves the plain number, and tags above the limit share the last one.
double taggedVoiceInstrument (int track, int tag) noexcept
{
    return track + firstVoiceInstrument + (double) std::clamp (tag, 0, maxVoiceTag) / (maxVoiceTag + 1);
}

// The reverse of sendChokeEvent: the track field is 0 and the last field names one voice.
// `instrument` must be the very number the note was started with, as taggedVoiceInstrument gives
// it.
int sendVoiceReleaseEvent (CsoundEngine& engine, double instrument, double startSeconds) noexcept
{
    const double p[5] = { chokeInstrument, startSeconds, 0.01, 0.0, instrument };
    return engine.csound.Event ('i', p, 5, 0);
}

int sendFxStopEvent (CsoundEngine& engine, double startSeconds) noexcept
{
    const double p[3] = { fxStopInstrument, startSeconds, 0.01 };
    return engine.csound.Event ('i', p, 3, 0);
}

// Frames of the period come out negative: frame 0 lies one whole period before the event's zero.
// With 64 frames per period, frame 10 gives 10 - 64 + 0.5 = -53.5 frames, about -1.21 ms. The half
// frame keeps rounding errors from moving the start to a neighbouring frame. Negative frames count
// as 0.
double liveEventStartSeconds (int frame, int ksmps) noexcept
{
    return ((double) std::max (0, frame) - (double) ksmps + 0.5) / CsoundEngine::engineRate;
}

int sendNoteEvent (CsoundEngine& engine, const NotePFields& pfields) noexcept
{
    return engine.csound.Event ('i', pfields.data(), notePFieldCount, 0);
}

int sendFxLaneEvent (CsoundEngine& engine, const FxLanePFields& pfields) noexcept
{
    return engine.csound.Event ('i', pfields.data(), fxLanePFieldCount, 0);
}

int sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int length, int step,
                      double stepSeconds, double leadSeconds, CsoundEngine& engine) noexcept
{
    return sendFxStepEvents (lanes, rack, length, step, stepSeconds, leadSeconds,
                             [&engine] (const FxLanePFields& p) { sendFxLaneEvent (engine, p); });
}

// Checks everything before claiming the table, so a refused note marks nothing busy; the duration
// test is written to refuse NaN as well. True means the note was valid and handed over; the
// event's own result is not passed on.
bool sendTrackNote (CsoundEngine& engine, int track, int slot, double durationSeconds, int velocity,
                    const RegionFrameValues& region, const std::array<float, 15>& lockValues,
                    const std::array<int, 12>& chokeGroups, double startSeconds, int tag) noexcept
{
    if (track < 0 || track > 11 || slot < 0 || slot > 7 || ! (durationSeconds > 0.0))
        return false;

    // The note chokes its own track's older voices itself as it starts, and those of the other
    // tracks in its choke group named in its last field: one event, where a choke event of each
    // would cost an event and an instance more.
    int chokedTracks = 0;
    // Group 0 means no group. When tracks 2, 5 and 7 share a group, a note on track 2 sets bits 5
    // and 7: 32 + 128 = 160.
    const int group = chokeGroups[static_cast<size_t> (track)];
    if (group != 0)
        for (int other = 0; other < 12; ++other)
            if (other != track && chokeGroups[static_cast<size_t> (other)] == group)
                chokedTracks |= 1 << other;

    // Claimed before the event is sent, so the table already counts as in use when the voice
    // starts to read it.
    engine.claimVoiceSlot (track, slot, durationSeconds);
    auto p = makeNoteEvent (track, durationSeconds, velocity, sampleTableNumber (track, slot), region, lockValues);
    p[0] = taggedVoiceInstrument (track, tag);
    p[1] = startSeconds;
    p[notePFieldCount - 1] = chokedTracks;
    sendNoteEvent (engine, p);
    return true;
}

// Chokes only the tracks flagged as looping; voices of the other tracks play on to their own ends.
// The lane effects are stopped in every case.
void stopAllVoices (CsoundEngine& engine, const std::array<bool, 12>& trackLoops, double startSeconds) noexcept
{
    sendFxStopEvent (engine, startSeconds);
    for (int t = 0; t < 12; ++t)
        if (trackLoops[static_cast<size_t> (t)])
            sendChokeEvent (engine, t, startSeconds);
}

//==============================================================================
bool buildTableLoadLine (int table, const juce::String& path, ScoreLine& out)
{
    // Emptied first, so that a refused call doesn't leave an earlier statement in the line.
    out.text[0] = '\0';
    if (table < 1 || table > 96 || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    // Checked byte by byte as UTF-8: the bytes of non-ASCII letters are all 0x80 or above and
    // pass.
    const std::string utf8 = path.toStdString();
    for (const char ch : utf8)
    {
        const auto c = static_cast<unsigned char> (ch);
        // The score reader ends a string at a quote and treats a backslash as an escape.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\')
            return false;
    }

    // For table 9 this gives: f 9 0 0 1 "/a/b.wav" 0 0 0. Size 0 has Csound's GEN01 take the
    // table's length from the file, and the last 0 reads all of its channels.
    std::string line = "f ";
    appendInt (line, table);
    line += " 0 0 1 \"";
    line += utf8;
    line += "\" 0 0 0";
    return copyIntoLine (line, out);
}

bool buildAuditionChokeLine (int track, ScoreLine& out)
{
    out.text[0] = '\0';
    if (track < 0 || track > 11)
        return false;
    // The choke's instrument number is spelled out in this text, so renumbering chokeInstrument
    // means changing it here too.
    std::string line = "i 1 0 0.01 ";
    appendInt (line, track + firstVoiceInstrument);
    return copyIntoLine (line, out);
}

// The text form of the event makeNoteEvent builds, at full velocity and starting at once; the two
// must keep the same field order.
bool buildAuditionNoteLine (int track, double durationSeconds, int table,
                            const RegionFrameValues& region, ScoreLine& out)
{
    out.text[0] = '\0';
    if (track < 0 || track > 11 || table < 1 || table > 96)
        return false;

    std::string line = "i ";
    appendInt (line, track + firstVoiceInstrument);
    line += " 0 " + scoreNumber (durationSeconds, 6) + " 1.0 ";
    appendInt (line, table);
    // The first four region values go out as whole numbers, the fifth with six decimals.
    for (int i = 0; i < 4; ++i)
        line += " " + scoreNumber (region[static_cast<size_t> (i)], 0);
    line += " " + scoreNumber (region[4], 6);
    // The fifteen locks and the other tracks to choke (none): all 0.
    for (int i = 0; i < 16 && line.size() + 2 < static_cast<size_t> (ScoreLine::capacity); ++i)
        line += " 0";
    return copyIntoLine (line, out);
}

// Both lines are built before either is queued, so a note that can't be written doesn't silence
// what is playing.
bool queueAudition (CsoundEngine& engine, int track, int slot, bool fullDefaultRegion, bool loops,
                    const RegionFrameValues& region)
{
    if (track < 0 || track > 11 || slot < 0 || slot > 7)
        return false;

    const int frames = engine.sampleFrames[static_cast<size_t> (track)][static_cast<size_t> (slot)].load();
    const double duration = auditionDurationSeconds (frames, fullDefaultRegion, loops, region);

    ScoreLine choke, note;
    if (! buildAuditionChokeLine (track, choke)
        || ! buildAuditionNoteLine (track, duration, sampleTableNumber (track, slot), region, note))
        return false;

    // The choke goes first, so it ends the track's earlier voice and not the new note. If it is
    // dropped the note is still tried, but the result is false.
    const bool choked = engine.queueScoreLine (choke);
    engine.claimVoiceSlot (track, slot, duration);
    return engine.queueScoreLine (note) && choked;
}

// The order of the tests matters: a slot without a sample gets one second, and a full default
// region plays its whole length even when it loops. Other loops stop after two seconds. Otherwise
// the region decides: frames 11025 to 33075 give 0.5 s.
double auditionDurationSeconds (int frames, bool fullDefaultRegion, bool loops, const RegionFrameValues& region) noexcept
{
    if (frames <= 0)
        return 1.0;
    if (fullDefaultRegion)
        return frames / static_cast<double> (CsoundEngine::engineRate);
    if (loops)
        return 2.0;
    return (region[1] - region[0]) / CsoundEngine::engineRate;
}

void appendFxScoreEvent (juce::String& out, int step, int fxType, int runLength, bool tie,
                         int preset, const std::array<float, 5>& params, double stepBeats, double leadBeats)
{
    // Start and step length are in beats, but the lead handed to the instrument is in seconds. The
    // event moves ahead only when there is room: with steps of 0.25 and a lead of 0.01, step 4
    // starts at 0.99, while step 0 stays at 0 and is given a lead of 0.
    double start = step * stepBeats;
    double lead = 0.0;
    if (leadBeats > 0.0 && leadBeats <= start)
    {
        start -= leadBeats;
        lead = static_cast<double> (fxLeadFrames) / CsoundEngine::engineRate;
    }

    std::string line = "i";
    appendInt (line, fxInstrumentForType (fxType));
    line += " " + scoreNumber (start, 6);
    line += " " + scoreNumber (stepBeats, 6);
    line += " ";
    appendInt (line, runLength);
    line += tie ? " 1 " : " 0 ";
    appendInt (line, preset);
    for (const float v : params)
        line += " " + scoreNumber (v, 6);
    line += " " + scoreNumber (lead, 6);
    line += "\n";
    out << juce::String (line);
}
} // namespace grovik

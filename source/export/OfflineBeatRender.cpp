// The render half of the export service: the snapshot taken on the message thread, and the
// offline engine run on the service's thread that turns it into a WAV file.

#include "export/AudioExportService.h"
#include "export/ExportAudioFiles.h"

#include "engine/ExportScore.h"
#include "engine/GrovikAudioProcessor.h"
#include "engine/PageMapping.h"
#include "engine/SampleTableLoader.h"
#include "engine/TrackSoundSettings.h"
#include "export/OfflineEngineLock.h"
#include "model/ProgramFolders.h"
#include "model/RegularFiles.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr int sendLockParams[] = { lockSend1, lockSend2, lockSend3 };
// LFO targets "Send 1", "Send 2" and "Send 3".
constexpr int firstSendLfoTarget = 7, lastSendLfoTarget = 9;
// A track's send amounts among its channel words: "delay" (Send 3), "macroB" (Send 1), "macroC" (Send 2).
constexpr int sendChannelWords[] = { 1, 5, 6 };
constexpr double fadeSeconds = 0.01;
} // namespace

//==============================================================================
void AudioExportService::prepareRender (const ExportJob& job)
{
    auto& s = snapshot;
    s.renderBeat = job.beat;
    const auto [startBar, endBar] = projectState.getLoopBars (job.beat);
    const auto muted = getMutedTracks();

    s.tempo = processor.getTempo();
    s.targetFile = job.targetFile;
    targetFile = job.targetFile;

    for (auto& list : s.loopEvents)
        list.clear();
    s.renderTracks.clear();

    const auto* slot = projectState.getBeatSlot (job.beat);
    for (int t = 0; t < numTracks; ++t)
    {
        const bool takesPart = job.track < 0 ? muted.count (t) == 0 : t == job.track;
        if (! takesPart)
            continue;
        s.renderTracks.insert (t);
        if (slot == nullptr)
            continue;
        for (auto note : slot->events[(size_t) t])
            if (note.step / stepsPerBar >= startBar && note.step / stepsPerBar <= endBar)
            {
                note.step -= startBar * stepsPerBar;
                s.loopEvents[(size_t) t].push_back (note);
            }
    }

    s.loopBeats = (endBar - startBar + 1) * 4;
    s.isStem = job.track >= 0;
    s.stemTrack = job.track;
    s.includeSends = job.track < 0 || job.withSends;
    s.fxWindow = job.track < 0 ? projectState.buildFxLaneWindow (job.beat) : FxLaneWindow {};

    s.stepLocks = projectState.getLoopStepLocks (job.beat);
    if (s.isStem && ! s.includeSends)
        for (const int param : sendLockParams)
            for (int step = 0; step < numSteps; ++step)
                setStepLock (s.stepLocks, job.track, param, step, 0);

    for (int t = 0; t < numTracks; ++t)
        s.regions[(size_t) t] = projectState.getSampleRegion (t);

    // Everything else the render needs is copied here as well, so the render thread reads nothing
    // of the live project or the host parameters while the user goes on editing.
    s.swing = projectState.getSwingSettings();
    s.kitFiles = currentKitFiles();
    s.signatureHash = hashSignature (buildCacheSignature (s.kitFiles));

    auto& loader = processor.getSampleLoader();
    auto& offline = processor.getOfflineEngine();
    auto& parameters = processor.getParameters();
    const TrackChannelTable channels (parameters);
    for (int t = 0; t < numTracks; ++t)
    {
        // Only the tracks that take part hold their tables from a load.
        auto& held = s.samples[(size_t) t];
        held = s.renderTracks.count (t) != 0 ? loader.holdCurrentSample (t) : SampleTableLoader::HeldSample {};
        const int current = held.track == t ? held.slot : juce::jlimit (0, 7, processor.getSampleStore().currentSlot[(size_t) t].load());
        s.slots[(size_t) t] = current;
        for (int k = 0; k < 8; ++k)
            s.tableFrames[(size_t) t][(size_t) k] = offline.sampleFrames[(size_t) t][(size_t) k].load();
        // A sample the live engine does not hold gets its length when its file is read.
        if (held.track == t)
            s.tableFrames[(size_t) t][(size_t) current] = held.live ? held.frames : 0;
        const auto* choke = parameters.choke[(size_t) t];
        s.chokes[(size_t) t] = choke != nullptr ? choke->getIndex() : 0;
        for (int w = 0; w < channelsPerTrack; ++w)
            s.trackChannels[(size_t) t][(size_t) w] = channels[t].get (trackChannelRecordIndex[(size_t) w]);
        if (! s.includeSends)
            for (const int w : sendChannelWords)
                s.trackChannels[(size_t) t][(size_t) w] = 0.0;
    }

    for (int n = 0; n < sendBusCount; ++n)
    {
        const auto values = sendBusChannelValues (sendBusSettings (parameters, n));
        std::copy (values.begin(), values.end(), s.sendBusChannels.begin() + n * channelsPerSendBus);
    }
    for (int k = 0; k < lfoCount; ++k)
    {
        auto values = lfoChannelValues (parameters.lfoSlotSettings (k));
        const int target = (int) values[4];
        if (! s.includeSends && target >= firstSendLfoTarget && target <= lastSendLfoTarget)
            values[2] = 0.0;
        std::copy (values.begin(), values.end(), s.lfoChannels.begin() + k * channelsPerLfo);
    }
    s.master = parameters.masterBusSettings();

    renderFailure.clear();
    renderSucceeded.store (false);
}

//==============================================================================
juce::String AudioExportService::buildCsdText()
{
    const auto& s = snapshot;
    ExportScoreInputs in;
    in.tableFrames = s.tableFrames;
    in.notes = s.loopEvents;
    in.loopBeats = s.loopBeats;
    in.tempo = s.tempo;
    in.slots = s.slots;
    in.tracks = s.renderTracks;
    in.setSwing (s.swing);
    in.fxWindow = s.isStem ? nullptr : &s.fxWindow;
    in.regions = &s.regions;
    in.chokeGroups = s.chokes;
    in.locks = &s.stepLocks;

    const auto lines = buildExportScore (in);
    if (lines.empty())
        return {};

    // The sample tables are made empty, at their exact length, by the orchestra's header when the
    // engine starts, and filled by the program after the start (fillSampleTables), so no path
    // reaches the score and no table needs a compile of its own.
    juce::String tables;
    for (int t = 0; t < numTracks; ++t)
    {
        int table = 0, frames = 0;
        if (getSampleTable (t, table, frames))
            tables << "giBrindlexSampleTable" << t << " ftgen " << table << ", 0, -" << frames * 2 << ", -2, 0\n";
    }
    const int instrumentsEnd = offlineCsdText.lastIndexOf ("</CsInstruments>");
    juce::String text = instrumentsEnd < 0 ? offlineCsdText
                                           : offlineCsdText.substring (0, instrumentsEnd) + tables
                                                 + offlineCsdText.substring (instrumentsEnd);
    text << "\n";
    for (const auto& line : lines)
        text << line;
    return text + csdTail;
}

bool AudioExportService::getSampleTable (int track, int& table, int& frames) const
{
    const auto& s = snapshot;
    if (s.renderTracks.count (track) == 0)
        return false;
    const int slot = s.slots[(size_t) track];
    table = sampleTableNumber (track, slot);
    frames = s.tableFrames[(size_t) track][(size_t) slot];
    // The live engine's table is copied whatever became of its file; a sample it did not hold
    // was read before the score, and has frames only when it can be played.
    return frames > 0;
}

juce::File AudioExportService::getTableFile (int track) const
{
    const auto file = fileForAbsolutePath (snapshot.samples[(size_t) track].table.path);
    return file.existsAsFile() ? file : juce::File();
}

bool AudioExportService::readChosenSamples()
{
    auto& s = snapshot;
    auto& loader = processor.getSampleLoader();
    for (const int t : s.renderTracks)
    {
        if (s.samples[(size_t) t].live)
            continue;
        const auto& kit = s.kitFiles[(size_t) t];
        auto& frames = s.tableFrames[(size_t) t][(size_t) s.slots[(size_t) t]];
        // A track that chose no file plays nothing, as it does live.
        frames = 0;
        if (kit.path.isEmpty())
            continue;

        // Read whole, as an engine start reads it, once per version of the file.
        auto& decoded = decodedTables[(size_t) t];
        if (! decoded.chosen || decoded.path != kit.path || decoded.version != kit.version)
        {
            decoded = {};
            auto read = loader.readFileSample (t, kit.path);
            const char* reason = nullptr;
            if (read.frames > 0 && read.version != kit.version)
                reason = changedSampleReason;
            else if (read.frames <= 0)
                reason = ! read.version.exists ? missingSampleReason : read.changed ? changedSampleReason : badSampleReason;
            if (reason != nullptr)
            {
                juce::Logger::outputDebugString ("The sample " + kit.path + " of track " + juce::String (t + 1)
                                                 + " could not be played for beat " + juce::String (s.renderBeat) + ": "
                                                 + (read.frames > 0 ? juce::String ("it changed after the export was asked for")
                                                    : read.problem.isNotEmpty() ? read.problem
                                                                                : juce::String ("it could not be read")));
                renderFailure = reason;
                return false;
            }
            decoded.chosen = true;
            decoded.path = kit.path;
            decoded.version = read.version;
            decoded.frames = read.frames;
            decoded.gain = read.gain;
            decoded.samples = std::move (read.samples);
        }
        frames = decoded.frames;
        if (threadShouldExit())
            return false;
    }
    return true;
}

bool AudioExportService::fillSampleTables()
{
    auto& engine = processor.getOfflineEngine();
    auto& loader = processor.getSampleLoader();
    // Tables can be made from now on, until the reset after the render.
    engine.started.store (true);
    for (int t = 0; t < numTracks; ++t)
    {
        int table = 0, frames = 0;
        if (! getSampleTable (t, table, frames))
            continue;
        double* values = nullptr;
        if (engine.csound.GetTable (table, &values) != frames * 2 || values == nullptr)
            return false;

        // What the live engine plays, as it plays it: the file may have been written over,
        // replaced or deleted since it was loaded, and plays its new sound only once loaded again.
        auto& held = snapshot.samples[(size_t) t];
        const bool live = held.live;
        const bool copied = loader.copyHeldSample (held, values);
        held.release();
        if (copied)
            continue;

        // Not held by the live engine: the chosen file, read whole before the score. Held, but no
        // longer (the engine started again since the export began): the loaded file as the loader
        // left it (44.1 kHz, two or more channels), decoded once and kept while it stays the same
        // file. Either is filled the way the live engine's tables are, at the same level.
        auto& decoded = decodedTables[(size_t) t];
        if (live && ! decodeLoadedFile (t, frames))
            return false;
        if (decoded.frames != frames || decoded.samples.getNumChannels() < 2)
            return false;
        CsoundEngine::copyStereoFrames (values, decoded.samples.getReadPointer (0), decoded.samples.getReadPointer (1),
                                        frames, decoded.gain);
        if (threadShouldExit())
            return false;
    }
    return true;
}

bool AudioExportService::decodeLoadedFile (int track, int frames)
{
    const auto file = getTableFile (track);
    if (file == juce::File())
        return false;
    auto& decoded = decodedTables[(size_t) track];
    const auto version = fileVersionOf (file);
    if (! decoded.chosen && decoded.path == file.getFullPathName() && decoded.version == version && decoded.frames == frames)
        return true;
    decoded = {};
    if (! readTableSamples (file, formatManager, frames, decoded.samples, decoded.gain))
        return false;
    decoded.path = file.getFullPathName();
    decoded.version = version;
    decoded.frames = frames;
    return true;
}

void AudioExportService::pushRenderChannels()
{
    const auto& s = snapshot;
    auto& csound = processor.getOfflineEngine().csound;
    csound.SetControlChannel ("tempo", s.tempo);
    for (size_t i = 0; i < s.sendBusChannels.size(); ++i)
        csound.SetControlChannel (sendBusChannelNames[i], s.sendBusChannels[i]);
    for (size_t i = 0; i < s.lfoChannels.size(); ++i)
        csound.SetControlChannel (lfoChannelNames[i], s.lfoChannels[i]);
    csound.SetControlChannel ("lfoLive", 0.0);
    csound.SetControlChannel ("exactStarts", 1.0);
    // The voices read the track settings from the orchestra's table of track values, which the
    // render fills once: its channels hold still.
    auto* trackValues = findTrackValuesTable (csound);
    for (size_t t = 0; t < (size_t) numTracks; ++t)
        for (size_t w = 0; w < (size_t) channelsPerTrack; ++w)
        {
            csound.SetControlChannel (trackChannelNames[t][w].c_str(), s.trackChannels[t][w]);
            if (trackValues != nullptr)
                trackValues[trackValueIndex (t, w, (size_t) channelsPerTrack)] = s.trackChannels[t][w];
        }
}

bool AudioExportService::performOffline (const juce::String& csd, juce::AudioBuffer<float>& rendered, bool logFailures)
{
    auto& engine = processor.getOfflineEngine();
    auto& csound = engine.csound;
    const auto beatText = juce::String (snapshot.renderBeat);

    // Whatever ran on this instance before (a stopped render included) is gone before this one.
    csound.Reset();

    if (csd.isEmpty() || csound.CompileCSD (csd.toRawUTF8(), 1, 0) != 0 || threadShouldExit())
    {
        if (logFailures)
            juce::Logger::outputDebugString ("Csound compile failed for beat " + beatText);
        csound.Reset();
        return false;
    }

    if (csound.Start() != 0)
    {
        if (logFailures)
            juce::Logger::outputDebugString ("Csound start failed for beat " + beatText);
        // A failed start is reset and never performed.
        csound.Reset();
        return false;
    }

    if (! fillSampleTables())
    {
        if (logFailures)
            juce::Logger::outputDebugString ("Sample tables could not be filled for beat " + beatText);
        engine.started.store (false);
        csound.Reset();
        return false;
    }

    // The orchestra's header declares its channels with neutral values when the engine starts,
    // so the render's values go in after the start, before the first period.
    pushRenderChannels();

    // The engine writes no file: each period's output is taken from its buffer, at full
    // resolution, until the score ends.
    const int ksmps = csound.GetKsmps();
    const int nchnls = csound.GetNchnls();
    const int right = nchnls > 1 ? 1 : 0;
    rendered.setSize (2, (int) std::ceil (snapshot.loopBeats * 60.0 / snapshot.tempo * CsoundEngine::engineRate) + 4 * ksmps);
    // Megabytes of fresh memory, whose pages are mapped in one call rather than one fault each as
    // the periods reach them (faults were a large part of an export's time).
    for (int c = 0; c < 2; ++c)
        mapForWriting (rendered.getWritePointer (c), (size_t) rendered.getNumSamples() * sizeof (float));
    int frames = 0;

    engine.running.store (true);
    bool stopped = ksmps <= 0 || nchnls <= 0;
    while (! stopped && csound.PerformKsmps() == 0)
    {
        if (frames + ksmps > rendered.getNumSamples())
            rendered.setSize (2, rendered.getNumSamples() * 2, true, false, true);
        const double* out = csound.GetSpout();
        auto* l = rendered.getWritePointer (0, frames);
        auto* r = rendered.getWritePointer (1, frames);
        for (int i = 0; i < ksmps; ++i)
        {
            l[i] = (float) out[i * nchnls];
            r[i] = (float) out[i * nchnls + right];
        }
        frames += ksmps;
        stopped = threadShouldExit();
    }
    rendered.setSize (2, frames, true, false, true);
    engine.running.store (false);
    engine.started.store (false);
    csound.Reset();
    return ! stopped;
}

void AudioExportService::finishRender (bool ok)
{
    // Loads may take the tables the render held again.
    for (auto& held : snapshot.samples)
        held.release();
    if (ok)
        writeCacheKey (juce::File (snapshot.targetFile), snapshot.signatureHash);
    renderSucceeded.store (ok);
    triggerAsyncUpdate();
}

void AudioExportService::renderCurrentJob()
{
    getExportsFolder().createDirectory();

    const OfflineEngineLock engineLock (processor.getOfflineEngine());
    if (! engineLock.owns() || threadShouldExit() || ! readChosenSamples())
    {
        finishRender (false);
        return;
    }

    if (snapshot.isStem)
    {
        renderStem (makePartFile (juce::File (snapshot.targetFile)));
        return;
    }

    const auto csd = buildCsdText();
    const auto folder = getBeatRenderFolder (snapshot.renderBeat);
    if (folder == juce::File() || ! folder.createDirectory())
    {
        finishRender (false);
        return;
    }
    const auto out = folder.getChildFile ("original.wav");
    out.deleteFile();
    juce::Logger::outputDebugString ("Rendering beat " + juce::String (snapshot.renderBeat) + " to " + out.getFullPathName());

    auto buffer = std::make_unique<juce::AudioBuffer<float>>();
    if (! performOffline (csd, *buffer, true))
    {
        finishRender (false);
        return;
    }
    if (buffer->getNumSamples() == 0)
    {
        juce::Logger::outputDebugString ("Csound produced no output for beat " + juce::String (snapshot.renderBeat));
        finishRender (false);
        return;
    }

    const double rate = CsoundEngine::engineRate;
    sampleRate = rate;

    MasterBus::processOffline (buffer->getWritePointer (0), buffer->getWritePointer (1), buffer->getNumSamples(), rate,
                               snapshot.master);
    trimAndFade (*buffer, rate, snapshot.loopBeats, snapshot.tempo);
    // Encoded once, for the render folder's file and the export.
    juce::MemoryBlock wav;
    bool ok = encodeWav16 (*buffer, rate, wav) && writeFileBytes (out, wav, FileDurability::workFile);
    renderedBuffer = std::move (buffer);

    if (ok)
    {
        // Written from the encoded bytes with every write checked, never copied from the file: a
        // copy counts bytes a full disk never took. A part that cannot become the export does not
        // stay in Exports.
        const juce::File target (snapshot.targetFile);
        const auto part = makePartFile (target);
        ok = writeFileBytes (part, wav) && part.moveFileTo (target);
        if (! ok)
            part.deleteFile();
    }
    finishRender (ok);
}

void AudioExportService::renderStem (const juce::File& partFile)
{
    const auto folder = getBeatRenderFolder (snapshot.renderBeat);
    if (folder != juce::File())
        folder.createDirectory();
    if (threadShouldExit())
    {
        finishRender (false);
        return;
    }

    const auto csd = buildCsdText();
    partFile.deleteFile();
    juce::AudioBuffer<float> buffer;
    bool ok = performOffline (csd, buffer, false) && buffer.getNumSamples() > 0;
    if (ok)
    {
        const double rate = CsoundEngine::engineRate;
        sampleRate = rate;
        trimAndFade (buffer, rate, snapshot.loopBeats, snapshot.tempo);
        ok = writeWavFile (partFile, buffer, rate) && partFile.moveFileTo (juce::File (snapshot.targetFile));
    }
    if (! ok)
        partFile.deleteFile();
    finishRender (ok);
}

//==============================================================================
void AudioExportService::trimAndFade (juce::AudioBuffer<float>& buffer, double rate, int loopBeats, double tempo)
{
    if (! (tempo > 0.0) || ! (rate > 0.0))
        return;
    const int n = (int) std::round (loopBeats * 60.0 / tempo * rate);
    const int length = buffer.getNumSamples();
    if (length == n)
        return;

    if (length < n)
    {
        buffer.setSize (buffer.getNumChannels(), n, true, true, false);
        return;
    }

    buffer.setSize (buffer.getNumChannels(), n, true, false, false);
    const int d = std::min (n, (int) (rate * fadeSeconds));
    if (d <= 0 || buffer.hasBeenCleared())
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c, n - d);
        float gain = 1.0f;
        const float step = 1.0f / (float) d;
        for (int i = 0; i < d; ++i)
        {
            samples[i] *= gain;
            gain -= step;
        }
    }
}

bool AudioExportService::writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    return writeWav16File (file, buffer, rate);
}
} // namespace grovik

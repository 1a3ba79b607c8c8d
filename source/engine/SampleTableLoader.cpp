#include "engine/SampleTableLoader.h"

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/PageMapping.h"
#include "engine/SampleRateConversion.h"
#include "engine/WorkAlongside.h"
#include "model/RegularFiles.h"
#include "model/SampleFileCheck.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace grovik
{
namespace
{
// Moves an end time later, never earlier, against the audio thread's own updates.
void raiseEndTime (std::atomic<std::int64_t>& endTime, std::int64_t atLeast) noexcept
{
    auto current = endTime.load();
    while (current < atLeast && ! endTime.compare_exchange_weak (current, atLeast))
    {
    }
}

bool isValidTableSlot (int slot) noexcept
{
    return slot >= 0 && slot < FactorySampleStore::tablesPerTrack;
}

constexpr int maxConvertedNameLength = 120;

// Why a file whose samples did not fit in memory was refused.
constexpr const char* noMemoryProblem = "its samples do not fit in memory";

} // namespace

SampleTableLoader::SampleTableLoader (FactorySampleStore& s, CsoundEngine& liveEngine, CsoundEngine& offlineEngine,
                                      juce::AudioFormatManager& f, juce::File folder)
    : store (s), live (liveEngine), offline (offlineEngine), formats (f), conversionFolder (std::move (folder))
{
}

SampleTableLoader::~SampleTableLoader()
{
    stopRequests();
    dropEngineStartRead();
}

void SampleTableLoader::stopRequests()
{
    std::unique_ptr<RequestThread> thread;
    {
        const juce::ScopedLock sl (requestLock);
        requestsStopped = true;
        for (auto& r : requested)
            r.reset();
        thread = std::move (requestThread);
    }
    // Asked to stop and waited for, never killed: a load in progress finishes first.
    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        thread->notify();
        thread->waitForThreadToExit (-1);
    }
}

std::optional<juce::String> SampleTableLoader::chooseOption (int track, int option)
{
    if (! isValidTrack (track) || option < 1)
        return std::nullopt;
    store.setSampleOption (track, option);
    auto path = store.factoryOptionPath (track, option);
    noteChosenFile (track, path);
    return path;
}

std::optional<juce::String> SampleTableLoader::chooseCustomSample (int track, const juce::String& path)
{
    if (! isValidTrack (track))
        return std::nullopt;
    store.setCustomSample (track, path);
    noteChosenFile (track, path);
    return path;
}

void SampleTableLoader::noteChosenFile (int track, const juce::String& path)
{
    ChosenFile chosen { path, fileVersionOf (fileForAbsolutePath (path)) };
    const juce::SpinLock::ScopedLockType sl (chosenLock);
    chosenFiles[(size_t) track] = std::move (chosen);
}

void SampleTableLoader::selectTrackSampleOption (int track, int option)
{
    if (const auto path = chooseOption (track, option))
        loadTrackSample (track, *path);
}

void SampleTableLoader::setTrackCustomSample (int track, const juce::String& path)
{
    if (const auto chosen = chooseCustomSample (track, path))
        loadTrackSample (track, *chosen);
}

void SampleTableLoader::requestTrackSampleOption (int track, int option)
{
    if (const auto path = chooseOption (track, option))
        request (track, *path);
}

void SampleTableLoader::requestTrackCustomSample (int track, const juce::String& path)
{
    if (const auto chosen = chooseCustomSample (track, path))
        request (track, *chosen);
}

void SampleTableLoader::request (int track, const juce::String& path)
{
    const juce::ScopedLock sl (requestLock);
    if (requestsStopped)
        return;
    requested[(size_t) track] = path;
    if (requestThread == nullptr)
    {
        requestThread = std::make_unique<RequestThread> (*this);
        requestThread->startThread();
    }
    requestThread->notify();
}

void SampleTableLoader::RequestThread::run()
{
    while (! threadShouldExit())
        if (! loader.runNextRequest())
            wait (-1);
}

bool SampleTableLoader::runNextRequest()
{
    int track = -1;
    juce::String path;
    int generation = 0;
    {
        const juce::ScopedLock sl (requestLock);
        for (int t = 0; t < numTracks && track < 0; ++t)
            if (requested[(size_t) t].has_value())
            {
                track = t;
                path = *requested[(size_t) t];
                requested[(size_t) t].reset();
            }
        if (track < 0)
            return false;
        requestRunning = true;
        generation = requestGeneration.load();
    }
    try
    {
        // A reload that dropped this request since it was taken has the newer say.
        const juce::ScopedLock sl (pendingLock);
        if (generation == requestGeneration.load())
            loadUnlocked (track, path);
    }
    catch (...)
    {
        // One file that could not be loaded never ends the thread every later load waits for.
        juce::Logger::writeToLog ("The sample " + path + " could not be loaded for track " + juce::String (track + 1));
    }
    requestRunning = false;
    return true;
}

void SampleTableLoader::dropRequests()
{
    const juce::ScopedLock sl (requestLock);
    for (auto& r : requested)
        r.reset();
    ++requestGeneration;
}

bool SampleTableLoader::waitForRequestedLoads (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        {
            const juce::ScopedLock sl (requestLock);
            if (! requestRunning.load()
                && std::none_of (requested.begin(), requested.end(), [] (const auto& r) { return r.has_value(); }))
                return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        juce::Thread::sleep (1);
    }
}

void SampleTableLoader::reloadAllTrackSamples (bool alongside)
{
    dropRequests();
    for (int t = 0; t < numTracks; ++t)
    {
        const int option = store.sampleOption[(size_t) t];
        if (option == 0)
            alongside ? requestTrackCustomSample (t, store.customPath[(size_t) t]) : setTrackCustomSample (t, store.customPath[(size_t) t]);
        else if (option >= 1 && option <= store.factoryOptionCount[(size_t) t])
            alongside ? requestTrackSampleOption (t, option) : selectTrackSampleOption (t, option);
    }
}

void SampleTableLoader::loadTrackSample (int track, const juce::String& path)
{
    if (! isValidTrack (track))
        return;
    const juce::ScopedLock sl (pendingLock);
    loadUnlocked (track, path);
}

bool SampleTableLoader::loadUnlocked (int track, const juce::String& path)
{
    const int current = juce::jlimit (0, 7, store.currentSlot[(size_t) track].load());
    const auto clock = live.framesPerformed.load();
    auto& ends = live.voiceEnds[(size_t) track];

    int freeSlot = -1;
    for (int k = 1; k < FactorySampleStore::tablesPerTrack; ++k)
    {
        const int s = (current + k) % FactorySampleStore::tablesPerTrack;
        if (ends[(size_t) s].load() <= clock && ! isHeld (track, s))
        {
            freeSlot = s;
            break;
        }
    }

    // A slot is no use without a table to put the sample in: the file is read only once one is.
    if (freeSlot >= 0 && live.started.load() && ! live.canStoreSample (track, freeSlot, takeableSlots()))
        freeSlot = -1;
    juce::String problem;
    const auto load = freeSlot >= 0 ? loadTable (track, freeSlot, path, problem) : TableLoad::notNow;
    if (load == TableLoad::refused)
    {
        // The track keeps the sample it has; the user hears why.
        pending[(size_t) track].reset();
        reportRefused (track, path, problem);
        return true;
    }
    if (load == TableLoad::done)
    {
        pending[(size_t) track].reset();
        raiseEndTime (ends[(size_t) freeSlot], clock + reserveNewFrames);
        raiseEndTime (ends[(size_t) current], clock + releaseOldFrames);
        // Only now may new notes name the table: it is filled.
        store.currentSlot[(size_t) track].store (freeSlot);
        return true;
    }

    pending[(size_t) track] = path;
    return false;
}

void SampleTableLoader::retryPendingSampleLoads()
{
    // The timer calls this on the message thread: while an engine start on a host's thread holds
    // the lock, it tries again at the next tick rather than wait for the start to finish.
    const juce::ScopedTryLock sl (pendingLock);
    if (! sl.isLocked())
        return;
    for (int t = 0; t < numTracks; ++t)
        if (pending[(size_t) t].has_value())
        {
            const auto path = *pending[(size_t) t];
            loadUnlocked (t, path);
        }
}

bool SampleTableLoader::hasPendingLoad (int track) const
{
    const juce::ScopedLock sl (pendingLock);
    return isValidTrack (track) && pending[(size_t) track].has_value();
}

void SampleTableLoader::recordTable (int track, int slot, const PreparedTable& prepared)
{
    live.sampleFrames[(size_t) track][(size_t) slot].store (prepared.frames);
    offline.sampleFrames[(size_t) track][(size_t) slot].store (prepared.frames);
    store.setLoadedTable (track, slot, { prepared.path, prepared.source, prepared.version });
}

void SampleTableLoader::recordEmptyTable (int track, int slot)
{
    live.sampleFrames[(size_t) track][(size_t) slot].store (0);
    offline.sampleFrames[(size_t) track][(size_t) slot].store (0);
    store.setLoadedTable (track, slot, {});
}

bool SampleTableLoader::sampleFileChangedSinceChosen (int track, const juce::String& path) const
{
    if (! isValidTrack (track))
        return false;
    const auto now = fileVersionOf (fileForAbsolutePath (path));
    const juce::SpinLock::ScopedLockType sl (chosenLock);
    const auto& chosen = chosenFiles[(size_t) track];
    return chosen.path != path || now != chosen.version;
}

SampleTableLoader::HeldSample& SampleTableLoader::HeldSample::operator= (HeldSample&& other) noexcept
{
    if (this != &other)
    {
        release();
        track = other.track;
        slot = other.slot;
        frames = other.frames;
        table = std::move (other.table);
        live = other.live;
        engineStarts = other.engineStarts;
        hold = std::exchange (other.hold, nullptr);
    }
    return *this;
}

void SampleTableLoader::HeldSample::release() noexcept
{
    if (auto* h = std::exchange (hold, nullptr))
        h->fetch_sub (1);
}

SampleTableLoader::HeldSample SampleTableLoader::holdCurrentSample (int track)
{
    HeldSample held;
    if (! isValidTrack (track))
        return held;
    // The slot is held before it is taken for the current one: a load never takes the current
    // slot, so once it is still current after the hold, no load can have it until the release.
    for (;;)
    {
        const int slot = juce::jlimit (0, FactorySampleStore::tablesPerTrack - 1, store.currentSlot[(size_t) track].load());
        auto& count = exportHolds[(size_t) track][(size_t) slot];
        count.fetch_add (1);
        if (store.currentSlot[(size_t) track].load() == slot)
        {
            held.hold = &count;
            held.track = track;
            held.slot = slot;
            break;
        }
        count.fetch_sub (1);
    }
    held.table = store.getLoadedTable (track, held.slot);
    held.frames = offline.sampleFrames[(size_t) track][(size_t) held.slot].load();
    held.live = live.started.load();
    held.engineStarts = live.starts.load();
    return held;
}

bool SampleTableLoader::copyHeldSample (const HeldSample& held, double* values)
{
    if (values == nullptr || held.hold == nullptr || ! held.live || held.frames <= 0)
        return false;
    // Loads, engine starts and resets hold this lock: the table stays as it is while it is copied.
    const juce::ScopedLock sl (pendingLock);
    if (! live.started.load() || live.starts.load() != held.engineStarts
        || store.getLoadedTable (held.track, held.slot).load != held.table.load)
        return false;
    int frames = 0;
    const double* sample = live.sampleValues (held.track, held.slot, frames);
    if (sample == nullptr || frames != held.frames)
        return false;
    std::copy (sample, sample + 2 * (size_t) frames, values);
    return true;
}

SampleTableLoader::FileSample SampleTableLoader::readFileSample (int track, const juce::String& path)
{
    FileSample sample;
    if (! isValidTrack (track))
        return sample;
    // No load converts or reads meanwhile; the tables and their records stay as they are.
    const juce::ScopedLock sl (pendingLock);
    PreparedTable prepared;
    try
    {
        prepared = prepareTable (track, 0, path, true, true);
    }
    catch (const std::bad_alloc&)
    {
        sample.version = fileVersionOf (fileForAbsolutePath (path));
        sample.refused = true;
        sample.problem = noMemoryProblem;
        return sample;
    }
    // The copy a conversion wrote served this read only.
    if (const juce::File copy (prepared.path); prepared.path.isNotEmpty() && copy.getParentDirectory() == conversionFolder
                                                 && prepared.path != fileForAbsolutePath (path).getFullPathName())
        copy.deleteFile();
    sample.version = prepared.version;
    sample.refused = prepared.outcome == TableLoad::refused;
    sample.changed = prepared.changed;
    sample.problem = prepared.problem;
    if (prepared.outcome == TableLoad::done && prepared.decoded && prepared.frames > 0 && prepared.samples.getNumChannels() >= 2)
    {
        sample.frames = prepared.frames;
        sample.gain = prepared.gain;
        sample.samples = std::move (prepared.samples);
    }
    return sample;
}

juce::String SampleTableLoader::convertedFileName (int track, int slot, const juce::File& source)
{
    juce::String name;
    const auto original = source.getFileNameWithoutExtension();
    for (auto p = original.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Quotes, backslashes and control characters cannot travel inside a score line.
        const bool unsafe = c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '/';
        name += unsafe ? juce::juce_wchar ('_') : c;
        if (name.length() >= maxConvertedNameLength)
            break;
    }
    return "t" + juce::String (track) + "_s" + juce::String (slot) + "_" + name + "_conv.wav";
}

juce::File SampleTableLoader::writeConvertedFile (const juce::String& name, juce::AudioFormatReader& reader, int length,
                                                   int& frames)
{
    if (conversionFolder == juce::File() || ! conversionFolder.createDirectory())
        return {};

    const auto target = conversionFolder.getChildFile (name);
    // Only the first two channels are kept, so only they are read (a mono file on both sides).
    juce::AudioBuffer<float> stereo;
    if (! samples::readStereo (reader, length, stereo))
        return {};

    frames = length;
    juce::AudioBuffer<float>* toWrite = &stereo;
    juce::AudioBuffer<float> resampled;
    if (reader.sampleRate != conversionRate && reader.sampleRate > 0.0)
    {
        const double ratio = reader.sampleRate / conversionRate;
        frames = (int) std::lround ((double) length / ratio);
        resampled.setSize (2, juce::jmax (1, frames));
        resampled.clear();
        // Band-limited: a file at a higher rate loses what lies above 22.05 kHz instead of
        // folding it back down as aliases.
        for (int c = 0; c < 2; ++c)
            if (! resampleChannel (stereo.getReadPointer (c), length, reader.sampleRate, conversionRate,
                                   resampled.getWritePointer (c), frames))
                return {};
        toWrite = &resampled;
    }

    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);
    if (! stream->openedOk())
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), conversionRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (*toWrite, 0, frames))
    {
        writer.reset();
        target.deleteFile();
        return {};
    }
    writer.reset();
    return target;
}

bool SampleTableLoader::convertSampleForEngine (int track, int slot, const juce::String& path)
{
    if (! isValidTrack (track) || ! isValidTableSlot (slot))
        return false;
    const juce::ScopedLock sl (pendingLock);
    juce::String problem;
    const auto load = loadTable (track, slot, path, problem);
    if (load == TableLoad::refused)
    {
        recordEmptyTable (track, slot);
        reportRefused (track, path, problem);
    }
    return load != TableLoad::notNow;
}

void SampleTableLoader::reportRefused (int track, const juce::String& path, const juce::String& problem)
{
    juce::Logger::writeToLog ("The sample " + path + " was refused for track " + juce::String (track + 1) + ": " + problem);
    if (onSampleRefused)
        onSampleRefused (track, path);
}

SampleTableLoader::TableLoad SampleTableLoader::loadTable (int track, int slot, const juce::String& path, juce::String& problem)
{
    if (! isValidTrack (track) || ! isValidTableSlot (slot))
        return TableLoad::notNow;
    try
    {
        // Decoded only for an engine that can take the table now; a later engine start reads the
        // file again.
        auto prepared = prepareTable (track, slot, path, live.started.load());
        problem = prepared.problem;
        return finishTable (track, slot, prepared);
    }
    catch (const std::bad_alloc&)
    {
        // A file whose samples do not fit in memory is refused like one that is too long.
        problem = noMemoryProblem;
        return TableLoad::refused;
    }
}

SampleTableLoader::PreparedTable SampleTableLoader::prepareTable (int track, int slot, const juce::String& path, bool decode,
                                                                  bool forExport)
{
    // A file written over while its audio was read is read again, from what it holds then, a
    // few times; then it is refused like one out of bounds (the track keeps its sample). Read
    // again, it may be met just emptied by its writer, with a change time that does not show it
    // yet: the check is told it was seen changing, so that it never takes it for a file that is
    // no audio (which would empty the track's slot).
    for (int attempt = 1;; ++attempt)
    {
        auto prepared = prepareTableOnce (track, slot, path, decode, forExport, attempt > 1);
        if (! prepared.changed || attempt == changedFileReadAttempts)
            return prepared;
    }
}

SampleTableLoader::PreparedTable SampleTableLoader::prepareTableOnce (int track, int slot, const juce::String& path, bool decode,
                                                                      bool forExport, bool seenChanging)
{
    PreparedTable prepared;
    const auto source = fileForAbsolutePath (path);
    prepared.source = path;
    prepared.version = fileVersionOf (source);
    const auto refusedAsChanged = [&prepared]
    {
        prepared.outcome = TableLoad::refused;
        prepared.problem = samples::changedWhileReadProblem;
        prepared.changed = true;
        return std::move (prepared);
    };
    // Checked before anything is allocated for it (channels, rate and length within what the
    // engine plays).
    samples::OpenOptions options;
    options.seenChanging = seenChanging;
    auto checked = samples::openSample (formats, source, samples::maxSeconds, options);
    if (! checked)
    {
        // Out of bounds, or changing whenever it was opened: refused, the track keeps its sample
        // (a file that changed at every open was opened again, its writer waited for, already:
        // opened once more now it would be met as that writer left it, empty or cut short).
        // Unreadable, missing, not a regular file or empty: the track plays nothing from this
        // table, and the log says why.
        if (checked.outOfBounds || checked.changed)
        {
            prepared.outcome = TableLoad::refused;
            prepared.problem = checked.problem;
        }
        else if (path.isNotEmpty())
        {
            prepared.problem = checked.problem;
            juce::Logger::writeToLog ("The sample " + path + " could not be loaded for track " + juce::String (track + 1) + ": "
                                      + checked.problem);
        }
        return prepared;
    }
    auto& reader = checked.reader;
    const auto length = checked.frames;

    const int table = sampleTableNumber (track, slot);
    // Exports load the same file through a table-load line, so the file must be one a line can name.
    ScoreLine line;
    juce::String pathToLoad;
    int frames = 0;

    const bool usableAsItIs = reader->sampleRate == conversionRate && reader->numChannels >= (unsigned) samples::channelsPlayed
                              && buildTableLoadLine (table, source.getFullPathName(), line);
    if (usableAsItIs)
    {
        pathToLoad = source.getFullPathName();
        frames = (int) length;
        // Read from the reader already checked: a compressed file was decoded once to be
        // counted, and is decoded only once more to be played.
        if (decode)
        {
            // A read that met the file changed since the check holds neither version.
            if (! readTableSamples (checked, frames, prepared.samples, prepared.gain))
                return samples::changedSinceChecked (*reader) ? refusedAsChanged() : std::move (prepared);
            prepared.decoded = true;
        }
    }
    else
    {
        // An export's copy has a name of its own: a table's converted file stays as it was loaded.
        const auto name = (forExport ? "export_" : "") + convertedFileName (track, slot, source);
        const auto converted = writeConvertedFile (name, *reader, (int) length, frames);
        if (converted == juce::File() && samples::changedSinceChecked (*reader))
            return refusedAsChanged();
        reader.reset();
        // Never loaded, so never recorded as loaded: the table counts as empty.
        if (converted == juce::File() || ! buildTableLoadLine (table, converted.getFullPathName(), line))
            return prepared;
        pathToLoad = converted.getFullPathName();
        if (decode)
        {
            if (! readTableSamples (converted, formats, frames, prepared.samples, prepared.gain))
                return prepared;
            prepared.decoded = true;
        }
    }
    reader.reset();
    prepared.path = pathToLoad;
    prepared.frames = frames;
    return prepared;
}

SampleTableLoader::TableLoad SampleTableLoader::finishTable (int track, int slot, PreparedTable& prepared)
{
    if (prepared.outcome != TableLoad::done)
        return prepared.outcome;

    const auto fill = [&]
    {
        std::pair<int, int> emptied { -1, -1 };
        const bool stored = live.storeSample (track, slot, prepared.samples.getReadPointer (0), prepared.samples.getReadPointer (1),
                                              prepared.frames, prepared.gain, takeableSlots(), &emptied);
        if (emptied.first >= 0)
            recordEmptyTable (emptied.first, emptied.second);
        return stored;
    };
    // Not started: nothing to fill now; the engine start loads every track's choice again.
    const bool filled = prepared.frames > 0 && (! live.started.load() || (prepared.decoded && fill()));
    if (filled)
    {
        recordTable (track, slot, prepared);
    }
    else
    {
        live.emptySampleSlot (track, slot);
        recordEmptyTable (track, slot);
    }
    return TableLoad::done;
}

CsoundEngine::SlotFilter SampleTableLoader::takeableSlots() const
{
    const auto clock = live.framesPerformed.load();
    return [this, clock] (int track, int slot)
    {
        return slot != store.currentSlot[(size_t) track].load() && live.voiceEnds[(size_t) track][(size_t) slot].load() <= clock
               && ! isHeld (track, slot);
    };
}

bool readTableSamples (const juce::File& file, juce::AudioFormatManager& formats, int frames,
                       juce::AudioBuffer<float>& samples, double& gain)
{
    const auto checked = samples::openSample (formats, file);
    return readTableSamples (checked, frames, samples, gain);
}

bool readTableSamples (const samples::CheckedReader& checked, int frames, juce::AudioBuffer<float>& samples, double& gain)
{
    if (! checked || checked.frames < frames || frames <= 0)
        return false;

    // The file is 44.1 kHz stereo here (others were converted): the engine plays both channels.
    const int channels = samples::channelsPlayed;
    samples.setSize (channels, frames);
    // The engine start reads every track's sample into fresh buffers like this one.
    for (int c = 0; c < channels; ++c)
        mapForWriting (samples.getWritePointer (c), (size_t) frames * sizeof (float));
    samples.clear();
    if (! checked.reader->read (&samples, 0, frames, 0, true, true))
        return false;

    // The same level the table-load line gives (GEN01, used by exports): the loudest value of
    // both channels at full scale, so a track sounds alike live and exported.
    double peak = 0.0;
    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, (double) samples.getMagnitude (c, 0, frames));
    gain = peak > 0.0 ? 1.0 / peak : 1.0;
    return true;
}

bool fillTableFromFile (CsoundEngine& engine, int track, int slot, const juce::File& file, juce::AudioFormatManager& formats,
                        int frames)
{
    juce::AudioBuffer<float> samples;
    double gain = 1.0;
    return readTableSamples (file, formats, frames, samples, gain)
           && engine.storeSample (track, slot, samples.getReadPointer (0), samples.getReadPointer (1), frames, gain);
}

std::array<juce::String, numTracks> SampleTableLoader::engineStartPaths() const
{
    std::array<juce::String, numTracks> paths;
    for (int t = 0; t < numTracks; ++t)
    {
        // The engine start may run on a host's thread while the message thread changes choices.
        const auto choice = store.getChoice (t);
        const int option = choice.option;
        if (option == 0)
        {
            const auto& custom = choice.customPath;
            if (custom.isNotEmpty() && juce::File::isAbsolutePath (custom) && juce::File (custom).existsAsFile())
                paths[(size_t) t] = custom;
        }
        else if (option >= 1 && option <= store.factoryOptionCount[(size_t) t])
        {
            paths[(size_t) t] = store.factoryOptionPath (t, option);
        }
    }
    return paths;
}

void SampleTableLoader::readForEngineStart (EngineStartRead& read)
{
    try
    {
        for (int t = 0; t < numTracks; ++t)
        {
            const auto& path = read.paths[(size_t) t];
            if (path.isEmpty())
                continue;
            try
            {
                read.tables[(size_t) t] = prepareTable (t, 0, path, true);
            }
            catch (const std::bad_alloc&)
            {
                read.tables[(size_t) t] = {};
                read.tables[(size_t) t].outcome = TableLoad::refused;
                read.tables[(size_t) t].problem = noMemoryProblem;
            }
        }
    }
    catch (...)
    {
        // Handed to the engine start, which meets it as it would have met it reading there.
        read.error = std::current_exception();
    }
}

void SampleTableLoader::beginEngineStartRead()
{
    dropEngineStartRead();
    auto read = std::make_unique<EngineStartRead>();
    read->paths = engineStartPaths();
    auto* r = read.get();
    try
    {
        read->thread = std::thread ([this, r] { readForEngineStart (*r); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the engine start reads the files itself, as it did before.
        return;
    }
    startRead = std::move (read);
}

void SampleTableLoader::dropEngineStartRead()
{
    if (startRead != nullptr && startRead->thread.joinable())
        startRead->thread.join();
    startRead.reset();
}

void SampleTableLoader::reloadForEngineStart (const std::function<void()>& meanwhile, int trackReadMeanwhile)
{
    std::unique_ptr<EngineStartRead> read;
    if (startRead != nullptr)
    {
        if (startRead->thread.joinable())
            startRead->thread.join();
        read = std::move (startRead);
    }
    else
    {
        read = std::make_unique<EngineStartRead>();
        read->paths = engineStartPaths();
        readForEngineStart (*read);
    }
    if (read->error != nullptr)
        std::rethrow_exception (read->error);
    finishEngineStart (*read, meanwhile, trackReadMeanwhile);
}

namespace
{
// A decoded sample bound for the table made for it.
struct TableCopy
{
    int track = 0;
    double* values = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
    int frames = 0;
    double gain = 1.0;

    void run() const noexcept { CsoundEngine::copyStereoFrames (values, left, right, frames, gain); }
};

} // namespace

void SampleTableLoader::finishEngineStart (EngineStartRead& read, const std::function<void()>& meanwhile, int trackReadMeanwhile)
{
    dropRequests();
    const juce::ScopedLock sl (pendingLock);
    store.clearLoadedTablePaths();
    for (auto& track : live.voiceEnds)
        for (auto& end : track)
            end.store (0);
    for (auto& p : pending)
        p.reset();
    for (auto& slot : store.currentSlot)
        slot.store (0);

    // Every track's sample goes into a table of the engine's (all of them free at a start); only
    // its samples need copying. A table is recorded (and so may be played) only once its samples
    // are in; with `meanwhile`, every table but the one it reads is copied alongside it and
    // recorded after it.
    std::vector<TableCopy> copies, later;
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& path = read.paths[(size_t) t];
        if (path.isEmpty())
            continue;
        auto& prepared = read.tables[(size_t) t];
        {
            // What the start read is what the track plays: a kit loaded again reads the file only
            // once it changes from this (a choice made meanwhile on the message thread stands).
            const juce::SpinLock::ScopedLockType chosen (chosenLock);
            auto& file = chosenFiles[(size_t) t];
            if (file.path.isEmpty() || file.path == path)
                file = { path, prepared.version };
        }
        if (live.started.load() && prepared.outcome == TableLoad::done && prepared.decoded && prepared.frames > 0
            && prepared.samples.getNumChannels() >= 2)
            if (auto* values = live.takeSampleTable (t, 0, prepared.frames))
            {
                auto& list = meanwhile && t != trackReadMeanwhile ? later : copies;
                list.push_back ({ t, values, prepared.samples.getReadPointer (0), prepared.samples.getReadPointer (1),
                                  prepared.frames, prepared.gain });
                continue;
            }
        try
        {
            if (finishTable (t, 0, prepared) != TableLoad::refused)
                continue;
        }
        catch (const std::bad_alloc&)
        {
            prepared.problem = noMemoryProblem;
        }
        recordEmptyTable (t, 0);
        reportRefused (t, path, prepared.problem);
    }

    WorkAlongside copier (later.empty() ? std::function<void()> {} : [&later] {
        for (const auto& copy : later)
            copy.run();
    });

    const auto record = [this, &read] (const TableCopy& copy)
    {
        live.pointSlotAtSample (copy.track, 0, copy.frames);
        recordTable (copy.track, 0, read.tables[(size_t) copy.track]);
    };
    for (const auto& copy : copies)
    {
        copy.run();
        record (copy);
    }
    if (meanwhile)
        meanwhile();
    copier.join();
    for (const auto& copy : later)
        record (copy);
}
} // namespace grovik

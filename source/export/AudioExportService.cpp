/*
 * Answers export requests from files already on disk where it can, and otherwise queues them for
 * one render at a time. A request is checked, named after a hash of the project's state and looked
 * up; startNextJob() repeats those steps when the job's turn comes, takes the snapshot and starts
 * the thread, and handleAsyncUpdate() reports the end and moves on. MIDI files use the same names
 * and keys but are written within the call. The queue, the current job and the generation have no
 * lock, so they must stay on the message thread.
 */
#include "export/AudioExportService.h"

#include "engine/ExportScore.h"
#include "engine/GrovikAudioProcessor.h"
#include "engine/ParameterText.h"
#include "export/AudioExportProcessService.h"
#include "model/FileWriting.h"
#include "model/ProgramFolders.h"

#include <cmath>
#include <cstdio>

namespace grovik
{
namespace
{
const char* const stemNames[numTracks] = { "Kick", "Rim", "Snare", "Clap", "Hat", "OpenHat",
                                           "LowTom", "MidTom", "HighTom", "Ride", "Crash", "Cabasa" };
constexpr const char* cacheKeyFolderName = ".signatures";

// Asked both when a job is requested and when it starts, since the tempo can change while it
// waits.
bool isRefusedTempo (double bpm) { return ! std::isfinite (bpm) || ! (bpm > 0.0); }
} // namespace

AudioExportService::AudioExportService (GrovikAudioProcessor& p, ProjectStateService& project)
    : juce::Thread (threadName), processor (p), projectState (project)
{
    tempFolder = getTemporaryFolder();
    // Every instance keeps its work files in a folder of its own, so two instances rendering the
    // same pad never write the same file.
    const auto id = juce::Uuid().toString();
    instanceTag = id.substring (0, 8);
    // Without a temporary folder renderRoot stays an empty File, which getBeatRenderFolder and the
    // destructor test for before they use it.
    if (tempFolder != juce::File())
        renderRoot = tempFolder.getChildFile ("GrovikMachine_render_" + id);
    offlineCsdText = fillCsdOptions (offlineOptions);
    csdTail = "\ne\n</CsScore>\n</CsoundSynthesizer>\n";
    buildTrackChannelNames (trackChannelNames);
    snapshot = RenderSnapshot {};
    processService = std::make_unique<AudioExportProcessService> (
        processor, renderRoot != juce::File() ? renderRoot.getChildFile ("audioProcess.wav") : juce::File());
    formatManager.registerBasicFormats();
    projectState.addListener (this);
}

AudioExportService::~AudioExportService()
{
    // Goes first, so that a project restore cannot launch new copies into the render root while it
    // is being taken down.
    projectState.removeListener (this);
    cancelPendingUpdate();
    // Asked to stop and waited for: the render sees the request between engine periods.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    jobs.clear();
    processService.reset();

    // The launched copies write into renderRoot. Deleting it before their count is 0 would let a
    // late copy put files back.
    while (restoreTasks->load() > 0)
        juce::Thread::sleep (1);
    if (renderRoot != juce::File() && renderRoot.isDirectory())
        renderRoot.deleteRecursively();
}

//==============================================================================
void AudioExportService::addListener (Listener* listener) { listeners.add (listener); }
void AudioExportService::removeListener (Listener* listener) { listeners.remove (listener); }

void AudioExportService::notifyExportFinished (int beat, int track, const juce::String& file)
{
    listeners.call ([&] (Listener& l) { l.onDidFinishExport (beat, track, file); });
}

void AudioExportService::notifyExportFailed (int beat, int track, const juce::String& reason)
{
    listeners.call ([&] (Listener& l) { l.onDidFailExport (beat, track, reason); });
}

//==============================================================================
void AudioExportService::requestAudioExport (int beat, int track, bool withSends)
{
    if (beat < 0 || beat >= numPads || track < -1 || track >= numTracks)
    {
        notifyExportFailed (beat, track, "Failed");
        return;
    }

    const auto reason = checkExportable (beat, track);
    if (reason.isNotEmpty())
    {
        notifyExportFailed (beat, track, reason);
        return;
    }

    // A score is never written at a tempo that is not above 0.
    if (isRefusedTempo (processor.getTempo()))
    {
        juce::Logger::outputDebugString ("Export refused: the tempo is not above 0");
        notifyExportFailed (beat, track, "Failed");
        return;
    }

    const auto trackName = track < 0 ? std::string ("Mix") : stemTrackName (track, withSends);
    const auto file = getExportFile (beat, trackName, ".wav");
    if (file == juce::File())
    {
        juce::Logger::outputDebugString ("Export refused: no exports folder");
        notifyExportFailed (beat, track, "Failed");
        return;
    }
    // The hash covers neither track nor sends; the name keeps those apart, so both have to match
    // for a hit.
    if (isCachedExport (file, hashSignature (buildCacheSignature())))
    {
        notifyExportFinished (beat, track, file.getFullPathName());
        return;
    }

    // The job carries the current generation so that a later cancel can be told from its number.
    jobs.push_back ({ beat, track, withSends, file.getFullPathName(), generation });
    startNextJob();
}

void AudioExportService::cancelPendingExports()
{
    jobs.clear();
    // A render under way is not stopped. Its job still holds the old number, say 3 against 4 now,
    // so handleAsyncUpdate drops its result without a finished or failed call.
    ++generation;
}

void AudioExportService::startNextJob()
{
    // A job answered from the cache or refused leaves currentJob empty, so the loop goes on to the
    // next one; a started render sets it and ends the loop.
    while (! currentJob.has_value() && ! jobs.empty())
    {
        auto job = jobs.front();
        jobs.pop_front();

        const auto trackName = job.track < 0 ? std::string ("Mix") : stemTrackName (job.track, job.withSends);
        // The file is named anew because the project may have changed while the job waited, and
        // with it the hash. An equal job ahead in the queue may also have written the file by now.
        const auto file = getExportFile (job.beat, trackName, ".wav");
        job.targetFile = file.getFullPathName();

        if (file != juce::File() && isCachedExport (file, hashSignature (buildCacheSignature())))
        {
            notifyExportFinished (job.beat, job.track, job.targetFile);
            continue;
        }

        const auto reason = checkExportable (job.beat, job.track);
        if (reason.isNotEmpty())
        {
            notifyExportFailed (job.beat, job.track, reason);
            continue;
        }
        if (file == juce::File() || isRefusedTempo (processor.getTempo()))
        {
            notifyExportFailed (job.beat, job.track, "Failed");
            continue;
        }

        // The previous run has already reported its end and is at most returning from run();
        // waited for without a time-out, so a new snapshot never meets a render still reading.
        waitForThreadToExit (-1);

        prepareRender (job);
        // Set before the listeners are called, so a request made from onDidStartMixExport is
        // queued and does not start a second render.
        currentJob = job;
        if (job.track < 0)
            listeners.call ([] (Listener& l) { l.onDidStartMixExport(); });
        startThread();
    }
}

void AudioExportService::run()
{
    renderCurrentJob();
}

void AudioExportService::handleAsyncUpdate()
{
    if (! currentJob.has_value())
        return;

    const auto job = *currentJob;
    // Cleared before the listeners are called, so isBusy() is already false for them and
    // startNextJob() can go on.
    currentJob.reset();
    snapshot.isStem = false;
    renderedBuffer.reset();

    // Sent for a cancelled mix too, so that each start call gets its end call.
    if (job.track < 0)
        listeners.call ([] (Listener& l) { l.onDidEndMixExport(); });

    if (job.generation == generation)
    {
        if (renderSucceeded.load() && job.targetFile.isNotEmpty() && juce::File (job.targetFile).existsAsFile())
            notifyExportFinished (job.beat, job.track, job.targetFile);
        else
            notifyExportFailed (job.beat, job.track, renderFailure.isNotEmpty() ? renderFailure : juce::String ("Failed"));
    }

    // Does nothing if a listener's own request has started a job in the meantime.
    startNextJob();
}

//==============================================================================
juce::String AudioExportService::exportMidi (int beat)
{
    if (beat < 0 || beat >= numPads)
        return {};

    // The empty track name leaves that part out of the file name.
    const auto file = getExportFile (beat, {}, ".mid");
    if (file == juce::File())
        return {};
    const auto signatureHash = hashSignature (buildCacheSignature());
    if (isCachedExport (file, signatureHash))
        return file.getFullPathName();

    if (! file.getParentDirectory().createDirectory())
        return {};
    // Written under a name marked with this instance's tag and then moved, so a half-written file
    // never stands under the final name.
    const auto part = file.getSiblingFile (file.getFileName() + "." + instanceTag + ".part");
    if (! projectState.exportBeatToMidiFile (beat, part, processor.getTempo()))
    {
        part.deleteFile();
        return {};
    }
    if (! part.moveFileTo (file))
        return {};
    // The key follows the file, so it never vouches for one that was not delivered. If it cannot
    // be written the export still counts; the next request finds no match and writes the file
    // again.
    writeCacheKey (file, signatureHash);
    return file.getFullPathName();
}

void AudioExportService::onDidRestoreProjectState()
{
    for (int pad = 0; pad < numPads; ++pad)
    {
        if (! projectState.hasRenderedBeatFile (pad))
            continue;
        const juce::File rendered (projectState.getRenderedBeatFile (pad));
        const auto folder = getBeatRenderFolder (pad);
        if (folder == juce::File())
            continue;

        auto tasks = restoreTasks;
        // Counted before the launch, so the destructor cannot read 0 while a copy is about to
        // start. The thread holds its own reference to the counter and does not use this object.
        tasks->fetch_add (1);
        juce::Thread::launch ([rendered, folder, tasks]
        {
            folder.createDirectory();
            for (const char* name : { "original.wav", "current.wav" })
            {
                const auto target = folder.getChildFile (name);
                // Removed first, so a failed copy leaves no audio from an earlier project behind.
                target.deleteFile();
                rendered.copyFileTo (target);
            }
            tasks->fetch_sub (1);
        });
    }
}

//==============================================================================
std::set<int> AudioExportService::getMutedTracks() const
{
    const auto muted = projectState.getMutedTracks();
    // A set is sorted, so the same mutes add the same text to the signature whatever order the
    // project lists them in.
    return { muted.begin(), muted.end() };
}

// An empty string means the export can go ahead; any other text is the reason passed to the
// listeners.
juce::String AudioExportService::checkExportable (int beat, int track) const
{
    const auto* slot = projectState.getBeatSlot (beat);
    if (slot == nullptr)
        return "Failed";

    const auto [startBar, endBar] = projectState.getLoopBars (beat);
    const auto hasNoteInLoop = [&, startBar = startBar, endBar = endBar] (int t)
    {
        // Whole-number division gives the note's bar, and both ends of the loop are included. If a
        // bar had 16 steps, step 31 would be in bar 1 and count for a loop of bars 0 to 1.
        for (const auto& note : slot->events[(size_t) t])
            if (note.step / stepsPerBar >= startBar && note.step / stepsPerBar <= endBar)
                return true;
        return false;
    };

    // Mutes are not looked at for a stem, so a muted track can still be exported alone.
    if (track >= 0)
        return isValidTrack (track) && hasNoteInLoop (track) ? juce::String() : juce::String ("Empty");

    const auto muted = getMutedTracks();
    bool anyNote = false, anyAudible = false;
    for (int t = 0; t < numTracks; ++t)
        if (hasNoteInLoop (t))
        {
            anyNote = true;
            anyAudible = anyAudible || muted.count (t) == 0;
        }
    // Tested before audibility, because a loop with no notes has nothing audible either and would
    // be reported as "Muted".
    if (! anyNote)
        return "Empty";
    return anyAudible ? juce::String() : juce::String ("Muted");
}

AudioExportService::KitFiles AudioExportService::currentKitFiles()
{
    KitFiles kit;
    auto& store = processor.getSampleStore();
    // A running engine plays the version of each file it loaded, whatever became of the file
    // since; an engine that holds no tables has the export read each chosen file as it is then.
    const bool engineHoldsSamples = processor.getLiveEngine().started.load();
    for (int t = 0; t < numTracks; ++t)
    {
        auto& file = kit[(size_t) t];
        if (engineHoldsSamples)
        {
            // The clamp keeps the index within the eight slots a track has.
            const int slot = juce::jlimit (0, 7, store.currentSlot[(size_t) t].load());
            const auto loaded = store.getLoadedTable (t, slot);
            file = { loaded.source, loaded.version };
        }
        else
        {
            const auto path = store.chosenFilePath (t);
            file = { path, fileVersionOf (fileForAbsolutePath (path)) };
        }
    }
    return kit;
}

juce::String AudioExportService::buildCacheSignature()
{
    return buildCacheSignature (currentKitFiles());
}

juce::String AudioExportService::buildCacheSignature (const KitFiles& kit)
{
    juce::String signature;
    if (auto xml = projectState.getProjectStateTree().createXml())
        signature << xml->toString();
    if (auto xml = processor.getParameterState().copyState().createXml())
        signature << xml->toString();

    // Each track's sound is the version of the file the export plays.
    for (int t = 0; t < numTracks; ++t)
    {
        // The path alone would miss a file replaced under the same name; size, times, inode and
        // device tell the versions apart.
        const auto& v = kit[(size_t) t].version;
        signature << "|kit" << t << "=" << kit[(size_t) t].path << ":" << juce::String (v.size) << ":"
                  << juce::String (v.modifiedNs) << ":" << juce::String (v.changedNs) << ":" << juce::String ((juce::int64) v.inode)
                  << ":" << juce::String ((juce::int64) v.device);
    }
    for (const int t : getMutedTracks())
        signature << "|mute" << t;
    signature << "|tempo=" << juce::String (scoreGeneral (processor.getTempo()));
    return signature;
}

std::uint64_t AudioExportService::hashSignature (const juce::String& signature)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (auto* p = signature.toRawUTF8(); *p != 0; ++p)
    {
        // The cast matters where char is signed: a byte above 127 would otherwise set the upper
        // bits of h as well. Keys on disk hold this hash, so changing it makes existing exports
        // count as not cached.
        h ^= (std::uint8_t) *p;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string AudioExportService::foldHashText (std::uint64_t h)
{
    // Three shifted copies are mixed so the upper bits count too: 0x0123456789abcdef gives 000123
    // ^ 456789 ^ abcdef = "eeab45". Leading zeros are kept, so the text is always six digits.
    const auto folded = ((h >> 48) ^ (h >> 24) ^ h) & 0xffffffULL;
    char text[8];
    std::snprintf (text, sizeof (text), "%06x", (unsigned) folded);
    return text;
}

juce::File AudioExportService::getExportFile (int beat, const std::string& trackName, const char* extension)
{
    const auto folder = getExportsFolder();
    if (folder == juce::File())
        return {};
    const auto hashText = foldHashText (hashSignature (buildCacheSignature()));
    return folder.getChildFile (juce::String (makeExportFileName (beat, processor.getTempo(), trackName, hashText, extension)));
}

std::string AudioExportService::makeExportFileName (int beat, double bpm, const std::string& trackName,
                                                    const std::string& hashText, const std::string& extension)
{
    char pad[16];
    // Pads count from 1 in names: beat 0 at 120 bpm with track "Kick" and hash "eeab45" ends in
    // "Pad01_120bpm_Kick_eeab45.wav".
    std::snprintf (pad, sizeof (pad), "Pad%02d", beat + 1);
    std::string name = std::string ("Brindlex_") + pad + "_" + formatExportTempo (bpm) + "bpm";
    if (! trackName.empty())
        name += "_" + trackName;
    return name + "_" + hashText + extension;
}

std::string AudioExportService::formatExportTempo (double bpm)
{
    if (! std::isfinite (bpm))
        bpm = 0.0;
    const double r = std::round (bpm);
    // 119.996 is near enough to be written "120", while 128.5 goes on, becomes "128.50" and loses
    // its last zero. Near-whole values never reach that loop, so it stops at a decimal digit.
    if (std::abs (bpm - r) < 0.005)
        return std::to_string ((long long) r);
    auto text = formatFixed (bpm, 2);
    while (! text.empty() && text.back() == '0')
        text.pop_back();
    return text;
}

std::string AudioExportService::stemTrackName (int track, bool withSends)
{
    // As unsigned a negative track turns into a huge number, so one comparison catches both ends.
    if ((unsigned) track > 11u)
        return "Track";
    return std::string (stemNames[track]) + (withSends ? "" : "-Dry");
}

juce::File AudioExportService::makePartFile (const juce::File& target) const
{
    return target.getSiblingFile (target.getFileNameWithoutExtension() + "." + instanceTag + ".part.wav");
}

juce::File AudioExportService::getBeatRenderFolder (int beat) const
{
    if (renderRoot == juce::File())
        return {};
    return renderRoot.getChildFile ("beat_" + juce::String (beat));
}

//==============================================================================
// The file name carries only 24 bits of the signature's hash; the whole 64-bit hash is kept
// beside the file, and a file is served from the cache only when both agree.
juce::File AudioExportService::cacheKeyFile (const juce::File& file) const
{
    return file.getParentDirectory().getChildFile (cacheKeyFolderName).getChildFile (file.getFileName() + ".key");
}

bool AudioExportService::isCachedExport (const juce::File& file, std::uint64_t signatureHash) const
{
    if (! file.existsAsFile())
        return false;
    const auto key = cacheKeyFile (file);
    // Both sides come from the same toHexString call, so they compare as text. A file without its
    // key counts as not cached and is made again.
    return key.existsAsFile() && key.loadFileAsString().trim() == juce::String::toHexString ((juce::int64) signatureHash);
}

bool AudioExportService::writeCacheKey (const juce::File& file, std::uint64_t signatureHash) const
{
    const auto key = cacheKeyFile (file);
    return key.getParentDirectory().createDirectory()
           && writeFileAtomically (key, juce::String::toHexString ((juce::int64) signatureHash));
}
} // namespace grovik

#include "library/KitFolderService.h"

#include "model/RegularFiles.h"
#include "model/SampleFileCheck.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace grovik
{
namespace
{
namespace fs = std::filesystem;

bool isSoundFileName (const std::string& name)
{
    const auto dot = name.rfind ('.');
    if (dot == std::string::npos)
        return false;
    auto extension = name.substr (dot + 1);
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    for (const char* known : { "wav", "aif", "aiff", "flac", "ogg", "mp3" })
        if (extension == known)
            return true;
    return false;
}

// Walks a folder tree in name order. Folders are identified by device and inode, so a symbolic
// link back up the tree (or a second link to a folder already walked) is not entered again, and
// the depth is bounded as well, so no link arrangement can keep the walk going.
class SoundFileWalk
{
public:
    using Visit = std::function<bool (const fs::path& file, const std::string& relative)>; // false: stop

    SoundFileWalk (const juce::Thread& owner, KitFolderScanStats& statsToFill, Visit visitFile)
        : thread (owner), stats (statsToFill), visit (std::move (visitFile))
    {
    }

    void walk (const fs::path& root) { walkFolder (root, {}, 0); }

private:
    bool walkFolder (const fs::path& folder, const std::string& relative, int depth)
    {
        if (depth > KitFolderService::maxFolderDepth)
            return true;

        struct stat info {};
        if (::stat (folder.c_str(), &info) != 0)
        {
            ++stats.unreadableFolders;
            return true;
        }
        if (! visited.insert ({ (unsigned long long) info.st_dev, (unsigned long long) info.st_ino }).second)
            return true;

        // A folder the scan may not list is an error here, not an empty folder: it counts.
        std::error_code error;
        fs::directory_iterator listing (folder, error);
        if (error)
        {
            ++stats.unreadableFolders;
            return true;
        }

        std::vector<fs::directory_entry> entries;
        for (auto it = listing; it != fs::directory_iterator(); it.increment (error))
        {
            if (error)
                break;
            entries.push_back (*it);
        }
        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) {
            return a.path().filename().native() < b.path().filename().native();
        });

        for (const auto& entry : entries)
        {
            if (thread.threadShouldExit())
                return false;

            const auto name = entry.path().filename().native();
            const auto childRelative = relative.empty() ? name : relative + "/" + name;
            const auto status = entry.status (error); // follows links

            if (! error && fs::is_directory (status))
            {
                if (! walkFolder (entry.path(), childRelative, depth + 1))
                    return false;
            }
            else if (! error && fs::is_regular_file (status) && isSoundFileName (name))
            {
                if (! visit (entry.path(), childRelative))
                    return false;
            }
        }
        return true;
    }

    const juce::Thread& thread;
    KitFolderScanStats& stats;
    Visit visit;
    std::set<std::pair<unsigned long long, unsigned long long>> visited;
};
} // namespace

KitFolderService::KitFolderService() : juce::Thread ("KitFolderScan")
{
    formatManager.registerBasicFormats();
    selfReference = this;
}

KitFolderService::~KitFolderService()
{
    stopScan();
    masterReference.clear();
}

void KitFolderService::stopScan()
{
    // Never killed: the walk checks for the request between files, so it ends well inside this.
    signalThreadShouldExit();
    while (! waitForThreadToExit (stopTimeoutMs))
        signalThreadShouldExit();
}

void KitFolderService::setFolder (const juce::String& path)
{
    stopScan();
    ++scanGeneration;
    folderPath = path;

    const juce::ScopedLock lock (resultLock);
    buckets = kit::CandidateBuckets();
    stats = KitFolderScanStats();
    resultsReady = false;
}

void KitFolderService::startScan (std::function<void (int)> completion)
{
    stopScan();
    onScanFinished = std::move (completion);
    scanPath = folderPath;
    runningGeneration = ++scanGeneration;
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

bool KitFolderService::hasScanResults() const
{
    const juce::ScopedLock lock (resultLock);
    return resultsReady;
}

KitFolderScanStats KitFolderService::getScanStats() const
{
    const juce::ScopedLock lock (resultLock);
    return stats;
}

int KitFolderService::getCandidateCount (int role) const
{
    const juce::ScopedLock lock (resultLock);
    return kit::candidateCount (buckets, role);
}

std::optional<juce::File> KitFolderService::pickReplacement (int role, const juce::String& currentPath) const
{
    const juce::ScopedLock lock (resultLock);
    const auto seed = (unsigned) kit::nextThreadRandomInt();
    const auto found = kit::pickReplacement (buckets, role, currentPath.toStdString(), seed);
    const auto path = found.has_value() ? juce::String::fromUTF8 (found->c_str()) : juce::String();
    const auto file = fileForAbsolutePath (path);
    if (file == juce::File())
        return std::nullopt;
    return file;
}

kit::GeneratedKit KitFolderService::generateKit (unsigned seed) const
{
    bool lockedTracks[12] {};
    for (size_t i = 0; i < locks.size(); ++i)
        lockedTracks[i] = locks[i].load (std::memory_order_relaxed);

    const juce::ScopedLock lock (resultLock);
    return kit::generateKit (buckets, lockedTracks, seed, onePack.load());
}

void KitFolderService::writeState (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("KitFolder");
    element->setAttribute ("path", folderPath);

    juce::String lockText;
    for (bool locked : locks)
        lockText << (locked ? "1" : "0");
    element->setAttribute ("locks", lockText);
    element->setAttribute ("factory", useFactory ? "1" : "0");
    element->setAttribute ("external", useExternal ? "1" : "0");
    element->setAttribute ("onePack", onePack ? "1" : "0");
}

void KitFolderService::readState (const juce::XmlElement* element)
{
    // A folder from a project made elsewhere is only taken when it is a folder on this machine;
    // a relative or foreign path is never turned into a file here.
    juce::String path;
    if (element != nullptr)
    {
        const auto stored = element->getStringAttribute ("path");
        if (const auto folder = fileForAbsolutePath (stored); folder.isDirectory())
            path = folder.getFullPathName();
    }
    setFolder (path);

    const auto lockText = element != nullptr ? element->getStringAttribute ("locks") : juce::String();
    for (int i = 0; i < 12; ++i)
        locks[(size_t) i] = i < lockText.length() && lockText[i] == '1';

    useFactory = element == nullptr || element->getBoolAttribute ("factory", true);
    useExternal = element == nullptr || element->getBoolAttribute ("external", true);
    if (! useFactory && ! useExternal)
        useFactory = true;
    onePack = element != nullptr && element->getBoolAttribute ("onePack", false);
}

void KitFolderService::run()
{
    kit::CandidateBuckets found;
    KitFolderScanStats scanStats;
    std::map<std::string, int> packs;
    const auto generation = runningGeneration;

    const fs::path root (scanPath.toStdString());
    std::error_code error;
    if (juce::File::isAbsolutePath (scanPath) && fs::is_directory (root, error))
    {
        juce::AudioBuffer<float> audio;

        SoundFileWalk walk (*this, scanStats, [&] (const fs::path& file, const std::string& relative) {
            if (scanStats.filesExamined >= maxFilesPerScan)
            {
                scanStats.reachedFileCap = true;
                return false;
            }
            ++scanStats.filesExamined;

            const auto named = kit::classifyByName (relative);
            if (named == kit::noRole)
            {
                ++scanStats.excluded;
                return true;
            }

            const auto slash = relative.find ('/');
            const auto packName = slash == std::string::npos ? std::string() : relative.substr (0, slash);
            const auto pack = packs.emplace (packName, (int) packs.size()).first->second;

            kit::SampleCandidate candidate { file.native(), pack, named.has_value(), 0.0 };
            int role = named.value_or (kit::noRole);

            if (! named.has_value() || role == kit::UnplacedTom)
            {
                // The same check as every reader of a sample: a header is believed only within
                // what the engine plays and what the file holds, before anything is read for it
                // (a compressed file is decoded no further than the read limit). A file that is
                // no audio and has long been so is counted at once, not looked at again a tenth
                // of a second later (a folder may hold many): the next scan meets it anew.
                samples::OpenOptions options;
                options.lookAgainAtAnyUnfinishedFile = false;
                const auto checked = samples::openSample (formatManager, juce::File (juce::String::fromUTF8 (file.c_str())),
                                                          maxReadSeconds, options);
                if (! checked)
                {
                    ++(checked.holdsNoAudio ? scanStats.silent : checked.tooLong ? scanStats.tooLong : scanStats.unreadable);
                    return true;
                }
                const auto& reader = checked.reader;

                const auto count = (int) std::min<juce::int64> (checked.frames, (juce::int64) (2.0 * reader->sampleRate));
                audio.setSize (1, std::max (1, count), false, false, true);
                audio.clear();
                if (count > 0 && ! reader->read (&audio, 0, count, 0, true, false))
                {
                    ++scanStats.unreadable;
                    return true;
                }

                const auto features = kit::analyseSound (audio.getReadPointer (0), (std::size_t) count, reader->sampleRate);
                candidate.brightness = features.brightness;
                if (! named.has_value())
                    role = kit::placeBySound (features);
                if (role == kit::noRole)
                {
                    ++scanStats.silent;
                    return true;
                }
            }

            found.roles[(std::size_t) role].push_back (std::move (candidate));
            ++scanStats.placed;
            return true;
        });
        walk.walk (root);
    }
    else
    {
        ++scanStats.unreadableFolders;
    }

    if (threadShouldExit())
        return; // a stopped scan leaves the stored results alone

    found.packCount = (int) packs.size();
    const int placed = scanStats.placed;
    {
        const juce::ScopedLock lock (resultLock);
        buckets = std::move (found);
        stats = scanStats;
        resultsReady = true;
    }

    juce::MessageManager::callAsync ([service = selfReference, generation, placed] {
        auto* self = service.get();
        if (self != nullptr && self->scanGeneration == generation && self->onScanFinished)
            self->onScanFinished (placed);
    });
}
} // namespace grovik

#include "library/MotionList.h"

#include "model/BuiltInMotions.h"

#include <mutex>

namespace grovik::motion
{
namespace
{
// The list read last, with the folder and the listing it was read from.
struct KeptList
{
    std::mutex lock;
    juce::String folder;
    MotionFolderListing listing;
    std::shared_ptr<const MotionList> list;
};

KeptList& kept()
{
    static KeptList instance;
    return instance;
}

std::shared_ptr<const MotionList> readList (const MotionFolderListing& listing)
{
    auto list = std::make_shared<MotionList>();
    list->templates = builtInTemplates();
    list->files.resize (list->templates.size());
    for (auto& saved : readUserMotions (listing))
    {
        list->templates.push_back (std::move (saved.motion));
        list->files.push_back (saved.file);
    }
    list->leftOut = listing.leftOut;
    return list;
}
} // namespace

std::shared_ptr<const MotionList> sharedMotionList (const juce::File& folder)
{
    auto& cache = kept();
    const std::lock_guard<std::mutex> held (cache.lock);
    auto listing = listUserMotionFiles (folder);
    const auto path = folder.getFullPathName();
    if (cache.list != nullptr && cache.folder == path && cache.listing == listing)
        return cache.list;

    // Let go of the old list before reading the new one: only views that still show it keep it.
    cache.list = nullptr;
    cache.list = readList (listing);
    cache.folder = path;
    cache.listing = std::move (listing);
    return cache.list;
}
} // namespace grovik::motion

/*
 * Saves motions as text files in a per-user folder and reads them back. Saving turns the motion's
 * name into a file path, checks what already stands there, and only then writes. Reading goes in
 * two steps: a listing picks the files that fit the count and size bounds, and a second pass
 * parses them. The listing can be compared with an earlier one, so a caller can tell whether the
 * folder changed without parsing any motion.
 */
#include "library/MotionFiles.h"

#include "library/MotionText.h"
#include "library/SafeFileName.h"
#include "model/FileWriting.h"
#include "model/ProgramFolders.h"

#include <algorithm>

namespace grovik::motion
{
namespace
{
const juce::String motionExtension = "rvmotion";

// Stores the reason when the caller asked for one and gives the empty File that stands for
// failure, so a check can report and return in one statement.
juce::File refuse (juce::String* problem, const juce::String& reason)
{
    if (problem != nullptr)
        *problem = reason;
    return {};
}
} // namespace

juce::File getMotionsFolder()
{
    const auto user = getUserDataFolder();
    return user == juce::File() ? juce::File() : user.getChildFile ("Motions");
}

juce::File userMotionFile (const juce::String& name, const juce::File& folder)
{
    if (folder == juce::File())
        return {};
    return childFileInside (folder, makeSafeFileName (name, motionExtension));
}

bool loadMotionFile (const juce::File& file, Template& out, juce::String* problem)
{
    juce::MemoryBlock bytes;
    if (! readFileWithin (file, filecaps::motion, bytes, problem))
        return false;
    // The bytes as they are: the reader takes the name as valid UTF-8 (a broken byte becomes
    // U+FFFD) and needs nothing else of the text to be UTF-8.
    if (! fromText (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), out))
        return refuseWith (problem, "it is not a motion");
    return true;
}

juce::File saveUserMotion (const Template& t, const juce::File& folder, juce::String* problem)
{
    const auto name = juce::String::fromUTF8 (t.name.c_str());
    if (folder == juce::File())
        return refuse (problem, "there is no folder for saved motions");
    const auto file = userMotionFile (name, folder);
    if (file == juce::File())
        return refuse (problem, "the name \"" + name + "\" cannot be used as a file name");

    // Two names can give one file name ("a/b" and "a_b"): never replace another motion's file.
    if (file.exists())
    {
        // Loaded only to compare names: the same name means saving over the motion's own file,
        // which goes ahead. A file that cannot be read as a motion is kept too.
        Template existing;
        if (! loadMotionFile (file, existing))
            return refuse (problem, file.getFullPathName() + " holds something else than a motion");
        if (existing.name != t.name)
            return refuse (problem, file.getFullPathName() + " holds the motion \"" + juce::String::fromUTF8 (existing.name.c_str()) + "\"");
    }

    // Comes after the refusals above, so a refused save leaves no new folder behind.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return refuse (problem, "the folder " + folder.getFullPathName() + " cannot be created");
    const auto text = juce::String::fromUTF8 (toText (t).c_str()).replace ("\n", "\r\n");
    if (! writeFileAtomically (file, text, problem))
        return {};
    return file;
}

namespace motionfolder
{
juce::String boundReason()
{
    return "the Motions folder lists up to " + juce::String (maxFiles) + " files and " + describeSize (maxBytes);
}
} // namespace motionfolder

bool MotionFolderListing::operator== (const MotionFolderListing& o) const
{
    // The stamps make a rewritten file count as a change even when its path is the same. The equal
    // sizes checked here keep the index below in range for both lists.
    if (files != o.files || stamps != o.stamps || leftOut.size() != o.leftOut.size())
        return false;
    for (size_t i = 0; i < leftOut.size(); ++i)
        if (leftOut[i].name != o.leftOut[i].name)
            return false;
    return true;
}

MotionFolderListing listUserMotionFiles (const juce::File& folder)
{
    MotionFolderListing listing;
    if (folder == juce::File())
        return listing;
    const auto found = listFolderFiles (folder, "." + motionExtension, filecaps::motion);
    // Sorts indices, not the files, because files and stamps are parallel lists and must stay
    // paired.
    std::vector<size_t> order (found.files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort (order.begin(), order.end(), [&found] (size_t a, size_t b) {
        return found.files[a].getFileName().compareIgnoreCase (found.files[b].getFileName()) < 0;
    });

    juce::int64 bytesLeft = motionfolder::maxBytes;
    for (const auto i : order)
    {
        const auto& file = found.files[i];
        const auto& stamp = found.stamps[i];
        // A file too big for the remaining bytes doesn't end the loop: with 10 bytes left, a
        // 12-byte file is left out, but a later 8-byte one is taken, leaving 2.
        if ((int) listing.files.size() < motionfolder::maxFiles && stamp.size <= bytesLeft)
        {
            bytesLeft -= stamp.size;
            listing.files.push_back (file);
            listing.stamps.push_back (stamp);
            continue;
        }
        reportLeftOutOnce (file.getFullPathName(), motionfolder::boundReason());
        listing.leftOut.push_back ({ file.getFileName(), motionfolder::boundReason() });
    }
    return listing;
}

std::vector<UserMotion> readUserMotions (const MotionFolderListing& listing)
{
    std::vector<UserMotion> motions;
    for (const auto& file : listing.files)
    {
        // Fresh for each file, so nothing from a failed or earlier read carries over.
        Template t;
        juce::String problem;
        if (! loadMotionFile (file, t, &problem))
        {
            reportLeftOutOnce (file.getFullPathName(), problem);
            continue;
        }
        // Replaces whatever group the file's text gave.
        t.group = "USER";
        motions.push_back ({ std::move (t), file });
    }
    return motions;
}

std::vector<UserMotion> loadUserMotions (const juce::File& folder) { return readUserMotions (listUserMotionFiles (folder)); }
} // namespace grovik::motion

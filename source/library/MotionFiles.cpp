#include "library/MotionFiles.h"

#include "library/MotionText.h"
#include "library/SafeFileName.h"
#include "model/FileWriting.h"
#include "model/ProgramFolders.h"
#include "model/RegularFiles.h"

#include <algorithm>

namespace grovik::motion
{
namespace
{
const juce::String motionExtension = "rvmotion";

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

bool loadMotionFile (const juce::File& file, Template& out)
{
    juce::MemoryBlock bytes;
    if (! readFileWithin (file, filecaps::motion, bytes))
        return false;
    return fromText (bytes.toString().toStdString(), out);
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
        Template existing;
        if (! loadMotionFile (file, existing))
            return refuse (problem, file.getFullPathName() + " holds something else than a motion");
        if (existing.name != t.name)
            return refuse (problem, file.getFullPathName() + " holds the motion \"" + juce::String::fromUTF8 (existing.name.c_str()) + "\"");
    }

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return refuse (problem, "the folder " + folder.getFullPathName() + " cannot be created");
    const auto text = juce::String::fromUTF8 (toText (t).c_str()).replace ("\n", "\r\n");
    if (! writeFileAtomically (file, text, problem))
        return {};
    return file;
}

std::vector<UserMotion> loadUserMotions (const juce::File& folder)
{
    std::vector<UserMotion> motions;
    if (folder == juce::File())
        return motions;
    auto files = listFolderFiles (folder, "." + motionExtension, filecaps::motion).files;
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b) { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });
    for (const auto& file : files)
    {
        Template t;
        if (! loadMotionFile (file, t))
        {
            reportLeftOutOnce (file.getFullPathName(), "it is not a motion");
            continue;
        }
        t.group = "USER";
        motions.push_back ({ std::move (t), file });
    }
    return motions;
}
} // namespace grovik::motion

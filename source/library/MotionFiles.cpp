#include "library/MotionFiles.h"

#include "library/MotionText.h"
#include "library/SafeFileName.h"
#include "model/ProgramFolders.h"

namespace grovik::motion
{
namespace
{
const juce::String motionExtension = "rvmotion";
constexpr juce::int64 largestMotionFile = 1 << 20; // a motion is a few lines; anything larger is not one

bool hasMotionExtension (const juce::File& f) { return f.getFileExtension().equalsIgnoreCase ("." + motionExtension); }
} // namespace

juce::File getMotionsFolder()
{
    const auto user = getUserDataFolder();
    return user == juce::File() ? juce::File() : user.getChildFile ("Motions");
}

bool loadMotionFile (const juce::File& file, Template& out)
{
    if (! file.existsAsFile() || file.getSize() > largestMotionFile)
        return false;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    return fromText (bytes.toString().toStdString(), out);
}

juce::File saveUserMotion (const Template& t, const juce::File& folder)
{
    if (folder == juce::File() || t.name.empty())
        return {};
    const auto fileName = makeSafeFileName (juce::String::fromUTF8 (t.name.c_str()), motionExtension);
    if (fileName.isEmpty())
        return {};
    const auto file = folder.getChildFile (fileName);

    // Two names can give one file name ("a/b" and "a_b"): never replace another motion's file.
    if (file.existsAsFile())
    {
        Template existing;
        if (! loadMotionFile (file, existing) || existing.name != t.name)
            return {};
    }

    if (! folder.isDirectory() && ! folder.createDirectory())
        return {};
    const auto text = juce::String::fromUTF8 (toText (t).c_str()).replace ("\n", "\r\n");
    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()) || ! temp.overwriteTargetFileWithTemporary())
        return {};
    return file;
}

std::vector<Template> loadUserMotions (const juce::File& folder)
{
    std::vector<Template> motions;
    if (folder == juce::File() || ! folder.isDirectory())
        return motions;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.sort();
    for (const auto& f : files)
    {
        Template t;
        if (hasMotionExtension (f) && loadMotionFile (f, t))
            motions.push_back (std::move (t));
    }
    return motions;
}
} // namespace grovik::motion

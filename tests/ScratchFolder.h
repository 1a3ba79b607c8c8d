#pragma once

#include <juce_core/juce_core.h>

namespace brindlex::test
{
// A fresh, empty folder of the test's own under the temporary folder, removed with everything in
// it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-scratch", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    // A child by its plain name: unlike getChildFile, a name that begins with "~" stays inside.
    juce::File operator/ (const juce::String& child) const { return juce::File (folder.getFullPathName() + "/" + child); }

    // The names of what the folder holds, hidden files included, sorted.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

private:
    juce::File folder;
};
} // namespace brindlex::test

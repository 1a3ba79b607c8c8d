#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace grovik
{
// The values of the user settings file ("Brindlex.settings"): XML of the form
// <PROPERTIES><VALUE name="..." val="..."/>...</PROPERTIES>, the form earlier versions wrote.
//
// The file is read through the checked XML reader, like every file from outside. A file that
// does not read (not XML the reader accepts, another root, too large, not a regular file) is
// moved aside under another name with a log line, and the settings start from their defaults;
// nothing is ever parsed that the checked reader did not accept, on reading or on saving.
class UserSettingsFile final : public juce::PropertySet
{
public:
    // An empty File keeps the settings in memory only: reads give the defaults, saves fail.
    explicit UserSettingsFile (juce::File file);
    ~UserSettingsFile() override; // writes pending changes

    // Writes the file when a value changed since it was read or last written.
    bool saveIfNeeded();
    bool save();
    bool needsToBeSaved() const;

    const juce::File& getFile() const noexcept { return file; }
    // The file a failed read moved the settings to, or the empty File.
    const juce::File& getSetAsideFile() const noexcept { return setAside; }

protected:
    void propertyChanged() override;

private:
    juce::File file;
    juce::File setAside;
    bool needsWriting = false;
};

// The settings in `text` as name and value pairs in file order, or false with the reason in
// problem. The one reader of the settings format.
bool readUserSettingsText (const juce::String& text, juce::StringPairArray& values, juce::String& problem);

// The settings as the file's text.
juce::String writeUserSettingsText (const juce::StringPairArray& values);
} // namespace grovik

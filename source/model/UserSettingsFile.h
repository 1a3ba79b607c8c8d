#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace grovik
{
// The values of a settings file: the user settings ("Brindlex.settings" in the per-user folder)
// and the Standalone app's own file (audio device and saved state). XML of the form
// <PROPERTIES><VALUE name="..." val="..."/>...</PROPERTIES>, the form JUCE's properties files and
// earlier versions wrote; saves go through the program's one checked write.
//
// The file is read through the checked XML reader, like every file from outside. A file that
// does not read (not XML the reader accepts, another root, too large, not a regular file) is
// moved aside under another name with a log line, and the settings start from their defaults;
// nothing is ever parsed that the checked reader did not accept, on reading or on saving.
class UserSettingsFile final : public juce::PropertySet
{
public:
    struct Options
    {
        // A larger file is not a settings file (filecaps::settings, or the Standalone's cap).
        juce::int64 maxBytes;
        // Values that another reader parses as XML of its own (the Standalone wrapper's audio
        // setup): a file in which such a value is not XML the checked reader accepts does not read.
        juce::StringArray xmlValueKeys;
    };

    // An empty File keeps the settings in memory only: reads give the defaults, saves fail.
    explicit UserSettingsFile (juce::File file);
    UserSettingsFile (juce::File file, const Options& options);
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
// problem. The one reader of the settings format; each of xmlValueKeys present must hold XML the
// checked reader accepts.
bool readUserSettingsText (const juce::String& text, juce::StringPairArray& values, juce::String& problem,
                           const juce::StringArray& xmlValueKeys = {});

// The settings as the file's text.
juce::String writeUserSettingsText (const juce::StringPairArray& values);
} // namespace grovik

#pragma once

#include "model/UserSettingsFile.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace grovik
{
// The only settings that live outside the project: the theme and the editor's size.
// Callers hold `lock` while they use the properties file.
class UserSettingsStore
{
public:
    static constexpr const char* themeKey = "uiTheme";
    static constexpr const char* editorWidthKey = "editorWidthV2";
    static constexpr const char* editorHeightKey = "editorHeightV2";
    static constexpr int defaultEditorWidth = 1074;
    static constexpr int defaultEditorHeight = 563;

    UserSettingsStore();
    ~UserSettingsStore();

    // Opened on first use: "Brindlex.settings" in the per-user data folder, read through the
    // checked reader (a file that does not read is set aside and the defaults apply), written by
    // the caller that changes it (saveIfNeeded) and when the store is destroyed. The file keeps no
    // save timer: the store is destroyed with the processor, on whatever thread the host uses.
    UserSettingsFile& getUserSettings();

    juce::CriticalSection lock;

private:
    std::unique_ptr<UserSettingsFile> settings;

    JUCE_DECLARE_NON_COPYABLE (UserSettingsStore)
};

// True exactly when "uiTheme" reads "light" (case-sensitive); absent or anything else is dark.
bool isLightTheme (UserSettingsStore& store);

// The editor size to open with: the stored size, or 1074 x 563 when either side is 0 or less.
juce::Rectangle<int> storedEditorSize (UserSettingsStore& store);
} // namespace grovik

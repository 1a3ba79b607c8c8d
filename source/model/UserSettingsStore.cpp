#include "model/UserSettingsStore.h"

#include "model/ProgramFolders.h"

namespace grovik
{
UserSettingsStore::UserSettingsStore() = default;

UserSettingsStore::~UserSettingsStore()
{
    const juce::ScopedLock sl (lock);
    settings.reset(); // writes pending changes
}

UserSettingsFile& UserSettingsStore::getUserSettings()
{
    if (settings == nullptr)
    {
        // The file lies in the per-user data folder on every platform. Without a resolvable
        // folder the store still works in memory: reads give the defaults, saves fail quietly.
        const auto folder = getUserDataFolder();
        settings = std::make_unique<UserSettingsFile> (folder == juce::File() ? juce::File()
                                                                               : folder.getChildFile ("Brindlex.settings"));
    }
    return *settings;
}

bool isLightTheme (UserSettingsStore& store)
{
    const juce::ScopedLock sl (store.lock);
    return store.getUserSettings().getValue (UserSettingsStore::themeKey, "dark") == "light";
}

juce::Rectangle<int> storedEditorSize (UserSettingsStore& store)
{
    const juce::ScopedLock sl (store.lock);
    auto& settings = store.getUserSettings();
    const auto width = settings.getIntValue (UserSettingsStore::editorWidthKey, 0);
    const auto height = settings.getIntValue (UserSettingsStore::editorHeightKey, 0);
    if (width <= 0 || height <= 0)
        return { UserSettingsStore::defaultEditorWidth, UserSettingsStore::defaultEditorHeight };
    return { width, height };
}
} // namespace grovik

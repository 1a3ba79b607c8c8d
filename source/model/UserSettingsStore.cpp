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

juce::PropertiesFile& UserSettingsStore::getUserSettings()
{
    if (settings == nullptr)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Brindlex";
        options.folderName = "Vemor/Brindlex";
        options.filenameSuffix = ".settings";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.osxLibrarySubFolder = "Application Support";

        // The file lies in the per-user data folder on every platform. Without a resolvable
        // folder the store still works in memory: reads give the defaults, saves fail quietly.
        const auto folder = getUserDataFolder();
        const auto file = folder == juce::File() ? juce::File() : folder.getChildFile ("Brindlex.settings");
        settings = std::make_unique<juce::PropertiesFile> (file, options);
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

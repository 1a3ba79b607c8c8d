/*
 * Resolves the program's folders from a base, taken from an environment variable or else from the
 * home folder, with the program's own two-level subfolder below it. An empty juce::File means that
 * no base was found, and it is passed on instead of being extended. The temporary folder comes
 * straight from JUCE.
 */
#include "model/ProgramFolders.h"

namespace grovik
{
namespace
{
// An environment folder counts only when it is set and absolute; a relative value would make
// the program's files depend on the host's working folder.
juce::File folderFromEnvironment (const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return {};
}

juce::File homeChild (const char* relative)
{
    const auto home = juce::File ("~");
    const auto path = home.getFullPathName();
    // A home of "/" counts as no home; otherwise the program's files would go to "/.config" or
    // "/.local/share".
    if (path.isEmpty() || path == "/" || ! juce::File::isAbsolutePath (path))
        return {};
    return home.getChildFile (relative);
}

juce::File programChild (const juce::File& base)
{
    if (base == juce::File())
        return {};
    return base.getChildFile ("Vemor").getChildFile ("Brindlex");
}
} // namespace

juce::File getUserDataFolder()
{
    auto base = folderFromEnvironment ("XDG_CONFIG_HOME");
    if (base == juce::File())
        base = homeChild (".config");
    return programChild (base);
}

juce::File getSharedDataFolder()
{
    // This folder is used as it stands, without the program's subfolder, and takes precedence over
    // the XDG base.
    if (auto explicitFolder = folderFromEnvironment ("BRINDLEX_DATA_DIR"); explicitFolder != juce::File())
        return explicitFolder;

    auto base = folderFromEnvironment ("XDG_DATA_HOME");
    if (base == juce::File())
        base = homeChild (".local/share");
    return programChild (base);
}

juce::File getFactorySamplesFolder()
{
    const auto shared = getSharedDataFolder();
    return shared == juce::File() ? juce::File() : shared.getChildFile ("Samples");
}

juce::File getExportsFolder()
{
    const auto user = getUserDataFolder();
    return user == juce::File() ? juce::File() : user.getChildFile ("Exports");
}

juce::File getTemporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}
} // namespace grovik

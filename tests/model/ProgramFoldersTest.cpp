/*
 * Checks which folders the program reports for user data, exports, shared data, factory samples
 * and temporary files as environment variables change. Tests that alter variables do so through a
 * ScopedEnvironment, whose destructor puts the old values back, since the environment belongs to
 * the whole process and would otherwise carry over into later tests. Expected paths are built
 * below root().
 */
#include "model/ProgramFolders.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment
{
public:
    void set (const char* name, const char* value)
    {
        // The old value has to be read before the change, as it cannot be recovered afterwards.
        remember (name);
        if (value == nullptr)
            unsetenv (name);
        else
            setenv (name, value, 1);
    }

    ~ScopedEnvironment()
    {
        for (auto& [name, value] : saved)
        {
            if (value)
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
    }

private:
    void remember (const char* name)
    {
        // Keeps only the first value seen for a name. BRINDLEX_DATA_DIR is set twice in the first
        // test; a second entry would hold the state between the two calls, and be restored last.
        for (auto& s : saved)
            if (s.first == name)
                return;
        const char* old = std::getenv (name);
        // An empty optional means the variable was unset, which the destructor must tell apart
        // from an empty string.
        saved.emplace_back (name, old ? std::optional<std::string> (old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

const juce::String root() { return juce::String (brindlex::test::privateRoot()); }

TEST (ProgramFolders, FollowXdgAndDataDirVariables)
{
    ScopedEnvironment env;
    env.set ("XDG_CONFIG_HOME", (root() + "/cfg").toRawUTF8());
    env.set ("XDG_DATA_HOME", (root() + "/xdgdata").toRawUTF8());
    env.set ("BRINDLEX_DATA_DIR", nullptr);

    EXPECT_EQ (grovik::getUserDataFolder().getFullPathName(), root() + "/cfg/Vemor/Brindlex");
    EXPECT_EQ (grovik::getExportsFolder().getFullPathName(), root() + "/cfg/Vemor/Brindlex/Exports");
    EXPECT_EQ (grovik::getSharedDataFolder().getFullPathName(), root() + "/xdgdata/Vemor/Brindlex");
    EXPECT_EQ (grovik::getFactorySamplesFolder().getFullPathName(), root() + "/xdgdata/Vemor/Brindlex/Samples");

    // Takes effect within the same process, and its folder is used as it is, with no
    // "Vemor/Brindlex" below it.
    env.set ("BRINDLEX_DATA_DIR", (root() + "/factory").toRawUTF8());
    EXPECT_EQ (grovik::getSharedDataFolder().getFullPathName(), root() + "/factory");
    EXPECT_EQ (grovik::getFactorySamplesFolder().getFullPathName(), root() + "/factory/Samples");
}

TEST (ProgramFolders, FallBackToHomeWhenVariablesAreUnsetOrRelative)
{
    ScopedEnvironment env;
    env.set ("HOME", root().toRawUTF8());
    env.set ("BRINDLEX_DATA_DIR", "relative/data");
    env.set ("XDG_DATA_HOME", nullptr);
    // An empty value counts as unset.
    env.set ("XDG_CONFIG_HOME", "");

    EXPECT_EQ (grovik::getUserDataFolder().getFullPathName(), root() + "/.config/Vemor/Brindlex");
    EXPECT_EQ (grovik::getSharedDataFolder().getFullPathName(), root() + "/.local/share/Vemor/Brindlex");
}

TEST (ProgramFolders, NothingIsCreatedByAskingForAFolder)
{
    ScopedEnvironment env;
    env.set ("XDG_CONFIG_HOME", (root() + "/untouched").toRawUTF8());
    const auto exports = grovik::getExportsFolder();
    EXPECT_EQ (exports.getFileName(), "Exports");
    EXPECT_FALSE (exports.exists());
    EXPECT_FALSE (juce::File (root() + "/untouched").exists());
}

TEST (ProgramFolders, TemporaryFolderIsAbsolute)
{
    EXPECT_TRUE (juce::File::isAbsolutePath (grovik::getTemporaryFolder().getFullPathName()));
}
} // namespace

// Test runner: every test process gets a private home and data folders so no test reads or
// writes the user's real settings, presets or samples; JUCE is initialised on the main thread.
// Its file choosers are JUCE's own, whatever file-dialog programs the desktop has.

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string makePrivateRoot()
{
    char pattern[] = "/tmp/brindlex-test-XXXXXX";
    const char* made = mkdtemp (pattern);
    return made != nullptr ? std::string (made) : std::string();
}
} // namespace

int main (int argc, char** argv)
{
    const auto root = makePrivateRoot();
    if (root.empty())
        return 3;

    brindlex::test::setPrivateRoot (root);
    setenv ("HOME", root.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv ("BRINDLEX_DATA_DIR", (root + "/shared").c_str(), 1);
    setenv ("TMPDIR", (root + "/tmp").c_str(), 1);
    // JUCE opens zenity or kdialog in place of its own file chooser when `which` finds one; the
    // tests drive and check JUCE's dialog, so a `which` that reports both as absent comes first.
    // (Without PATH, a program is looked for where the C library would look.)
    const char* path = std::getenv ("PATH");
    const std::string rest = path != nullptr ? path : "/bin:/usr/bin";
    setenv ("PATH", (BRINDLEX_SOURCE_DIR "/tests/hide-dialog-programs:" + rest).c_str(), 1);
    juce::File (root + "/tmp").createDirectory();

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (root).deleteRecursively();
    return result;
}

// Checks a beat-library text with the generator's own parser and prints the report.
// Usage: brindlex_beatlint [--check] <beat_library.txt>
// With --check the exit code is 1 when the text breaks a rule; without it the report is only printed.

#include "BeatLibraryLint.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    bool check = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--check") == 0)
            check = true;
        else
            path = argv[i];
    }
    if (path == nullptr)
    {
        std::fprintf (stderr, "usage: brindlex_beatlint [--check] <beat_library.txt>\n");
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
    if (! file.existsAsFile())
    {
        std::fprintf (stderr, "brindlex_beatlint: cannot read %s\n", path);
        return 2;
    }

    const auto result = grovik::lint::lintBeatLibrary (file.loadFileAsString());
    std::fputs (result.report.c_str(), stdout);
    return (check && ! result.failures.empty()) ? 1 : 0;
}

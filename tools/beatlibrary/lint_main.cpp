// Checks a beat-library text with the generator's own parser and prints the report, or measures
// what seeded Generates on it sound like.
// Usage:
//   brindlex_beatlint [--check] <beat_library.txt>
//       the lint; with --check the exit code is 1 when the text breaks a rule
//   brindlex_beatlint --figures [runs] [--fresh] <beat_library.txt>
//       the figures of every genre, density and tension over `runs` (default 50) successive seeded
//       Generates; with --fresh each Generate runs on a newly seeded generator (slower)
//   brindlex_beatlint --grid <genre 0..5> <density 0..2> <tension 0..2> <seed> <beat_library.txt>
//       one Generate of all twelve tracks as a grid

#include "BeatFigures.h"
#include "BeatLibraryLint.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: brindlex_beatlint [--check] <beat_library.txt>\n"
                          "       brindlex_beatlint --figures [runs] [--fresh] <beat_library.txt>\n"
                          "       brindlex_beatlint --grid <genre> <density> <tension> <seed> <beat_library.txt>\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    if (args.empty())
        return usage();

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (args.back().c_str())));
    if (! file.existsAsFile())
    {
        std::fprintf (stderr, "brindlex_beatlint: cannot read %s\n", args.back().c_str());
        return 2;
    }
    const auto text = file.loadFileAsString();
    args.pop_back();

    if (! args.empty() && args[0] == "--figures")
    {
        int runs = 50;
        bool fresh = false;
        for (size_t i = 1; i < args.size(); ++i)
        {
            if (args[i] == "--fresh")
                fresh = true;
            else if (std::atoi (args[i].c_str()) > 0)
                runs = std::atoi (args[i].c_str());
            else
                return usage();
        }
        std::fputs (grovik::lint::figuresReport (text, runs, fresh).c_str(), stdout);
        return 0;
    }
    if (! args.empty() && args[0] == "--grid")
    {
        if (args.size() != 5)
            return usage();
        const int genre = std::atoi (args[1].c_str()), density = std::atoi (args[2].c_str()), tension = std::atoi (args[3].c_str());
        if (genre < 0 || genre > 5 || density < 0 || density > 2 || tension < 0 || tension > 2)
            return usage();
        const auto run = grovik::lint::measureGenerate (text, genre, density, tension, (std::uint32_t) std::strtoul (args[4].c_str(), nullptr, 10));
        std::fputs (grovik::lint::beatGrid (run.tracks).c_str(), stdout);
        return 0;
    }

    const bool check = ! args.empty() && args[0] == "--check";
    if (args.size() > (check ? 1u : 0u))
        return usage();
    const auto result = grovik::lint::lintBeatLibrary (text);
    std::fputs (result.report.c_str(), stdout);
    return (check && ! result.failures.empty()) ? 1 : 0;
}

// The readers of files from outside (host states and presets, user settings, motions) under the sanitizers, without libFuzzer: every input file as it is, then a
// bounded number of seeded mutations of them. An input that breaks a property, trips a sanitizer
// or takes more processor time than allowed is written to the working folder and fails the run.
//
// Usage: project_reader_fuzz [--iterations N] [--seed S] [--seconds-per-input T] folder...

#include "ProjectTextMutator.h"
#include "ReaderProperties.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace
{
namespace fs = std::filesystem;

std::string current; // the input being read, for the watchdog's report
std::atomic<long long> startedAtMs { -1 };

// The reading thread's processor time, in milliseconds: what a reader that runs away spends,
// however small a share of a busy machine the run gets (the clock on the wall would blame an
// input for the time the machine gave to others).
clockid_t readerClock = CLOCK_THREAD_CPUTIME_ID;

long long nowMs()
{
    timespec now {};
    clock_gettime (readerClock, &now);
    return (long long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void keep (const std::string& input, const std::string& why)
{
    const std::string name = "project-reader-failure.xml";
    std::ofstream (name, std::ios::binary) << input;
    std::cerr << "project reader: " << why << "; the input is in " << fs::absolute (name) << std::endl;
}

int acceptedCount = 0;

bool run (const std::string& input)
{
    current = input;
    startedAtMs = nowMs();
    const auto broken = brindlex::fuzz::checkEveryReaderInput (reinterpret_cast<const std::uint8_t*> (input.data()),
                                                               input.size(), &acceptedCount);
    startedAtMs = -1;
    if (broken.empty())
        return true;
    keep (input, broken);
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    int iterations = 1000;
    std::uint32_t seed = 1;
    long long secondsPerInput = 20;
    std::vector<std::string> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--iterations" && i + 1 < argc)
            iterations = std::atoi (argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = (std::uint32_t) std::strtoul (argv[++i], nullptr, 10);
        else if (arg == "--seconds-per-input" && i + 1 < argc)
            secondsPerInput = std::atoll (argv[++i]);
        else if (fs::is_directory (arg))
        {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator (arg))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
            std::sort (files.begin(), files.end());
            for (const auto& file : files)
            {
                std::ifstream in (file, std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                inputs.push_back (text.str());
            }
        }
        else
        {
            std::cerr << "project_reader_fuzz: unknown argument " << arg << std::endl;
            return 2;
        }
    }
    if (inputs.empty())
    {
        std::cerr << "project_reader_fuzz: no inputs" << std::endl;
        return 2;
    }

    // A reader that runs away is a failure too: report the input instead of waiting for an outer
    // time-out.
    if (pthread_getcpuclockid (pthread_self(), &readerClock) != 0)
    {
        std::cerr << "project_reader_fuzz: no processor-time clock for the reading thread" << std::endl;
        return 2;
    }
    std::thread watchdog ([secondsPerInput]
    {
        for (;;)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto started = startedAtMs.load();
            if (started >= 0 && nowMs() - started > secondsPerInput * 1000)
            {
                keep (current, "an input took more than " + std::to_string (secondsPerInput) + " s of processor time");
                std::_Exit (3);
            }
        }
    });
    watchdog.detach();

    for (const auto& input : inputs)
        if (! run (input))
            return 1;

    brindlex::fuzz::ProjectTextMutator mutator (seed);
    for (int i = 0; i < iterations; ++i)
    {
        auto text = mutator.mutate (inputs[(size_t) mutator.pick (0, (int) inputs.size() - 1)]);
        if (! run (text))
            return 1;
    }

    std::cout << "project_reader_fuzz: " << inputs.size() << " inputs and " << iterations << " mutations (seed " << seed
              << "), " << acceptedCount << " accepted, kept every property" << std::endl;
    return 0;
}

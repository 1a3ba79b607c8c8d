// The readers of files from outside (host states and presets, user settings, motions) as a libFuzzer target (clang, -fsanitize=fuzzer,address,undefined).

#include "ReaderProperties.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (const auto broken = brindlex::fuzz::checkEveryReaderInput (data, size); ! broken.empty())
    {
        std::fprintf (stderr, "reader: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}

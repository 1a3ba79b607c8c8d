// The project reader as a libFuzzer target (clang, -fsanitize=fuzzer,address,undefined).

#include "ReaderProperties.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (const auto broken = brindlex::fuzz::checkProjectReaderInput (data, size); ! broken.empty())
    {
        std::fprintf (stderr, "project reader: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}

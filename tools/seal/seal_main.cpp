// Build-time tool: compresses a content file with zlib and seals it for embedding.
// Usage: brindlex_seal <input> <output>

#include "model/SealFormat.h"
#include "SealKey.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole input into memory, compresses it, puts the original length in front and seals
// the two together, so the length is sealed as well. Wrong arguments return 2, and a reported
// failure returns 1.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: brindlex_seal <input> <output>\n");
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    if (! in)
    {
        std::fprintf (stderr, "brindlex_seal: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> source ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // The worst-case size, used as the buffer's capacity; compress2 then replaces it with the real
    // size.
    uLongf packedSize = compressBound (static_cast<uLong> (source.size()));
    std::vector<std::uint8_t> plain (4 + packedSize);
    const auto length = static_cast<std::uint32_t> (source.size());
    // Lowest byte first on any machine: a length of 1000 is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        plain[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (length >> (8 * i));

    if (compress2 (plain.data() + 4, &packedSize, source.data(), static_cast<uLong> (source.size()), Z_BEST_COMPRESSION) != Z_OK)
    {
        std::fprintf (stderr, "brindlex_seal: compression failed for %s\n", argv[1]);
        return 1;
    }
    // Drops the unused tail so that only real data is sealed.
    plain.resize (4 + packedSize);

    const auto sealed = grovik::seal::sealBody (grovik::seal::buildKey, plain);
    std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (sealed.data()), static_cast<std::streamsize> (sealed.size()));
    // Also catches a failed open, which leaves the stream in a failed state.
    if (! out)
    {
        std::fprintf (stderr, "brindlex_seal: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

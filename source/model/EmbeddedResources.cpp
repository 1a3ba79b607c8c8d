/*
 * Turns a sealed blob back into plain content in two stages: unsealing with the build key, then
 * zlib inflation into a memory block. Each loader builds on the one before it, so a refused blob
 * ends up as an empty block and then as an empty string.
 */
#include "model/EmbeddedResources.h"

#include "model/SealFormat.h"
#include "SealKey.h"

namespace grovik
{
UnsealedResource unsealResource (const void* data, int size)
{
    // A negative size would become a huge unsigned one in the cast below.
    if (data == nullptr || size < 0)
        return {};

    auto unsealed = seal::unsealBody (seal::buildKey, data, static_cast<std::size_t> (size));
    UnsealedResource result;
    result.value = unsealed.value;
    result.bytes = std::move (unsealed.bytes);
    result.ok = unsealed.ok;
    return result;
}

juce::MemoryBlock loadSealedResource (const void* data, int size)
{
    juce::MemoryBlock result;
    {
        auto unsealed = unsealResource (data, size);
        if (! unsealed.ok)
            return result;

        juce::MemoryInputStream source (unsealed.bytes.data(), unsealed.bytes.size(), false);
        juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryOutputStream out (result, false);
        out.writeFromInputStream (inflater, -1);
        // The stream grows its block ahead of the data; the flush trims it to the bytes written.
        out.flush();
    }
    return result;
}

juce::String loadSealedResourceAsString (const void* data, int size)
{
    const auto block = loadSealedResource (data, size);
    if (block.isEmpty())
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}
} // namespace grovik

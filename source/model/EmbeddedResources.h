#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The resource index generated from resources/ (getNamedResource, namedResourceList,
// namedResourceListSize) lives in the BinaryData namespace of the generated header.
#include "BinaryData.h"

namespace grovik
{
using BinaryData::getNamedResource;
using BinaryData::namedResourceList;
using BinaryData::namedResourceListSize;

struct UnsealedResource
{
    std::uint32_t value = 0;
    std::vector<std::uint8_t> bytes;
    bool ok = false;
};

// Reverses the build's sealing: not ok (and empty) for a null blob, one shorter than 12 bytes,
// or one whose integrity check fails.
UnsealedResource unsealResource (const void* data, int size);

// The inflated plain content of a sealed resource; an empty block when it cannot be unsealed.
// A zlib stream that breaks off yields the bytes inflated before the break.
juce::MemoryBlock loadSealedResource (const void* data, int size);

// The same content read as UTF-8 text (empty when the block is empty).
juce::String loadSealedResourceAsString (const void* data, int size);
} // namespace grovik

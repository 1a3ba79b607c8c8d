#pragma once

// The sealed form of an embedded content file, shared by the build-time sealing tool and the
// loader. Deliberately free of JUCE so the tool builds in seconds.
//
// Layout: an 8-byte header, then the sealed body.
//   header[0..3]  magic "BXS1"
//   header[4..7]  32-bit little-endian check over the key and the plain body
//   body          plain body XORed with a keystream derived from the key and the byte position
// Plain body: a 32-bit little-endian value (the inflated length; the loader does not need it)
// followed by a zlib stream.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace grovik::seal
{
constexpr std::size_t headerSize = 8;
constexpr std::size_t minimumSealedSize = headerSize + 4;
constexpr std::uint8_t magic[4] = { 'B', 'X', 'S', '1' };

inline std::uint64_t keySeed (std::string_view key) noexcept
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a 64
    for (char ch : key)
    {
        h ^= static_cast<unsigned char> (ch);
        h *= 1099511628211ull;
    }
    return h == 0 ? 0x9e3779b97f4a7c15ull : h;
}

// xorshift64* keystream; the same key and position always give the same byte.
class Keystream
{
public:
    explicit Keystream (std::string_view key) noexcept : state (keySeed (key)) {}

    std::uint8_t next() noexcept
    {
        if (used == 8)
        {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 2685821657736338717ull;
            used = 0;
        }
        return static_cast<std::uint8_t> (word >> (8 * used++));
    }

private:
    std::uint64_t state;
    std::uint64_t word = 0;
    int used = 8;
};

inline std::uint32_t check (std::string_view key, const std::uint8_t* plain, std::size_t size) noexcept
{
    std::uint32_t h = 2166136261u; // FNV-1a 32 over key, then body
    for (char ch : key)
        h = (h ^ static_cast<unsigned char> (ch)) * 16777619u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ plain[i]) * 16777619u;
    return h;
}

// Seals a plain body (4-byte value + zlib stream). Used by the build tool and by tests.
inline std::vector<std::uint8_t> sealBody (std::string_view key, const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> out;
    out.reserve (headerSize + plain.size());
    for (auto m : magic)
        out.push_back (m);
    const auto c = check (key, plain.data(), plain.size());
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<std::uint8_t> (c >> (8 * i)));
    Keystream ks (key);
    for (auto b : plain)
        out.push_back (static_cast<std::uint8_t> (b ^ ks.next()));
    return out;
}

struct Unsealed
{
    std::uint32_t value = 0;
    std::vector<std::uint8_t> bytes;
    bool ok = false;
};

// Reverses sealBody. Not ok (and empty) for a null or short blob, a foreign header or a failed check.
inline Unsealed unsealBody (std::string_view key, const void* data, std::size_t size)
{
    Unsealed result;
    if (data == nullptr || size < minimumSealedSize)
        return result;

    const auto* in = static_cast<const std::uint8_t*> (data);
    for (int i = 0; i < 4; ++i)
        if (in[i] != magic[i])
            return result;

    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t> (in[4 + i]) << (8 * i);

    std::vector<std::uint8_t> plain (size - headerSize);
    Keystream ks (key);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t> (in[headerSize + i] ^ ks.next());

    if (check (key, plain.data(), plain.size()) != stored)
        return result;

    for (int i = 0; i < 4; ++i)
        result.value |= static_cast<std::uint32_t> (plain[static_cast<std::size_t> (i)]) << (8 * i);
    result.bytes.assign (plain.begin() + 4, plain.end());
    result.ok = true;
    return result;
}
} // namespace grovik::seal

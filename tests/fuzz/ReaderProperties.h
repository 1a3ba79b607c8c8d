#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brindlex::fuzz
{
// Feeds bytes to the project reader the way a host state arrives (the bytes read as text, then
// the checked XML parser and the project reader) and checks its promises: a refusal gives a
// reason and no project; an accepted project written out and read again is accepted and writes
// the same text. Returns what broke, empty when nothing did; accepted tells which way it went.
std::string checkProjectReaderInput (const std::uint8_t* data, size_t size, bool* accepted = nullptr);
} // namespace brindlex::fuzz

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

// The user settings reader: a refusal gives a reason; accepted settings written out read back as
// the same values.
std::string checkSettingsReaderInput (const std::uint8_t* data, size_t size, bool* accepted = nullptr);

// The motion reader: an accepted motion has a valid UTF-8 name of at most 100 characters that the
// file-name sanitiser takes, and written out it reads back as the same motion.
std::string checkMotionReaderInput (const std::uint8_t* data, size_t size, bool* accepted = nullptr);

// Every reader above on the same bytes; the first broken promise, empty when none broke.
std::string checkEveryReaderInput (const std::uint8_t* data, size_t size, int* acceptedCount = nullptr);
} // namespace brindlex::fuzz

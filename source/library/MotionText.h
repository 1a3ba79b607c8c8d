#pragma once

// The motion text ("RVMOTION 1"): one motion per file, written with six significant digits and
// read with strict checks. Numbers are written and read the same way in every locale.

#include "model/MotionTemplates.h"

#include <string>

namespace grovik::motion
{
// The text with LF line ends. Control characters in the name or group become blanks, so a name
// can never add lines of its own.
std::string toText (const Template& t);

// Parses LF or CR LF text; on success fills `out` and returns true, else leaves it unchanged.
// The name and group come out as valid UTF-8 (a byte that is not becomes U+FFFD) of at most 100
// characters, so nothing downstream walks or sanitises unbounded or broken text.
bool fromText (const std::string& text, Template& out);
} // namespace grovik::motion
